sulcora_add_test (capture_writer_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordingWriterTests.cpp)
sulcora_add_test (capture_track_cutter_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackCutterTests.cpp)
sulcora_add_test (capture_riaa_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RiaaFilterTests.cpp)
sulcora_add_test (capture_engine_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaptureEngineTests.cpp)
sulcora_add_test (capture_player_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackPlayerTests.cpp)

# Recording through JUCE's real JACK device on a JACK server with the dummy backend.
pkg_check_modules (JACK IMPORTED_TARGET jack)
find_program (JACKD_PROGRAM jackd)
if (JACK_FOUND AND JACKD_PROGRAM)
    # One case at a time: each starts a real-time JACK server of its own, and JACK keeps few servers at once. They
    # share the display's lock with the end-to-end runs, which record through JACK servers of their own: a
    # freewheeling server here would take the machine's time from the program's clients there.
    sulcora_add_test (capture_jack_tests TIMEOUT 300 LOCK display
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/JackCaptureTests.cpp ${CMAKE_CURRENT_LIST_DIR}/JackClients.cpp
        LIBS PkgConfig::JACK)
    target_compile_definitions (capture_jack_tests PRIVATE
        SULCORA_JACK_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/jack-server")
endif()
