# The README's two commands. Both configure and build from scratch when needed.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
JOBS       ?= $(shell nproc)

.PHONY: all build run test sanitize bench speed clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Build (Release), then start the engine in its run directory, reading protocol lines on stdin.
run: build
	cd $(BUILD)/run && exec ../orv

# Build and pass every test.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Build (Release), then print the search's instructions per node (callgrind),
# nodes/second and the perft 6 time beside stockfish's (tools/speed.sh).
speed: build
	tools/speed.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
