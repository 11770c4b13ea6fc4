# The README's two commands. Both configure and build from scratch when needed.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
TSAN_BUILD ?= build-tsan
TUNING_BUILD ?= build-tuning
JOBS       ?= $(shell nproc)
# WERROR=ON makes every compiler warning an error (CI sets it for all its builds).
WERROR     ?= OFF

.PHONY: all configure build installables run test sanitize tsan tuning fuzz clang bench speed clean gtest install deb exe

# Testing frameworks (OpenBench) build with `make EXE=PATH` at the top of the
# tree and then move that one file away: the engine built so carries its own
# move tables and tuned weights (it still prefers data files it finds). It is
# built in $(EXE_BUILD), so build/ and the two commands above are untouched.
# CXX=... on the command line chooses the compiler, as such frameworks pass it.
EXE_BUILD ?= build-exe
ifdef EXE
all: exe
else
all: build
endif

exe:
	@test -n "$(EXE)" || { echo "make exe needs EXE=PATH" >&2; exit 2; }
	cmake -S . -B $(EXE_BUILD) -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF -DORV_BUILTIN_DATA=ON \
	  -DORV_WERROR=$(WERROR) $(if $(filter command line,$(origin CXX)),-DCMAKE_CXX_COMPILER=$(CXX)) >/dev/null
	cmake --build $(EXE_BUILD) -j $(JOBS) --target orv
	cp $(EXE_BUILD)/orv "$(EXE)"

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DORV_WERROR=$(WERROR) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Build what playing needs and what an install copies (the engine, its move
# tables and book, the tools, the manual page; no tests), then start the
# engine in its run directory, reading protocol lines on stdin. Afterwards
# `cmake --install $(BUILD) --prefix P` has everything it copies.
run: installables
	cd $(BUILD)/run && exec ../orv

# The installed programs and data, and nothing more.
installables: configure
	cmake --build $(BUILD) -j $(JOBS) --target installables

# Build and pass every test. GoogleTest is installed first when missing.
test: gtest build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# Debug build: asserts on, so every make and take-back of the perft and bench
# tests is checked against a rebuild of the board.
sanitize: gtest
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_WERROR=$(WERROR) >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# libFuzzer targets (fuzz/*_fuzz.cpp) built with clang under ASan+UBSan in
# $(FUZZ_BUILD), then each run for FUZZ_SECONDS; a failure names its
# reproducer. FUZZ_TARGETS="fen_moves uci_session" runs only those.
fuzz: clang
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
	  -DORV_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_WERROR=$(WERROR) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target movetables \
	  $(addprefix fuzz_,$(or $(FUZZ_TARGETS),$(basename $(notdir $(subst _fuzz.cpp,.cpp,$(wildcard fuzz/*_fuzz.cpp))))))
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# clang with its libFuzzer and sanitizer runtimes; installed when missing.
clang:
	@if ! printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' | \
	    clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /dev/null 2>/dev/null; then \
	  echo "installing clang and its runtimes"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev >/dev/null; \
	fi

# The search threads under ThreadSanitizer: multi-thread searches, stops,
# ponderhits and Threads/Hash changes between searches (tests/threads), in
# the engine and through the UCI front end. Any report fails the run.
tsan: gtest
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_TSAN=ON -DORV_WERROR=$(WERROR) >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_threads
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --output-on-failure --no-tests=error -R '^Threads\.'

# The tuning build in $(TUNING_BUILD) (Release, -DORV_TUNING=ON): the engine
# announces the strong search's margins as UCI spin options, for matches
# that tune them (docs/search.md, "The tuning build"). Its tests run too.
tuning: gtest
	cmake -S . -B $(TUNING_BUILD) -DCMAKE_BUILD_TYPE=Release -DORV_TUNING=ON -DORV_WERROR=$(WERROR) >/dev/null
	cmake --build $(TUNING_BUILD) -j $(JOBS)
	cd $(TUNING_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# GoogleTest for the tests; playing never needs it.
gtest:
	@if [ ! -e /usr/include/gtest/gtest.h ] && [ ! -e /usr/local/include/gtest/gtest.h ]; then \
	  echo "installing libgtest-dev"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libgtest-dev >/dev/null; \
	fi

# Build and install the engine, tools, data and manual page under PREFIX
# (the tests are not built).
PREFIX ?= /usr/local
install: installables
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package (build/orv_1.06_<arch>.deb), from the same files.
deb: installables
	cd $(BUILD) && cpack -G DEB

# Build (Release), then print the search's instructions per node (callgrind),
# nodes/second and the perft 6 time beside stockfish's (tools/speed.sh).
speed: build
	tools/speed.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(TUNING_BUILD) $(EXE_BUILD)
