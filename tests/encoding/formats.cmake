sulcora_add_test (encoding_convertor_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConvertorTests.cpp)
