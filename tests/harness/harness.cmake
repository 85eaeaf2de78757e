# The test harness itself: JUCE's assertions and leak detector fail the tests.
if (SULCORA_JUCE_CHECKS)
    add_executable (juce_check_probe ${CMAKE_CURRENT_LIST_DIR}/JuceCheckProbe.cpp)
    target_link_libraries (juce_check_probe PRIVATE sulcora_test_support)

    sulcora_add_test (harness_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/HarnessTests.cpp)
    target_compile_definitions (harness_tests PRIVATE SULCORA_JUCE_CHECK_PROBE="$<TARGET_FILE:juce_check_probe>")
    add_dependencies (harness_tests juce_check_probe)
endif()
