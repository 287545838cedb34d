# The runs of the real program need it built, with its sample data.
add_dependencies(test_app_states courtmarch sample_data)
