# kv_library(name DIRS folders... [INCLUDES folders...] [DEPS layers...] [LIBS libs...] [EXCLUDE files or folders...])
# A layer is every .cpp below its folders; adding a file needs no edit here.
# The source root is on the include path ("platform/vm/vm.h", "system/math/vector.h");
# INCLUDES adds public header roots such as kestle/inc ("kestle/memory/memalloc.h").
function(kv_library name)
  cmake_parse_arguments(A "" "" "DIRS;INCLUDES;DEPS;LIBS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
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
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(i IN LISTS A_INCLUDES)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/${i})
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_LIBS})
endfunction()

# kv_test_program(name DIRS folders... LIBS libs...): one GoogleTest program for a library,
# from the test folders that mirror its source folders. A main.cpp in the first folder
# replaces gtest_main (for programs that start the framework first).
function(kv_test_program name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  list(GET A_DIRS 0 A_DIR)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/main.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()
