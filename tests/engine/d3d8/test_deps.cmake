set(TEST_DEPS engine_d3d8 engine_world app test_support tools_ddswriter tools_makedata)
