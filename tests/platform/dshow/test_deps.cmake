set(TEST_DEPS platform tools_makedata)
