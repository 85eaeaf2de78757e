# The encode step on real files, with the two stand-in libraries the program loads; it opens no window.
sulcora_add_test (wizard_encode_step_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodeStepTests.cpp)
foreach (library itunes_automation lame_enc)
    if (TARGET ${library})
        add_dependencies (wizard_encode_step_tests ${library})
    endif()
endforeach()
sulcora_add_test (wizard_album_folder_step_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlbumFolderStepTests.cpp)
# The track edits and the track list's menu on real files, with the workers run without windows.
sulcora_add_test (wizard_track_edits_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackEditsTests.cpp ${CMAKE_CURRENT_LIST_DIR}/TrackListEditsTests.cpp)
sulcora_add_test (wizard_cancel_step_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CancelStepTests.cpp)
