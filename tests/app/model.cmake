sulcora_add_test (app_model_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppModelTests.cpp)
