# Progress windows on a display without a window manager need the window tests' X error handler.
find_package (X11 REQUIRED)
sulcora_add_test (encoding_itunes_convertor_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ITunesConvertorTests.cpp ${CMAKE_CURRENT_LIST_DIR}/../ui/XErrorHandler.cpp
    LIBS X11::X11)
add_dependencies (encoding_itunes_convertor_tests itunes_automation)
