/*
 * Plays a list of key, wait, shot and close steps against the program's own windows, one idle
 * frame at a time. The settings are read and the script parsed completely before a run begins; the
 * run then lives in one shared record that OnIdleFrame moves forward. Keys and closes go out
 * through the SDL event queue, or as a posted message for a window without an SDL one, while shot
 * names wait in a queue that TakePendingShot empties. A run with a fixed frame step holds the
 * virtual clock from its start until StopScriptedRun gives it back.
 */
#include "platform/win32/input_script.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/win32/internal/window_records.h"
#include "platform/win32/settings.h"
#include "platform/win32/win32_testhooks.h"
#include "platform/win32/winbase.h"

namespace platform::script {

namespace {

constexpr off_t kMaxScriptBytes = 1 << 20;

// The state of the one run. Starting and stopping both replace it whole with Run{}, so a new field
// needs a default that means no run.
struct Run {
  bool active = false;
  std::vector<Step> steps;
  // Index of the first step not finished yet; it stays at or below steps.size(), which the
  // subtraction in StepsLeft relies on.
  std::size_t next = 0;
  bool waiting = false;
  DWORD waitStart = 0;
  int releaseScancode = 0;  // a key pressed last frame, released this one
  // Shots armed for the next presented frame, in order.
  std::vector<std::string> pendingShots;
  std::string captureDir;
  DWORD frameMs = 0;
};

Run& State() {
  static auto* run = new Run();
  return *run;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// SDL's own names for these two keys are Escape and Return, so the short forms are mapped first. A
// name SDL does not know gives SDL_SCANCODE_UNKNOWN, which ParseScript turns into an error.
int Scancode(const std::string& name) {
  const std::string l = Lower(name);
  if (l == "esc") return SDL_SCANCODE_ESCAPE;
  if (l == "enter") return SDL_SCANCODE_RETURN;
  return SDL_GetScancodeFromName(name.c_str());
}

// The key name of a step's rest of line: trimmed, inner runs of blanks as one
// space, or what stands between quotes; false for an unclosed quote or words
// after the closing one.
bool KeyName(const std::string& rest, std::string& name) {
  name.clear();
  const std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string::npos) return true;
  if (rest[first] == '"') {
    const std::size_t close = rest.find('"', first + 1);
    if (close == std::string::npos || rest.find_first_not_of(" \t", close + 1) != std::string::npos) return false;
    name = rest.substr(first + 1, close - first - 1);
    return true;
  }
  std::istringstream words(rest);
  for (std::string word; words >> word;) name += (name.empty() ? "" : " ") + word;
  return true;
}

bool ValidShotName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

// A non-negative decimal that fits 32 bits, nothing else.
bool ParseMilliseconds(const std::string& text, DWORD& out) {
  // Ten digits are enough for 4294967295, and the largest ten-digit value, 9999999999, fits 64
  // bits, so the sum below cannot overflow before the 32-bit check.
  if (text.empty() || text.size() > 10) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  out = static_cast<DWORD>(v);
  return true;
}

void PushKey(int scancode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  HWND focus = user::FocusWindow();
  if (user::Window* w = user::Find(focus ? user::TopLevelOf(focus) : nullptr)) {
    if (w->sdl) e.key.windowID = SDL_GetWindowID(w->sdl);
  }
  SDL_PushEvent(&e);
}

// Aims at the active top-level window, else the first one created. With no window at all it does
// nothing, and the script still moves on to its next step.
void PushClose() {
  HWND target = user::ActiveTopLevel();
  if (!target) {
    auto tops = user::TopLevelWindows();
    if (!tops.empty()) target = tops.front();
  }
  user::Window* w = user::Find(target);
  if (!w) return;
  if (w->sdl) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(w->sdl);
    SDL_PushEvent(&e);
  } else {
    PostMessageA(target, WM_CLOSE, 0, 0);
  }
}

// The script file whole: a regular file of at most kMaxScriptBytes, opened
// without blocking so that a named pipe cannot hold the start.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = "CM_INPUT_SCRIPT: \"" + path + "\" " + why;
    return false;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("cannot be read");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("is not a regular file");
  }
  if (st.st_size > kMaxScriptBytes) {
    ::close(fd);
    return fail("is larger than 1 MiB");
  }
  // Read to one byte past the limit, in case the file grew since fstat.
  text.assign(std::size_t(kMaxScriptBytes) + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return fail("cannot be read");
    }
    if (n == 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  if (got > std::size_t(kMaxScriptBytes)) return fail("is larger than 1 MiB");
  text.resize(got);
  return true;
}

}  // namespace

