# The career through the real program: the game built, with its sample data.
set(TEST_DEPS app frontend ui test_support)
