# The encoder library is loaded from beside the program.
if (TARGET lame_enc)
    add_dependencies (${SULCORA_BENCH_TARGET} lame_enc)
endif()
