set(TEST_DEPS tools_makedata sound platform app test_support_game)
