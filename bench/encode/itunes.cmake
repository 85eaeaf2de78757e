# The media-library stand-in is loaded from beside the program.
add_dependencies (${SULCORA_BENCH_TARGET} itunes_automation)
