# Development and test tools: built with the tests, never installed.
add_executable(vellamorth-invoke ${PROJECT_SOURCE_DIR}/tools/vellamorth_invoke.cpp)
target_link_libraries(vellamorth-invoke PRIVATE vellamorth_app)

# The tool's line protocol, run in a fresh temporary HOME.
add_test(NAME VellamorthInvoke.LineProtocol
         COMMAND ${PROJECT_SOURCE_DIR}/tests/tools/vellamorth_invoke_test.sh $<TARGET_FILE:vellamorth-invoke>)

# The tool killed in the middle of saves: the next start leaves no temporary file behind.
add_test(NAME VellamorthInvoke.KilledDuringSaves
         COMMAND ${PROJECT_SOURCE_DIR}/tests/tools/kill_during_saves_test.sh $<TARGET_FILE:vellamorth-invoke>)
