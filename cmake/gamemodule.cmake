# The game class registration list is data generated at build time from one table.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
add_executable(kv_gameclasslist ${CMAKE_SOURCE_DIR}/tools/gameclasslist/gameclasslist.cpp)
set(KV_GAMECLASS_TABLE ${CMAKE_SOURCE_DIR}/tools/gameclasslist/gameclasses.txt)
set(KV_GAMECLASS_OUT ${CMAKE_BINARY_DIR}/generated/gameclasslist.cpp)
add_custom_command(
  OUTPUT ${KV_GAMECLASS_OUT}
  COMMAND kv_gameclasslist ${KV_GAMECLASS_TABLE} ${KV_GAMECLASS_OUT}
  DEPENDS kv_gameclasslist ${KV_GAMECLASS_TABLE}
  COMMENT "Generating the game class registration list"
  VERBATIM)
target_sources(game PRIVATE ${KV_GAMECLASS_OUT})
