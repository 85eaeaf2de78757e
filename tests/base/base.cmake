sulcora_add_test (base_shared_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SharedDialogTests.cpp)
sulcora_add_test (base_alert_window_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlertWindowTests.cpp)
sulcora_add_test (base_checked_audio_input_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckedAudioInputTests.cpp)
# FLAC and Ogg Vorbis streams built in the tests against the reference decoder, and sources of more channels.
sulcora_add_test (base_decoded_stream_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DecodedStreamTests.cpp)
sulcora_add_test (base_verified_output_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/VerifiedOutputTests.cpp)

# Every engine against the broken-input corpus and against a disk that takes less than the whole result.
sulcora_add_test (base_bad_input_window_tests GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/BadInputWindowTests.cpp)
if (TARGET lame_enc)
    add_dependencies (base_bad_input_window_tests lame_enc) # the MP3 converter loads it
endif()
sulcora_add_test (base_short_final_write_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShortFinalWriteTests.cpp)
sulcora_add_test (base_time_text_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimeTextTests.cpp)
sulcora_add_test (base_file_rules_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileRulesTests.cpp)
