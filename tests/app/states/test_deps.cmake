set(TEST_DEPS app frontend ui test_support)
