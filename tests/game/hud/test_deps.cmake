set(TEST_DEPS game_hud test_support_menu handles app engine_d3d8 engine_world engine_plugins)
