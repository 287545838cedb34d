set(TEST_DEPS app engine_d3d8 engine_world test_support)
