// The configuration files of the config target: both read the same format.
#include "fuzz/config.seeds.cpp"
