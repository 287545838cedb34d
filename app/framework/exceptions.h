// The framework's exceptions.
#pragma once

#include <stdexcept>

// A second copy of the program is running; caught by WinMain.
struct SingleInstance : std::runtime_error {
  SingleInstance() : std::runtime_error("Cannot run multiple instances of game") {}
};
