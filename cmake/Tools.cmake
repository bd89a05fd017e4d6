# Development and test tools: built with the tests, never installed.
add_executable(vellamorth-invoke ${PROJECT_SOURCE_DIR}/tools/vellamorth_invoke.cpp)
target_link_libraries(vellamorth-invoke PRIVATE vellamorth_app)

# The tool's line protocol, run in a fresh temporary HOME.
add_test(NAME VellamorthInvoke.LineProtocol
         COMMAND ${PROJECT_SOURCE_DIR}/tests/tools/vellamorth_invoke_test.sh $<TARGET_FILE:vellamorth-invoke>)
