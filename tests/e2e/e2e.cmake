sulcora_add_e2e_test (e2e_program_run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramRunTests.cpp)
