# The runs of the real program need it built, with its sample data, and the
# developer builds whose boot hands over to a quick start.
cm_game_program(courtmarch_quick_match QuickStartState)
cm_game_program(courtmarch_quick_training TrainingQuickStartState)
add_dependencies(test_app_states courtmarch courtmarch_quick_match courtmarch_quick_training sample_data)
