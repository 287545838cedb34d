set(TEST_DEPS test_support_game game_sim engine_plugins engine_world engine_d3d8 engine_core app test_support
        tools_chunkwriter tools_makedata tools_ddswriter)
