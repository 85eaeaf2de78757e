sulcora_add_test (ui_wizard_frame_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WizardFrameTests.cpp)
sulcora_add_test (ui_page_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageTests.cpp)
sulcora_add_test (ui_quit_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuitWhenIdleTests.cpp)
sulcora_add_test (ui_format_page_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormatPageTests.cpp)
sulcora_add_test (ui_final_page_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FinalPageTests.cpp)
sulcora_add_test (ui_capture_widget_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaptureWidgetTests.cpp)
sulcora_add_test (ui_capture_page_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CapturePageTests.cpp)
