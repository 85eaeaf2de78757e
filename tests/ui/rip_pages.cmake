sulcora_add_test (ui_rip_pages_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProjectSetupPageTests.cpp ${CMAKE_CURRENT_LIST_DIR}/AlbumPageTests.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ThumbnailTests.cpp ${CMAKE_CURRENT_LIST_DIR}/CoverImageLoaderTests.cpp
    LIBS PkgConfig::CODECS)
