// Runs the built game as a child process, the way a player starts it, in a
// program folder of its own: the binary (hard-linked, so the program finds
// its folder there) and a link to the build's "Data", with a private
// XDG_RUNTIME_DIR, so runs side by side share no lock, "drix.cfg" or
// "SaveGame". Headless by default (SDL's offscreen and dummy drivers, every
// dialog ending with its default button), on the fixed frame clock, driven by
// an input script whose shots are copied into the test artifacts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct ProgramRun {
  // Names the folder (build/tests/runs/NAME) and prefixes nothing else.
  std::string name;
  // The input script's text; empty runs without one.
  std::string script;
  // CM_FIXED_FRAME_MS; 0 leaves the real clock.
  int frameMs = 20;
  // Made before the start, to place files in the program folder.
  std::function<void(const std::filesystem::path& folder)> prepare;
  // Further variables (a value of nullptr's stand-in, "", unsets it).
  std::vector<std::pair<std::string, std::string>> environment;
  // An X display (":5") to run on instead of the offscreen driver, without
  // CM_AUTODIALOG, so the dialogs wait for the script's keys.
  std::string display;
  int timeoutSeconds = 90;
  // The program of the build's folder to run: the game, or a variant built
  // with a developer hand-over ("courtmarch_quick_match").
  std::string program = "courtmarch";
  // An installed program, run where it lies: no program folder is made for
  // it (the run's folder still holds its XDG_RUNTIME_DIR, script and shots).
  std::filesystem::path installed;
};

struct ProgramResult {
  bool started = false;    // the child could be made and run
  bool timedOut = false;   // killed after the time-out
  bool signalled = false;  // ended by a signal (a crash)
  int exitCode = -1000;    // as the program returned it (-1 for 255)
  std::string output;      // stdout and stderr together
  std::filesystem::path folder;
  // The shots the run wrote, copied into the test artifacts (file names).
  std::vector<std::string> shots;
};

// A shot the program wrote (the layer's own PNG form: RGB, stored deflate
// blocks, no filters) as 0x00RRGGBB pixels, rows top-down; empty when the
// file is missing or of another form.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // The pixel at a fraction of the width and height (0..1).
  std::uint32_t atFraction(float fx, float fy) const;
};
Shot ReadShot(const std::filesystem::path& path);

// The folder of the built game (CM_BIN_DIR); empty when the build gave none.
std::filesystem::path BuiltProgramFolder();

ProgramResult RunProgram(const ProgramRun& run);

// The exit as a failure message tells it, with what the program printed.
std::string Describe(const ProgramResult& r);
// Two 0x00RRGGBB colours within the tolerance in each channel.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 24);

// A private X server for runs that need a real display; skipped by the
// caller when Xvfb is not installed (start returns false).
class PrivateXServer {
 public:
  PrivateXServer() = default;
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  ~PrivateXServer();
  static bool available();
  bool start();
  std::string display() const { return display_ < 0 ? std::string() : ":" + std::to_string(display_); }

 private:
  int pid_ = -1;
  int display_ = -1;
};

}  // namespace test_support
