#The career pages in the menus' five-pass frame, on careers of the career rules.
set(TEST_DEPS frontend app ui test_support_menu tools_makedata)
