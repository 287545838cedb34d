set(TEST_DEPS frontend app ui test_support_menu)
