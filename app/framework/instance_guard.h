// The single-instance guard and the process-wide values it records.
#pragma once

#include "platform/win32/windows.h"

#include <string>

class InstanceGuard {
 public:
  static constexpr const char* kMutexName = "KNP.ZevaTennis.App.Instantiated";

  // Throws SingleInstance when a guard exists in this process or another
  // process holds the mutex.
  InstanceGuard(HINSTANCE instance, const char* commandLine, int showCommand);
  virtual ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  static HINSTANCE instance();
  static const std::string& commandLine();
  static int showCommand();
  // The folder of the program's own file, ending in its separator.
  static const std::string& programFolder();
  static InstanceGuard* current();
  static HANDLE mutexHandle();
};
