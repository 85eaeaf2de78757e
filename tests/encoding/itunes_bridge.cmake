sulcora_add_test (encoding_itunes_bridge_tests SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ITunesBridgeTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FakeAutomation.cpp)
