sulcora_add_test (app_model_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppModelTests.cpp)
sulcora_add_test (app_track_list_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackListTests.cpp)
sulcora_add_test (app_saved_track_list_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SavedTrackListTests.cpp)
sulcora_add_test (app_shared_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SharedDialogTests.cpp)

# Real alert windows on a display without a window manager: the X error handler of the window tests.
find_package (X11 REQUIRED)
sulcora_add_test (app_alert_window_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlertWindowTests.cpp ${CMAKE_CURRENT_LIST_DIR}/../ui/XErrorHandler.cpp
    LIBS X11::X11)
