# The shader-constant name table and its fixed registers are generated from one data file.
add_executable(kv_shaderconstantnames ${CMAKE_SOURCE_DIR}/tools/shaderconstantnames/shaderconstantnames.cpp)
set(KV_SHADERCONSTANT_TABLE ${CMAKE_SOURCE_DIR}/tools/shaderconstantnames/shaderconstantnames.txt)
set(KV_SHADERCONSTANT_OUT ${CMAKE_BINARY_DIR}/generated/shaderconstantnametable.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${KV_SHADERCONSTANT_OUT}
  COMMAND kv_shaderconstantnames ${KV_SHADERCONSTANT_TABLE} ${KV_SHADERCONSTANT_OUT}
  DEPENDS kv_shaderconstantnames ${KV_SHADERCONSTANT_TABLE}
  COMMENT "Generating the shader-constant name table"
  VERBATIM)
target_sources(game PRIVATE ${KV_SHADERCONSTANT_OUT})
