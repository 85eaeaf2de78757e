sulcora_add_test (encoding_itunes_convertor_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ITunesConvertorTests.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeAutomation.cpp)
add_dependencies (encoding_itunes_convertor_tests itunes_automation)
