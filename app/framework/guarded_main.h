// The game's entry around its body: the refusal of a second instance and any
// other exception end the program with a message and -1.
#pragma once

#include <functional>

int GuardedMain(const std::function<int()>& body);
