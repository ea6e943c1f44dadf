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

# The engine's statechart interfaces (id cells, registrations, typed sends) come from one table too.
set(KV_INTERFACE_TABLE ${CMAKE_SOURCE_DIR}/tools/gameclasslist/statechartinterfaces.txt)
set(KV_INTERFACE_DIR ${CMAKE_BINARY_DIR}/generated/engine/statechart)
file(MAKE_DIRECTORY ${KV_INTERFACE_DIR})
set(KV_INTERFACE_OUT
    ${KV_INTERFACE_DIR}/statechartinterfaces.h
    ${KV_INTERFACE_DIR}/statechartinterfacesends.inc
    ${CMAKE_BINARY_DIR}/generated/statechartinterfaces.cpp)
add_custom_command(
  OUTPUT ${KV_INTERFACE_OUT}
  COMMAND kv_gameclasslist --interfaces ${KV_INTERFACE_TABLE} ${KV_INTERFACE_OUT}
  DEPENDS kv_gameclasslist ${KV_INTERFACE_TABLE}
  COMMENT "Generating the engine statechart interfaces"
  VERBATIM)
target_sources(game PRIVATE ${KV_INTERFACE_OUT})
target_include_directories(game PUBLIC ${CMAKE_BINARY_DIR}/generated)
