# The career hub and its pages in the menus' five-pass frame with the generated
# pack, the game's extensions (the player set-up's live models) and a career
# world on an in-memory save device.
set(TEST_DEPS frontend app ui test_support test_support_menu test_support_game tools_makedata tools_ddswriter)
