// A scripted match and training for the in-game menu's tests: what the play
// mode and the match listener would do, as a table of frames, each with the
// score from then on and the interface calls made in it; a score behind
// currentMatchScore; the records the pages read, filled by hand; and a
// runner that plays the frames as the match state does (clock, the frame's
// calls, then the display).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "game/hud/ig_menu.h"
#include "game/hud/play_records.h"
#include "game/sim/ig_menu_interface.h"
#include "game/sim/match_score.h"
#include "game/sim/match_setup.h"
#include "game/sim/player_attributes.h"
#include "game/sim/wide_name.h"

namespace test_support {

class ScriptedScore : public MatchScore {
 public:
  int getGames(int side, int set) const override {
    return (side == 0 || side == 1) && set >= 0 && set < 5 ? games[set][side] : 0;
  }
  int getPoints(int side) const override { return side == 0 || side == 1 ? points[side] : 0; }
  bool isTiebreak() const override { return tiebreak; }

  void set(int set, int a, int b) {
    games[set][0] = a;
    games[set][1] = b;
  }

  int games[5][2] = {};
  int points[2] = {0, 0};
  bool tiebreak = false;
};

// Puts a score behind the global pointer for the scope.
class ScoreInstalled {
 public:
  explicit ScoreInstalled(MatchScore* score) : before_(currentMatchScore) { currentMatchScore = score; }
  ~ScoreInstalled() { currentMatchScore = before_; }
  ScoreInstalled(const ScoreInstalled&) = delete;
  ScoreInstalled& operator=(const ScoreInstalled&) = delete;

 private:
  MatchScore* before_;
};

class ScriptedRecords : public ui::PlayRecords {
 public:
  int arcadeDifficulty() const override { return difficulty; }
  int arcadeStage() const override { return stage; }
  bool quickGameTournament() const override { return tournament; }
  int drawRound() const override { return round; }
  int drawRoundCount() const override { return rounds; }
  const PlayerAttributes* careerAttributes() const override { return career; }
  const TrainingSetup* trainingSetup() const override { return training; }
  void addTrainingGain(PlayerAttributes& attributes, int mode, int level) const override {
    ++gainAsked;
    lastGain = {mode, level};
    for (const auto& [skill, factor] : cell)
      if (skill >= 0 && skill < kSkillCount) attributes.skills[std::size_t(skill)] += 0.7f * factor;
  }
  Raster* portrait(int index) const override { return index >= 0 && index < 4 ? portraits[index] : nullptr; }

  int difficulty = -1;
  int stage = -1;
  bool tournament = false;
  int round = -1;
  int rounds = -1;
  const PlayerAttributes* career = nullptr;
  const TrainingSetup* training = nullptr;
  // The one gain cell every (mode, level) answers with: (skill, factor).
  std::vector<std::pair<int, float>> cell;
  Raster* portraits[4] = {};
  mutable int gainAsked = 0;
  mutable std::pair<int, int> lastGain{-1, -1};
};

// The players of a sample match: names, records and a set-up over them.
struct SampleMatch {
  explicit SampleMatch(int mode = 1) {
    static const char16_t* const kNames[4] = {u"Anna Berg", u"Cleo Duval", u"Eva Fuchs", u"Gina Holm"};
    for (int i = 0; i < 4; ++i) {
      int n = 0;
      while (kNames[i][n] != 0) ++n;
      names[std::size_t(i)].set(kNames[i], n);
      attributes[std::size_t(i)].sex = 0;
      setup.setName(i, &names[std::size_t(i)]);
      setup.setAttributes(i, &attributes[std::size_t(i)]);
      setup.setEntrantId(i, i / 2);
    }
    setup.mode = mode;
    setup.setStadium(0);
    setup.setCourtType(2);
    // a human on port 0 in slot 0, the rest computer players
    setup.setPlayerType(0, 0);
    setup.setPort(0, 0);
  }

