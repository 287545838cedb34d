set(TEST_DEPS tools_makedata sound platform)
