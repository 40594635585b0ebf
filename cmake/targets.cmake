# The four kinds of target. Each takes the same lists:
#   SOURCES          compiled in every build
#   WINDOWS_SOURCES  compiled for Windows only: they need GDI, a window or COM
#   POSIX_SOURCES    compiled natively only
#   USES             the libraries that it includes headers from
#   WINDOWS_USES     the libraries that it needs on Windows only
function(vexo_populate target)
  cmake_parse_arguments(arg "" "" "SOURCES;WINDOWS_SOURCES;POSIX_SOURCES;USES;WINDOWS_USES" ${ARGN})
  target_sources(${target} PRIVATE ${arg_SOURCES})
  target_link_libraries(${target} PUBLIC ${arg_USES})
  if(WIN32)
    target_sources(${target} PRIVATE ${arg_WINDOWS_SOURCES})
    target_link_libraries(${target} PUBLIC ${arg_WINDOWS_USES})
  else()
    target_sources(${target} PRIVATE ${arg_POSIX_SOURCES})
  endif()
  target_compile_options(${target} PRIVATE ${VEXO_WARNINGS})
endfunction()

# One folder of src/.
function(vexo_library name)
  add_library(${name} STATIC)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  vexo_populate(${name} ${ARGN})
endfunction()

# The tests of one folder: one program, labelled with the folder's name. Starting a program is slow under Wine, so
# CTest runs it as a few SHARDS rather than once a test. With HUGE, the suites named Huge* (they write gigabytes) run
# apart, and only in the 64-bit Windows build.
function(vexo_tests label)
  cmake_parse_arguments(arg "HUGE" "SHARDS" "" ${ARGN})
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  set(target ${label}_tests)
  add_executable(${target})
  vexo_populate(${target} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PUBLIC test_support gtest_main gmock)

  foreach(shard RANGE 1 ${arg_SHARDS})
    math(EXPR index "${shard} - 1")
    add_test(NAME ${label}.${shard} COMMAND ${target} --gtest_brief=1 --gtest_filter=-Huge*)
    set_tests_properties(${label}.${shard} PROPERTIES
      LABELS ${label} ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
  if(arg_HUGE AND WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_test(NAME ${label}.huge COMMAND ${target} --gtest_brief=1 --gtest_filter=Huge*)
    set_tests_properties(${label}.huge PROPERTIES LABELS ${label})
  endif()
endfunction()

# One topic of ./run bench.
function(vexo_benchmark topic)
  add_executable(${topic}_bench)
  vexo_populate(${topic}_bench ${ARGN})
  target_link_libraries(${topic}_bench PUBLIC bench_support)
endfunction()

# One target of ./run fuzz. Without libFuzzer it is a test that replays fuzz/corpus/<name>/.
function(vexo_fuzzer name)
  add_executable(${name}_fuzz)
  vexo_populate(${name}_fuzz ${ARGN})
  if(VEXO_LIBFUZZER)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name}_fuzz PUBLIC corpus_replayer)
    add_dependencies(fuzz_tests ${name}_fuzz)
    add_test(NAME fuzz.${name} COMMAND ${name}_fuzz ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
  endif()
endfunction()
