# The encode step on real files, with the two stand-in libraries the program loads.
sulcora_add_test (wizard_encode_step_tests GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodeStepTests.cpp)
foreach (library itunes_automation lame_enc)
    if (TARGET ${library})
        add_dependencies (wizard_encode_step_tests ${library})
    endif()
endforeach()
sulcora_add_test (wizard_album_folder_step_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlbumFolderStepTests.cpp)
