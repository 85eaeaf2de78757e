# lame_enc.so on its own, loaded with dlopen.
sulcora_add_test (platform_lame_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/lameEncLibraryTests.cpp LIBS ${CMAKE_DL_LIBS})
if (TARGET lame_enc)
    add_dependencies (platform_lame_tests lame_enc)
endif()