// All or nothing: the first bad line clears the steps gathered so far and sets the error, so a
// caller cannot run half a script.
bool ParseScript(const std::string& text, std::vector<Step>& steps, std::string& error) {
  steps.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string verb, argument, extra;
    words >> verb;
    // Reading by words has already skipped leading blanks, so an indented '#' also starts a
    // comment.
    if (verb.empty() || verb[0] == '#') continue;
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why + " (\"" + line + "\")";
      steps.clear();
      return false;
    };
    Step step;
    step.line = number;
    const std::string v = Lower(verb);
    const bool keyStep = v == "key" || v == "down" || v == "up";
    if (keyStep) {
      // A key name is the rest of the line, as SDL names keys with spaces
      // ("Right Ctrl"); quotes around it are allowed.
      std::string rest;
      std::getline(words, rest);
      if (!KeyName(rest, argument)) return fail("a key name in quotes needs its closing quote alone at the end");
    } else {
      words >> argument;
      words >> extra;
      if (!extra.empty()) return fail("more than one argument");
    }
    if (v == "close") {
      if (!argument.empty()) return fail("close takes no argument");
      step.kind = Step::kClose;
    } else if (v == "wait") {
      if (!ParseMilliseconds(argument, step.milliseconds)) return fail("wait needs milliseconds (0 to 4294967295)");
      step.kind = Step::kWait;
    } else if (keyStep) {
      if (argument.empty()) return fail(v + " needs a key name");
      step.scancode = Scancode(argument);
      if (step.scancode == SDL_SCANCODE_UNKNOWN) return fail("unknown key \"" + argument + "\"");
      step.kind = v == "key" ? Step::kKey : v == "down" ? Step::kDown : Step::kUp;
      step.name = argument;
    } else if (v == "shot") {
      if (!ValidShotName(argument)) return fail("a shot needs a name of letters, digits, '_' and '-'");
      step.kind = Step::kShot;
      step.name = argument;
    } else {
      return fail("unknown step \"" + verb + "\"");
    }
    steps.push_back(step);
  }
  return true;
}

bool StartScriptedRun(std::string& error) {
  const std::string path = SettingText(TextSetting::InputScript);
  const std::string fixed = SettingText(TextSetting::FixedFrameMs);
  DWORD frameMs = 0;
  // An explicit 0 is refused because frameMs 0 stands for no fixed step further down.
  if (!fixed.empty() && (!ParseMilliseconds(fixed, frameMs) || frameMs == 0 || frameMs > 1000)) {
    error = "CM_FIXED_FRAME_MS must be a number of milliseconds from 1 to 1000, not \"" + fixed + "\"";
    return false;
  }
  std::vector<Step> steps;
  if (!path.empty()) {
    std::string text;
    if (!ReadScriptFile(path, text, error)) return false;
    std::string why;
    if (!ParseScript(text, steps, why)) {
      error = "CM_INPUT_SCRIPT \"" + path + "\" " + why;
      return false;
    }
  }
  // Neither a script nor a frame step was asked for, so no run starts. A frame step alone does
  // start one, with no steps, to drive the clock.
  if (path.empty() && frameMs == 0) return true;
  StartScriptedRun(std::move(steps), SettingText(TextSetting::CaptureDir), frameMs);
  return true;
}

void StartScriptedRun(std::vector<Step> steps, const std::string& captureDir, DWORD frameMs) {
  Run& run = State();
  run = Run{};
  run.active = true;
  run.steps = std::move(steps);
  run.captureDir = captureDir;
  run.frameMs = frameMs;
  // Nothing reads the real clock: the run is the same every time.
  if (frameMs != 0) win32test::UseVirtualClock();
}

void StopScriptedRun() {
  Run& run = State();
  // Must come before the reset below, which wipes the frameMs that tells whether the clock was
  // taken.
  if (run.frameMs != 0) win32test::ReleaseVirtualClock();
  run = Run{};
}

bool ScriptedRunActive() { return State().active; }

// A key step counts as finished once the key is down, though its release still waits for the next
// idle frame.
std::size_t StepsLeft() {
  const Run& run = State();
  return run.steps.size() - run.next;
}

void OnIdleFrame() {
  Run& run = State();
  if (!run.active) return;
  // The clock moves first, so a wait checked below already sees this frame's time.
  if (run.frameMs != 0) win32test::AdvanceVirtualClock(run.frameMs);
  // Released ahead of the new steps, so two key steps for the same key arrive as down, up, down,
  // up.
  if (run.releaseScancode != 0) {
    PushKey(run.releaseScancode, false);
    run.releaseScancode = 0;
  }
  // Steps run on within one call until a wait is still pending or a key step has pressed its key.
  while (run.next < run.steps.size()) {
    const Step& step = run.steps[run.next];
    switch (step.kind) {
      case Step::kWait:
        if (!run.waiting) {
          run.waiting = true;
          run.waitStart = timeGetTime();
        }
        // The unsigned difference stays right when the counter wraps: from 4294967290 to 10 is 16
        // ms. With a 16 ms frame step, wait 50 returns here at 0, 16, 32 and 48 ms and lets the
        // script go on at 64.
        if (timeGetTime() - run.waitStart < step.milliseconds) return;
        run.waiting = false;
        break;
      case Step::kKey:
        PushKey(step.scancode, true);
        run.releaseScancode = step.scancode;
        // Counted here because the return skips the increment at the end of the loop.
        ++run.next;
        return;  // down for this frame, up at the next
      case Step::kDown: PushKey(step.scancode, true); break;
      case Step::kUp: PushKey(step.scancode, false); break;
      case Step::kShot: run.pendingShots.push_back(step.name); break;
      case Step::kClose: PushClose(); break;
    }
    ++run.next;
  }
}

// A script cannot hold an empty shot name, so the empty string is free to mean that the queue is
// empty.
std::string TakePendingShot() {
  Run& run = State();
  if (run.pendingShots.empty()) return {};
  std::string name = std::move(run.pendingShots.front());
  run.pendingShots.erase(run.pendingShots.begin());
  return name;
}

std::string ShotPath(const std::string& name) {
  const std::string& dir = State().captureDir;
  return (dir.empty() ? std::string(".") : dir) + "/" + name + ".png";
}

}  // namespace platform::script
