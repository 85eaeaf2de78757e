sulcora_add_test (encoding_convertor_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConvertorTests.cpp)
sulcora_add_test (encoding_tagging_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TaggingTests.cpp)

sulcora_add_test (encoding_formats_window_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormatWindowTests.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeAutomation.cpp)
if (TARGET itunes_automation)
    add_dependencies (encoding_formats_window_tests itunes_automation) # the media library the decode goes through
endif()
