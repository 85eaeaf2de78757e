# The LAME MP3 converter: its core against a probe library and against lame_enc.so, and its progress window.

# The probe stands in for lame_enc.so and logs what the converter asks of it; a second build lacks beWriteInfoTag.
foreach (probe lame_probe lame_probe_notag)
    add_library (${probe} SHARED ${CMAKE_CURRENT_LIST_DIR}/lameProbeLibrary.cpp)
    set_target_properties (${probe} PROPERTIES PREFIX "" SUFFIX ".so" LIBRARY_OUTPUT_DIRECTORY ${SULCORA_BIN_DIR}
                                               CXX_VISIBILITY_PRESET hidden)
    target_include_directories (${probe} PRIVATE ${CMAKE_SOURCE_DIR})
endforeach()
target_compile_definitions (lame_probe_notag PRIVATE LAME_PROBE_WITHOUT_INFO_TAG=1)

sulcora_add_test (encoding_lame_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/lameConvertorTests.cpp LIBS ${CMAKE_DL_LIBS})
sulcora_add_test (encoding_lame_window_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lameConvertorWindowTests.cpp)

foreach (test encoding_lame_tests encoding_lame_window_tests)
    add_dependencies (${test} lame_probe lame_probe_notag)
    if (TARGET lame_enc)
        add_dependencies (${test} lame_enc)
    endif()
endforeach()
