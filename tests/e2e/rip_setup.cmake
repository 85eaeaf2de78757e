sulcora_add_e2e_test (e2e_rip_setup_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RipSetupTests.cpp)
