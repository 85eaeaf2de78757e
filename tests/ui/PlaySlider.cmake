sulcora_add_test (ui_play_slider_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlaySliderTests.cpp)
