set(TEST_DEPS app engine_d3d8 engine_world engine_plugins test_support)
