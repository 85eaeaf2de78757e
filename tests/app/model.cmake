sulcora_add_test (app_model_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppModelTests.cpp)
sulcora_add_test (app_track_list_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackListTests.cpp)
sulcora_add_test (app_saved_track_list_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SavedTrackListTests.cpp)
sulcora_add_test (app_shared_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SharedDialogTests.cpp)

sulcora_add_test (app_alert_window_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlertWindowTests.cpp)
sulcora_add_test (app_checked_audio_input_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckedAudioInputTests.cpp)
sulcora_add_test (app_verified_output_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/VerifiedOutputTests.cpp)

sulcora_add_test (app_bad_input_window_tests GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/BadInputWindowTests.cpp)
if (TARGET lame_enc)
    add_dependencies (app_bad_input_window_tests lame_enc) # the MP3 converter loads it
endif()
sulcora_add_test (app_short_final_write_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShortFinalWriteTests.cpp)
