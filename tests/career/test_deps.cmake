set(TEST_DEPS career app ui test_support)
