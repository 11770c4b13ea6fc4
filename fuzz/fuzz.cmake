# Fuzz targets: fuzz/<name>_fuzz.cpp, each defining LLVMFuzzerTestOneInput.
#
# With ORV_FUZZ (clang only) each becomes a libFuzzer binary fuzz_<name>,
# instrumented with the whole library under ASan and UBSan (make fuzz). In
# every other build each is linked with a small driver instead, replay_<name>,
# and ctest replays the seed corpus and the kept regression inputs through it:
# a fault found once stays found, without clang.
file(GLOB ORV_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
add_library(orv_fuzz_support STATIC ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cpp)
target_link_libraries(orv_fuzz_support PUBLIC orvlib)
target_include_directories(orv_fuzz_support PUBLIC ${CMAKE_SOURCE_DIR}/fuzz)
target_compile_definitions(orv_fuzz_support PUBLIC ORV_RUN_DIR="${ORV_RUN_DIR}")
foreach(src ${ORV_FUZZ_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${name})
  if(ORV_FUZZ)
    add_executable(fuzz_${name} ${src})
    target_link_libraries(fuzz_${name} PRIVATE orv_fuzz_support)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_${name} movetables)
  else()
    add_executable(replay_${name} ${src} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(replay_${name} PRIVATE orv_fuzz_support)
    add_dependencies(replay_${name} movetables)
    add_test(NAME fuzz_replay.${name}
      COMMAND replay_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name} ${CMAKE_SOURCE_DIR}/fuzz/regressions/${name}
      WORKING_DIRECTORY ${ORV_RUN_DIR})
  endif()
endforeach()
