sulcora_add_test (app_model_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppModelTests.cpp)
sulcora_add_test (app_track_list_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackListTests.cpp)
sulcora_add_test (app_saved_track_list_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SavedTrackListTests.cpp)
sulcora_add_test (app_settings_file_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsFileTests.cpp)
