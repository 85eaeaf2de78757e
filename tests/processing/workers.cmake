sulcora_add_test (processing_worker_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackWorkerTests.cpp)
sulcora_add_test (processing_worker_window_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkerWindowTests.cpp)