  std::array<WideName, 4> names{};
  std::array<PlayerAttributes, 4> attributes{};
  MatchSetup setup;
};

struct ScriptFrame {
  int frame;
  std::function<void(ScriptedScore&, IGMenuInterface&)> step;
};

// Where the four players stand on the screen in frame f: a gentle sway about
// the places of a doubles rally (the near pair low on the screen, the far
// pair above the net).
inline std::array<std::array<float, 3>, 4> SamplePositions(int f) {
  const float s = 12.0f * std::sin(float(f) * 0.05f);
  return {{{{250.0f + s, 380.0f, 1.0f}},
           {{420.0f - s, 390.0f, 1.0f}},
           {{270.0f - s, 205.0f, 1.0f}},
           {{380.0f + s, 200.0f, 1.0f}}}};
}

class ScriptRunner {
 public:
  static constexpr float kStep = 0.02f;

  ScriptRunner(ui::IGMenu& menu, std::vector<ScriptFrame> script) : menu_(menu), script_(std::move(script)) {
    std::stable_sort(script_.begin(), script_.end(),
                     [](const ScriptFrame& a, const ScriptFrame& b) { return a.frame < b.frame; });
  }

  // Plays frames up to `last` (included): the clock, the positions and the
  // frame's calls, then the display (or `draw`, which draws it itself).
  void runTo(int last, const std::function<void(int)>& draw = nullptr) {
    for (; frame_ <= last; ++frame_) {
      menu_.advanceClock(kStep);
      const auto at = SamplePositions(frame_);
      for (int p = 0; p < 4; ++p) menu_.setPlayerScreenPos(p, at[std::size_t(p)].data());
      while (next_ < script_.size() && script_[next_].frame <= frame_) script_[next_++].step(score, menu_);
      if (draw) {
        draw(frame_);
      } else {
        menu_.drawTree();
      }
    }
  }
  int frame() const { return frame_; }
  bool finished() const { return next_ >= script_.size(); }

  ScriptedScore score;

