# The program started without a display; needs none itself.
sulcora_add_test (e2e_program_start_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramStartTests.cpp)
add_dependencies (e2e_program_start_tests sulcora)
