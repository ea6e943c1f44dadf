# Compiler flags, sanitizers and ccache for every target of the tree.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
# Sparse integer-keyed sets and maps; their memory comes from our JudyMalloc/JudyFree.
find_library(KV_JUDY_LIB Judy REQUIRED)
# Collision work under the physics kit's stand-in (platform/physkit only).
pkg_check_modules(KV_BULLET REQUIRED IMPORTED_TARGET bullet)
# Stack walks and symbol lookup of the crash tools (platform/ only).
pkg_check_modules(KV_UNWIND REQUIRED IMPORTED_TARGET libunwind libunwind-generic)
pkg_check_modules(KV_DW REQUIRED IMPORTED_TARGET libdw)

find_program(KV_CCACHE ccache)
if(KV_CCACHE)
  # The base dir makes paths relative, so a fresh clone elsewhere hits the same cache.
  set(_launch ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${KV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launch})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launch})
endif()

add_compile_options(-Wall -Wextra -fno-strict-aliasing)
if(KV_WERROR)
  add_compile_options(-Werror)
endif()

if(KV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(KV_ASAN=1)
elseif(KV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(KV_TSAN=1)
elseif(NOT KV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KV_SANITIZE must be empty, address or thread")
endif()

# Unity builds compile batches of .cpp files as one source, where GCC sees every file
# but the first as a header and flags test fixtures of an unnamed namespace.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
