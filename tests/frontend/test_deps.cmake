# The save manager is also tried on the hard-disk device of the application shell.
set(TEST_DEPS frontend app ui test_support)