 private:
  ui::IGMenu& menu_;
  std::vector<ScriptFrame> script_;
  std::size_t next_ = 0;
  int frame_ = 0;
};

// A serve: the bar under the server, the power ramping up over 40 frames
// with the mark from 93 %, then the ball struck.
inline void AddServe(std::vector<ScriptFrame>& s, int at, int server, float top) {
  s.push_back({at, [server](ScriptedScore&, IGMenuInterface& m) { m.startServe(server); }});
  for (int k = 1; k <= 40; ++k) {
    const float p = top * float(k) / 40.0f;
    s.push_back({at + k, [p](ScriptedScore&, IGMenuInterface& m) {
                   m.setServePower(0, p);
                   m.markServePower(0, p);
                 }});
  }
  s.push_back({at + 41, [](ScriptedScore&, IGMenuInterface& m) { m.showServeSpeed(0, 48.0f); }});
}

// A point: the new raw points and the call.
inline void AddPoint(std::vector<ScriptFrame>& s, int at, int a, int b, int calledA, int calledB) {
  s.push_back({at, [=](ScriptedScore& k, IGMenuInterface& m) {
                 k.points[0] = a;
                 k.points[1] = b;
                 m.announceScore(calledA, calledB);
               }});
}

// A game won: the set's games, the points back to love, the score box, and
// the change of ends after odd games.
inline void AddGame(std::vector<ScriptFrame>& s, int at, int set, int a, int b) {
  s.push_back({at, [=](ScriptedScore& k, IGMenuInterface& m) {
                 k.set(set, a, b);
                 k.points[0] = k.points[1] = 0;
                 k.tiebreak = false;
                 m.showScoreBox(a, b);
                 if ((a + b) % 2 == 1) m.showChangeOfEnds();
               }});
}

// A doubles match of three sets in brief: the introduction, serves, points
// and calls, games, deuce and advantage, a tie-break, the change of ends, the
// winner, the result, game over and retry. 2600 frames at 50 a second.
inline std::vector<ScriptFrame> SampleMatchScript(const MatchSetup* setup) {
  std::vector<ScriptFrame> s;
  s.push_back({0, [setup](ScriptedScore& k, IGMenuInterface& m) {
                 k = ScriptedScore{};
                 m.beginMatch(setup);
                 m.introStarted();
               }});
  s.push_back({250, [](ScriptedScore&, IGMenuInterface& m) { m.showPlayerMarkers(); }});
  AddServe(s, 280, 0, 100.0f);
  AddPoint(s, 360, 1, 0, 15, 0);
  AddServe(s, 420, 0, 90.0f);
  AddPoint(s, 500, 2, 0, 30, 0);
  AddServe(s, 560, 0, 96.0f);
  AddPoint(s, 640, 3, 0, 40, 0);
  AddGame(s, 700, 0, 1, 0);
  // deuce and advantage in the second game
  AddServe(s, 800, 2, 70.0f);
  AddPoint(s, 880, -2, -2, 40, 40);
  s.push_back({900, [](ScriptedScore&, IGMenuInterface& m) { m.announceDeuce(1); }});
  AddServe(s, 960, 2, 99.0f);
  s.push_back({1040, [](ScriptedScore& k, IGMenuInterface& m) {
                 k.points[0] = -1;
                 k.points[1] = -2;
                 m.announceAdvantage(0);
               }});
  AddGame(s, 1120, 0, 2, 0);
  // a replay of the game's last point
  s.push_back({1140, [](ScriptedScore&, IGMenuInterface& m) { m.showReplay(1); }});
  s.push_back({1240, [](ScriptedScore&, IGMenuInterface& m) { m.showReplay(0); }});
  // the first set goes to a tie-break
  s.push_back({1300, [](ScriptedScore& k, IGMenuInterface& m) {
                 k.set(0, 6, 6);
                 k.tiebreak = true;
                 m.announceScore(-3, -3);
               }});
  AddServe(s, 1360, 1, 94.0f);
  AddPoint(s, 1440, 2, 1, 2, 1);
  s.push_back({1500, [](ScriptedScore&, IGMenuInterface& m) { m.showChangeOfEnds(); }});
  s.push_back({1560, [](ScriptedScore& k, IGMenuInterface& m) {
                 k.set(0, 7, 6);
                 k.tiebreak = false;
                 k.points[0] = k.points[1] = 0;
                 m.showScoreBox(7, 6);
                 m.nextSet(1);
               }});
  AddGame(s, 1700, 1, 3, 6);
  s.push_back({1710, [](ScriptedScore&, IGMenuInterface& m) { m.nextSet(1); }});
  AddGame(s, 1900, 2, 6, 4);
  // the end
  s.push_back({1960, [setup](ScriptedScore&, IGMenuInterface& m) {
                 m.showWinner(0, setup);
                 m.endMatch(setup);
               }});
  s.push_back({2150, [](ScriptedScore&, IGMenuInterface& m) { m.showMatchResult(); }});
  s.push_back({2300, [](ScriptedScore&, IGMenuInterface& m) { m.showGameOverMenu(); }});
  s.push_back({2400, [](ScriptedScore&, IGMenuInterface& m) {
                 m.menuInput(2);
                 m.gameOverResult();
               }});
  // retry: the same match again
  s.push_back({2450, [setup](ScriptedScore& k, IGMenuInterface& m) {
                 k = ScriptedScore{};
                 m.beginMatch(setup);
               }});
  s.push_back({2600, [](ScriptedScore&, IGMenuInterface&) {}});
  return s;
}

// A training from briefing to result: 1500 frames.
inline std::vector<ScriptFrame> SampleTrainingScript() {
  std::vector<ScriptFrame> s;
  s.push_back({0, [](ScriptedScore&, IGMenuInterface& m) {
                 m.beginTraining();
                 m.setTrainingBriefing(1);
               }});
  s.push_back({400, [](ScriptedScore&, IGMenuInterface& m) {
                 m.startTrainingPlay();
                 m.showCounter(1);
                 m.setCounter(0);
                 m.setTrainingPoints(0);
                 m.setTrainingTime(60);
               }});
  for (int k = 0; k < 20; ++k) {
    const int at = 450 + 50 * k;
    s.push_back({at, [k](ScriptedScore&, IGMenuInterface& m) {
                   m.setTrainingTime(59 - k);
                   if (k % 3 == 0) {
                     m.setTrainingPoints(k / 3 * 5);
                     m.setCounter(k / 3);
                   }
                   m.trainingHook();
                 }});
  }
  AddServe(s, 600, 0, 95.0f);
  s.push_back({1460, [](ScriptedScore&, IGMenuInterface& m) {
                 m.showCounter(0);
                 m.showTrainingResult(1, 35, 30);
               }});
  s.push_back({1500, [](ScriptedScore&, IGMenuInterface&) {}});
  return s;
}

}  // namespace test_support
