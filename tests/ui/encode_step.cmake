# The encode step on real files, with the two stand-in libraries the program loads.
sulcora_add_test (ui_encode_step_tests GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodeStepTests.cpp)
foreach (library itunes_automation lame_enc)
    if (TARGET ${library})
        add_dependencies (ui_encode_step_tests ${library})
    endif()
endforeach()
