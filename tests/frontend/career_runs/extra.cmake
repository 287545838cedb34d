# The runs of the real program need it built, with its sample data.
add_dependencies(test_frontend_career_runs courtmarch sample_data)
