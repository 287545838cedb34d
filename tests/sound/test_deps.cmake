set(TEST_DEPS sound tools_soundwriter test_support)
