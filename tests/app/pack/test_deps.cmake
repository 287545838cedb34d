set(TEST_DEPS app engine_core tools_packwriter)
