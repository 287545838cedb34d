set(TEST_DEPS engine_core test_support tools_chunkwriter)
