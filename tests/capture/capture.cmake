sulcora_add_test (capture_writer_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordingWriterTests.cpp)
sulcora_add_test (capture_riaa_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RiaaFilterTests.cpp)
sulcora_add_test (capture_engine_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaptureEngineTests.cpp)
sulcora_add_test (capture_player_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AudioReaderTests.cpp)
