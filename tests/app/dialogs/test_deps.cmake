set(TEST_DEPS app test_support)
