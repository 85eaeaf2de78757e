sulcora_add_test (processing_dsp_tests SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RealFftTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeclickerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DenoiserTests.cpp)
sulcora_add_test (processing_filter_run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilterRunTests.cpp)
sulcora_add_test (processing_filter_window_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FiltersProgressThreadTests.cpp)
