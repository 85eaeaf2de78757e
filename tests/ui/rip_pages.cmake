sulcora_add_test (ui_rip_pages_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProjectSetupPageTests.cpp)
