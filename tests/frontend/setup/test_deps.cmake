# The pages draw in the menus' five-pass frame with the generated pack and the
# game's extensions (the live player models).
set(TEST_DEPS frontend app ui test_support test_support_menu test_support_game tools_makedata tools_ddswriter)
