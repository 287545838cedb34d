# The runs of the real program need it built, with its sample data, and the
# developer builds whose boot hands over to a quick start.
cm_game_program(courtmarch_quick_match QuickStartState)
add_dependencies(test_app_states courtmarch courtmarch_quick_match sample_data)
