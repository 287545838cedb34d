// Shared pieces of the framework tests: a private lock folder for the
// single-instance mutex, recorded message boxes and debug output, the
// virtual clock.
#pragma once

#include "platform/win32/win32_testhooks.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct RecordedBox {
  std::string text;
  std::string caption;
  UINT type;
};

// Every test process gets its own lock folder, so tests running side by side
// (and a game running on the same machine) never see each other's mutex.
inline std::string PrivateLockFolder() {
  namespace fs = std::filesystem;
  const char* artifacts = std::getenv("CM_TEST_ARTIFACTS");
  fs::path base = artifacts ? fs::path(artifacts) : fs::temp_directory_path();
  fs::path dir = base / ("framework-locks-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  return dir.string();
}

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lockFolder_ = PrivateLockFolder();
    win32test::SetMessageBoxHook([this](const std::string& t, const std::string& c, UINT type) {
      boxes.push_back({t, c, type});
      return IDOK;
    });
    win32test::SetDebugOutputHook([this](const std::string& t) { debug.push_back(t); });
    win32test::UseVirtualClock();
  }
  void TearDown() override {
    win32test::SetMessageBoxHook({});
    win32test::SetDebugOutputHook({});
    win32test::ReleaseVirtualClock();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::error_code ec;
    std::filesystem::remove_all(lockFolder_, ec);
  }
  std::string lockFolder_;
  std::vector<RecordedBox> boxes;
  std::vector<std::string> debug;
};
