# kv_fuzz_target(name SOURCES files... LIBS libs... [CORPUS dir])
# A reader of outside bytes exposes LLVMFuzzerTestOneInput in tests/fuzz/<name>.cpp.
# With KV_FUZZ on (the fuzz preset, clang) it becomes the libFuzzer program fuzz_<name>;
# in every other test build a replay program feeds it each file of its corpus
# (tests/fuzz/corpus/<name>/ by default) under CTest, so a fixed crash stays fixed.
option(KV_FUZZ "Build the fuzz targets as libFuzzer programs" OFF)
function(kv_fuzz_target name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  endif()
  if(KV_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzzreplay.cpp)
    add_test(NAME fuzz_${name} COMMAND fuzz_${name} ${A_CORPUS})
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endfunction()
