# Sources kept out of unity batches (the test and tsan presets), one reason each.
set(KV_UNITY_SKIP
  kestle/memory/dlheap283.cpp  # the later heap version mirrors dlheap272.cpp helper for helper
)
function(kv_unity_skip)
  foreach(s IN LISTS KV_UNITY_SKIP)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${s} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# kv_library(name DIRS folders... [FILES files...] [INCLUDES folders...] [DEPS layers...] [LIBS libs...]
#            [EXCLUDE files or folders...])
# A layer is every .cpp below its folders, plus FILES, less EXCLUDE; adding a file needs no edit here.
# The source root is on the include path ("platform/vm/vm.h", "system/math/vector.h");
# INCLUDES adds public header roots such as kestle/inc ("kestle/memory/memalloc.h").
function(kv_library name)
  cmake_parse_arguments(A "" "" "DIRS;FILES;INCLUDES;DEPS;LIBS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  foreach(f IN LISTS A_FILES)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  foreach(x IN LISTS A_EXCLUDE)
    # A file, or a folder with everything below it.
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${x}(/|$)")
  endforeach()
  if(NOT srcs)
    # An empty layer still exists so that the layers above can link it.
    set(stub ${CMAKE_BINARY_DIR}/layers/${name}_empty.cpp)
    file(WRITE ${stub} "// This layer has no sources yet.\n")
    list(APPEND srcs ${stub})
  endif()
  kv_unity_skip()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(i IN LISTS A_INCLUDES)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/${i})
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_LIBS})
endfunction()

# kv_test_program(name DIRS folders... [FILES files...] [EXCLUDE_DIRS folders...] LIBS libs...):
# one GoogleTest program for a library, from the test folders that mirror its source folders
# (FILES adds shared fixtures that live with another program's tests). A main.cpp in the first folder,
# or the MAIN file, replaces gtest_main (for programs that start the framework first).
function(kv_test_program name)
  cmake_parse_arguments(A "" "MAIN" "DIRS;FILES;LIBS;EXCLUDE_DIRS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(d IN LISTS A_EXCLUDE_DIRS)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${d}/")
  endforeach()
  foreach(f IN LISTS A_FILES)
    list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  list(GET A_DIRS 0 A_DIR)
  if(A_MAIN)
    list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${A_MAIN})
  endif()
  kv_unity_skip()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  if(NOT A_MAIN AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/main.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()
