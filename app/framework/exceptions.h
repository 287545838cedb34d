// The framework's exceptions.
#pragma once

#include <stdexcept>

// A second copy of the program is running, or none can be ruled out; caught by WinMain.
struct SingleInstance : std::runtime_error {
  SingleInstance() : std::runtime_error("Cannot run multiple instances of game") {}
  explicit SingleInstance(const char* text) : std::runtime_error(text) {}
};

// The text when the single-instance lock cannot be taken at all.
inline constexpr const char* kInstanceLockFailed =
    "Cannot run the game: the lock that keeps a second copy from running cannot be created";
