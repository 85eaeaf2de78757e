find_package (X11 REQUIRED)
sulcora_add_test (e2e_program_run_tests GUI TIMEOUT 300
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramRunTests.cpp LIBS X11::X11)
add_dependencies (e2e_program_run_tests sulcora)
