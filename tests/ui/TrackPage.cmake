sulcora_add_test (ui_track_list_box_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackListBoxTests.cpp)
sulcora_add_test (ui_track_page_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackPageTests.cpp)
