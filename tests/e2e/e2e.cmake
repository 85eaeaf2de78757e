sulcora_add_e2e_test (e2e_program_run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramRunTests.cpp)
sulcora_add_e2e_test (e2e_encode_road_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodeRoadTests.cpp ${CMAKE_CURRENT_LIST_DIR}/WizardSteps.cpp)
foreach (library lame_enc itunes_automation)
    if (TARGET ${library})
        add_dependencies (e2e_encode_road_tests ${library})
    endif()
endforeach()

# The "Rip Vinyls" road and the track page on a JACK server with the dummy backend.
pkg_check_modules (JACK IMPORTED_TARGET jack)
find_program (JACKD_PROGRAM jackd)
if (JACK_FOUND AND JACKD_PROGRAM)
    sulcora_add_e2e_test (e2e_rip_road_tests TIMEOUT 1500
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/RipRoadTests.cpp ${CMAKE_CURRENT_LIST_DIR}/WizardSteps.cpp
                ${CMAKE_CURRENT_LIST_DIR}/../capture/JackClients.cpp
        LIBS PkgConfig::JACK)
    target_compile_definitions (e2e_rip_road_tests PRIVATE
        SULCORA_JACK_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/../capture/jack-server")
    foreach (library lame_enc itunes_automation)
        if (TARGET ${library})
            add_dependencies (e2e_rip_road_tests ${library})
        endif()
    endforeach()
    sulcora_add_e2e_test (e2e_track_page_tests TIMEOUT 600 SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackPageRunTests.cpp)
    target_compile_definitions (e2e_track_page_tests PRIVATE
        SULCORA_JACK_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/../capture/jack-server")
endif()
