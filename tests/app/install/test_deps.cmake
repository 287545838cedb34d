# The installed program's saves are read back through the game's own readers.
set(TEST_DEPS app frontend ui test_support)
