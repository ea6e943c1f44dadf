# kv_fuzz_target(name SOURCES files... LIBS libs... [CORPUS dir])
# A reader of outside bytes exposes LLVMFuzzerTestOneInput in tests/fuzz/<name>.cpp.
# With KV_FUZZ on (the fuzz preset, clang) it becomes the libFuzzer program fuzz_<name>;
# in every other test build a replay program feeds it each file of its corpus
# (tests/fuzz/corpus/<name>/ by default) under CTest, so a fixed crash stays fixed.
option(KV_FUZZ "Build the fuzz targets as libFuzzer programs" OFF)
if(KV_FUZZ)
  # tools/fuzz builds every target through this one, and reads the list of names from it.
  add_custom_target(fuzz_all)
  set(KV_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz/targets.txt)
  file(WRITE ${KV_FUZZ_LIST} "")
endif()
function(kv_fuzz_target name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  endif()
  if(KV_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all fuzz_${name})
    file(APPEND ${KV_FUZZ_LIST} "${name} ${A_CORPUS}\n")
  else()
    add_executable(fuzz_${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzzreplay.cpp)
    add_test(NAME fuzz_${name} COMMAND fuzz_${name} ${A_CORPUS})
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  endif()
  # The replay driver tests whether the target defines its optional initializer;
  # one unity source would make that test constant.
  set_target_properties(fuzz_${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endfunction()
