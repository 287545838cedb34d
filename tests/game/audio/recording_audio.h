// A sound library that writes what it is asked to play into a log instead of
// playing it, and an in-game interface that logs every call with its
// arguments: the doubles of the match audio's tests and of whole matches.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "game/sim/ig_menu_interface.h"
#include "sound/sondrel.h"

namespace match_test {

using Log = std::vector<std::string>;

// Turns sound and interface requests into formatted lines of a string log, so that a test can
// compare calls, arguments and order by string equality. The sound double logs what would be heard
// and the listener's place, and answers the other calls with plain success; the menu double starts
// its lines with "menu ", which lets both share a log. Neither owns the log, which must outlive
// them. This separate declaration carries the attribute that has the compiler check arguments
// against the format, since GCC does not accept it there on a definition.
inline std::string Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text past 255 characters is cut, still terminated, by vsnprintf(); the return copies the buffer
// into a string.
inline std::string Say(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

class RecordingSondrel : public Sondrel {
 public:
  // The log may be null, in which case calls succeed without being recorded.
  explicit RecordingSondrel(Log* log) : log_(log) {}
  // Succeeds for whatever window it is given, so the tests can create the facade with a null one.
  bool init(HWND, int) override { return true; }
  SondrelResult shutdown() override { return SN_OK; }
  SondrelResult setConfig(const SoundConfig&) override { return SN_OK; }
  SondrelResult setReverbProperties(ReverbProperties) override { return SN_OK; }
  SondrelResult setUseSceneBanks(bool) override { return SN_OK; }
  SondrelResult setMusicVolume(float) override { return SN_OK; }
  SondrelResult setSfxFolder(const char*) override { return SN_OK; }
  SondrelResult setMusicFolder(const char*) override { return SN_OK; }
  SondrelResult loadScene(int) override { return SN_OK; }
  SondrelResult unloadScenes(int) override { return SN_OK; }
  SondrelResult setRolloffFactor(float) override { return SN_OK; }
  // The unnamed arguments are not logged, here and below, so requests that differ only in them
  // read the same.
  SondrelResult playMusic(int track, bool) override { return note(Say("music %d", track)); }
  SondrelResult stopMusic() override { return note("music stop"); }
  SondrelResult fadeOutMusic(int) override { return note("music fade"); }
  SondrelResult crossFadeMusic(int, int track, bool) override { return note(Say("music cross %d", track)); }
  // The three ways to play a sound share the start "sound 0x" and the id, so a test can match that
  // prefix whichever was used. Coordinates carry two decimals and the scale three.
  SondrelResult playSoundAtScaled(std::uint32_t id, float x, float y, float z, float scale) override {
    return note(Say("sound 0x%X at %.2f %.2f %.2f scaled %.3f", id, x, y, z, scale));
  }
  SondrelResult playSoundAt(std::uint32_t id, float x, float y, float z) override {
    return note(Say("sound 0x%X at %.2f %.2f %.2f", id, x, y, z));
  }
  SondrelResult playSound(std::uint32_t id) override { return note(Say("sound 0x%X", id)); }
  SondrelResult triggerEvent(std::uint32_t id, int mode) override { return note(Say("event 0x%X %d", id, mode)); }
  // Channels count up from 1 and are shared with playLoop(), so "loop stop 1" refers to the first
  // loop started. The channel pointer is written unchecked and must not be null.
  SondrelResult playLoopFrom(std::uint32_t id, int* channel, float, float, float, float, std::uint32_t) override {
    *channel = ++channels_;
    return note(Say("loop 0x%X", id));
  }
  SondrelResult playLoop(std::uint32_t id, int* channel, float, float, float, float) override {
    *channel = ++channels_;
    return note(Say("loop 0x%X", id));
  }
  SondrelResult stopLoop(int channel) override { return note(Say("loop stop %d", channel)); }
  // Leaves no line, so a loop appears in the log only when it starts and stops.
  SondrelResult updateLoop(int, float, float, float, float, float) override { return SN_OK; }
  // Only the z of position and front is kept, in whole numbers: z -20 facing 1 reads "listener -20
  // 1".
  SondrelResult setListener(const float position[3], const float front[3], const float*) override {
    return note(Say("listener %.0f %.0f", position[2], front[2]));
  }

 private:
  // Returns success with or without a log, so recording does not change what the caller sees.
  SondrelResult note(const std::string& s) {
    if (log_ != nullptr) log_->push_back(s);
    return SN_OK;
  }
  Log* log_;
  int channels_ = 0;
};

// Answers the game-over menu with quit once it was shown.
class RecordingMenu : public IGMenuInterface {
 public:
  // Not owned; while null, calls leave no line but the flag and the counter below still change.
  Log* log = nullptr;
  bool gameOverShown = false;
  int pauses = 0;
  void note(const std::string& s) {
    if (log != nullptr) log->push_back("menu " + s);
  }
  void beginMatch(const MatchSetup*) override { note("beginMatch"); }
  void endMatch(const MatchSetup*) override { note("endMatch"); }
  void startServe(std::int32_t s) override { note(Say("startServe %d", s)); }
  // Powers and speeds carry three decimals, so a power of 20 for server 3 reads "setServePower 3
  // 20.000".
  void setServePower(std::int32_t s, float p) override { note(Say("setServePower %d %.3f", s, p)); }
  void markServePower(std::int32_t s, float p) override { note(Say("markServePower %d %.3f", s, p)); }
  void showServeSpeed(std::int32_t s, float v) override { note(Say("showServeSpeed %d %.3f", s, v)); }
  void reserved6(std::int32_t) override { note("reserved6"); }
  void announceAdvantage(std::int32_t s) override { note(Say("announceAdvantage %d", s)); }
  void showChangeOfEnds() override { note("showChangeOfEnds"); }
  void announceDeuce(std::int32_t n) override { note(Say("announceDeuce %d", n)); }
  void announceScore(std::int32_t a, std::int32_t b) override { note(Say("announceScore %d %d", a, b)); }
  void showScoreBox(std::int32_t a, std::int32_t b) override { note(Say("showScoreBox %d %d", a, b)); }
  void nextSet(std::int32_t s) override { note(Say("nextSet %d", s)); }
  void showWinner(std::int32_t s, const MatchSetup*) override { note(Say("showWinner %d", s)); }
  // Reads three floats, so v must point to at least that many.
  void setPlayerScreenPos(std::int32_t p, const float* v) override {
    note(Say("setPlayerScreenPos %d %.1f %.1f %.1f", p, v[0], v[1], v[2]));
  }
  // The byte is promoted to int in the variadic call, so %d fits and prints a number, not a
  // character.
  void showReplay(std::uint8_t on) override { note(Say("showReplay %d", on)); }
  void showMatchResult() override { note("showMatchResult"); }
  void introStarted() override { note("introStarted"); }
  void showPlayerMarkers() override { note("showPlayerMarkers"); }
  void beginTraining() override { note("beginTraining"); }
  void setTrainingBriefing(std::int32_t b) override { note(Say("setTrainingBriefing %d", b)); }
  void startTrainingPlay() override { note("startTrainingPlay"); }
  void setTrainingPoints(std::int32_t p) override { note(Say("setTrainingPoints %d", p)); }
  void setTrainingTime(std::int32_t s) override { note(Say("setTrainingTime %d", s)); }
  void showTrainingResult(std::int32_t a, std::int32_t b, std::int32_t c) override {
    note(Say("showTrainingResult %d %d %d", a, b, c));
  }
  void trainingHook() override { note("trainingHook"); }
  void setCounter(std::int32_t v) override { note(Say("setCounter %d", v)); }
  void showCounter(std::uint8_t on) override { note(Say("showCounter %d", on)); }
  void showReconnectPrompt(std::int32_t p) override { note(Say("showReconnectPrompt %d", p)); }
  void showContinuePrompt(std::int32_t p) override { note(Say("showContinuePrompt %d", p)); }
  void hideContinuePrompt() override { note("hideContinuePrompt"); }
  void showPauseMenu(std::uint8_t q) override {
    ++pauses;
    note(Say("showPauseMenu %d", q));
  }
  // Answers 1 at any time, even before a pause menu was shown.
  std::int32_t pauseResult() override { return 1; }
  void showGameOverMenu() override {
    gameOverShown = true;
    note("showGameOverMenu");
  }
  // Gives 0 until showGameOverMenu() has run and 2 from then on. Nothing here resets the flag, so
  // a second match on the same object would find the answer ready before its menu appears.
  std::int32_t gameOverResult() override { return gameOverShown ? 2 : 0; }
  void menuInput(std::int32_t key) override { note(Say("menuInput %d", key)); }
};

}  // namespace match_test
