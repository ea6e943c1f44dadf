# The script strings' Unicode case maps are generated from one data file.
add_executable(kv_casemaps ${CMAKE_SOURCE_DIR}/tools/casemaps/casemaps.cpp)
set(KV_CASEMAPS_TABLE ${CMAKE_SOURCE_DIR}/tools/casemaps/casemaps.txt)
set(KV_CASEMAPS_OUT ${CMAKE_BINARY_DIR}/generated/vesk/casemaps.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/vesk)
add_custom_command(
  OUTPUT ${KV_CASEMAPS_OUT}
  COMMAND kv_casemaps ${KV_CASEMAPS_TABLE} ${KV_CASEMAPS_OUT}
  DEPENDS kv_casemaps ${KV_CASEMAPS_TABLE}
  COMMENT "Generating the script strings' case maps"
  VERBATIM)
target_sources(vesk PRIVATE ${KV_CASEMAPS_OUT})
