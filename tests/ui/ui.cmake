find_package (X11 REQUIRED)
set (SULCORA_UI_TEST_X_ERRORS ${CMAKE_CURRENT_LIST_DIR}/XErrorHandler.cpp)

sulcora_add_test (ui_wizard_frame_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WizardFrameTests.cpp ${SULCORA_UI_TEST_X_ERRORS} LIBS X11::X11)
sulcora_add_test (ui_page_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageTests.cpp ${SULCORA_UI_TEST_X_ERRORS} LIBS X11::X11)
sulcora_add_test (ui_quit_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuitWhenIdleTests.cpp ${SULCORA_UI_TEST_X_ERRORS} LIBS X11::X11)
