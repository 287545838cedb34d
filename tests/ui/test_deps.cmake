set(TEST_DEPS ui engine_d3d8 app test_support tools_makedata)
