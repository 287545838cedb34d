#include "game/hud/ig_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/world/placement.h"
#include "game/sim/match_score.h"
#include "handles/engine_handles.h"
#include "ui/easing.h"
#include "ui/menu_camera.h"
#include "ui/menu_globals.h"
#include "ui/models/shared_models.h"
#include "ui/widgets/quad_batch.h"

namespace ui {

namespace {

constexpr IntRect kScreen{0, 0, 640, 480};
constexpr IntRect kMatchPageRect{84, 140, 444, 200};
constexpr IntRect kMatchPageOverRect{84, 90, 444, 200};
// A timer at or above this holds: it does not count down.
constexpr float kHeld = 100.0f;

// A projected coordinate as a whole number: a point on the camera plane
// projects to an infinite or huge value, which no integer holds.
std::int32_t ScreenInt(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -1.0e6f, 1.0e6f));
}

float ScreenFloat(float v) { return std::isnan(v) ? -1.0e6f : std::clamp(v, -1.0e6f, 1.0e6f); }

// The slot's number on plates and markers: port + 1 for a human, 0 for the computer.
std::int32_t SlotNumber(const MatchSetup& setup, int slot) {
  return setup.getPlayerType(slot) == 0 ? setup.getPort(slot) + 1 : 0;
}

std::int32_t PortOrComputer(const MatchSetup& setup, int slot) {
  return setup.getPlayerType(slot) == 0 ? setup.getPort(slot) : -1;
}

// -1 when both players of the side are computer players; the draw's entrant
// of the side's first slot in a tournament match; else the side.
std::int32_t TeamOf(const MatchSetup& setup, int side) {
  const int first = side * 2;
  if (setup.getPlayerType(first) != 0 && setup.getPlayerType(first + 1) != 0) return -1;
  return setup.matchKind == 2 ? setup.getEntrantId(first) : side;
}

void ShowIf(MenuWidget& w, bool shown) {
  if (shown) {
    w.show();
  } else {
    w.hide(true);
  }
}

// Puts the engine's texture dictionary of the moment back when it goes.
class KeepTextureDictionary {
 public:
  KeepTextureDictionary() { TextureDictionaryHandle::current(saved_); }
  ~KeepTextureDictionary() {
    if (saved_.isValid()) saved_.makeCurrent();
    saved_.forget();
  }

 private:
  TextureDictionaryHandle saved_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// life cycle

int IGMenu::init(Camera* viewCamera) {
  if (initialised_) return 0;
  setRect(kScreen);

  // camera
  if (viewCamera == nullptr) return -1;
  camera_ = CreateCamera();
  if (camera_ == nullptr) return -1;
  SetCameraFrameBuffer(camera_, viewCamera->frameBuffer);
  SetCameraZBuffer(camera_, viewCamera->zBuffer);
  cameraFrame_ = CreateFrame();
  if (cameraFrame_ == nullptr) {
    destroyCamera();
    return -1;
  }
  ResetFrame(cameraFrame_);
  SetCameraFrame(camera_, cameraFrame_);
  SetupMenuCamera(camera_);
  if (const int r = scene_.create(); r != 0) {
    destroyCamera();
    return r;
  }
  AddCameraToWorld(scene_.world(), camera_);

  // pages
  auto build = [](MenuWidget& page, PageResources& resources, const IntRect& rect) {
    page.setRect(rect);
    return resources.build();
  };
  leftCounter_.fillsFromLeft = true;
  int r = build(plates_, plates_, kScreen);
  if (r == 0) r = build(scoreBox_, scoreBox_, {170, 392, 300, 24});
  if (r == 0) r = build(leftCounter_, leftCounter_, {45, 114, 300, 18});
  if (r == 0) r = build(rightCounter_, rightCounter_, {479, 114, 300, 18});
  if (r == 0) r = build(matchPage_, matchPage_, kMatchPageRect);
  if (r == 0) r = build(trainingPage_, trainingPage_, {84, 90, 472, 200});
  if (r == 0) r = build(changeEnds_, changeEnds_, kScreen);
  if (r == 0) r = build(serveIndicator_, serveIndicator_, {0, 0, 81, 20});
  if (r == 0) serveIndicator_.hide(true);
  if (r == 0) r = build(serveSpeed_, serveSpeed_, {280, 37, 81, 20});
  if (r == 0) r = build(trainingClock_, trainingClock_, kScreen);
  if (r == 0) r = build(winner_, winner_, kScreen);
  if (r == 0) winner_.hide(true);
  if (r == 0) r = build(pauseMenu_, pauseMenu_, kScreen);
  if (r == 0) r = build(gameOverMenu_, gameOverMenu_, kScreen);
  if (r == 0) gameOverMenu_.hide(true);
  if (r == 0) r = build(demoPrompt_, demoPrompt_, kScreen);
  if (r == 0) demoPrompt_.hide(true);
  if (r == 0) r = build(scoreCall_, scoreCall_, kScreen);
  if (r == 0) r = build(replayIndicator_, replayIndicator_, kScreen);
  if (r == 0) replayIndicator_.hide(true);
  if (r == 0) r = build(markers_, markers_, kScreen);
  if (r == 0) r = build(trainingCounter_, trainingCounter_, {482, 69, 300, 18});
  if (r != 0) {
    destroyCamera();
    return r;
  }

  // The training clock, the game-over menu and the replay indicator are drawn
  // by drawTree itself.
  for (MenuWidget* child : {static_cast<MenuWidget*>(&plates_), static_cast<MenuWidget*>(&scoreBox_),
                            static_cast<MenuWidget*>(&leftCounter_), static_cast<MenuWidget*>(&rightCounter_),
                            static_cast<MenuWidget*>(&markers_), static_cast<MenuWidget*>(&trainingCounter_),
                            static_cast<MenuWidget*>(&matchPage_), static_cast<MenuWidget*>(&trainingPage_),
                            static_cast<MenuWidget*>(&changeEnds_), static_cast<MenuWidget*>(&serveIndicator_),
                            static_cast<MenuWidget*>(&serveSpeed_), static_cast<MenuWidget*>(&winner_),
                            static_cast<MenuWidget*>(&scoreCall_), static_cast<MenuWidget*>(&demoPrompt_),
                            static_cast<MenuWidget*>(&pauseMenu_)}) {
    if (const int e = addChild(child); e != 0) {
      destroyCamera();
      return e;
    }
  }
  initialised_ = true;
  return 0;
}

int IGMenu::load(DataPath* dataPath) {
  introRequest_ = 1;
  const KeepTextureDictionary keep;
  if (dataPath == nullptr) return -1;
  sharedDataPath = dataPath;
  if (const int r = questModel.load(*dataPath, "quest", true); r < 0) return r;
  for (PageResources* page : {static_cast<PageResources*>(&plates_), static_cast<PageResources*>(&scoreBox_),
                              static_cast<PageResources*>(&leftCounter_), static_cast<PageResources*>(&rightCounter_),
                              static_cast<PageResources*>(&matchPage_), static_cast<PageResources*>(&trainingPage_),
                              static_cast<PageResources*>(&changeEnds_), static_cast<PageResources*>(&serveIndicator_),
                              static_cast<PageResources*>(&serveSpeed_), static_cast<PageResources*>(&trainingClock_),
                              static_cast<PageResources*>(&winner_), static_cast<PageResources*>(&pauseMenu_),
                              static_cast<PageResources*>(&gameOverMenu_), static_cast<PageResources*>(&demoPrompt_),
                              static_cast<PageResources*>(&scoreCall_), static_cast<PageResources*>(&replayIndicator_),
                              static_cast<PageResources*>(&trainingCounter_), static_cast<PageResources*>(&markers_)}) {
    if (const int r = page->load(); r != 0) return r;
  }
  matchMode_ = false;
  return 0;
}

void IGMenu::unload() {
  for (PageResources* page : {static_cast<PageResources*>(&plates_), static_cast<PageResources*>(&scoreBox_),
                              static_cast<PageResources*>(&leftCounter_), static_cast<PageResources*>(&rightCounter_),
                              static_cast<PageResources*>(&matchPage_), static_cast<PageResources*>(&trainingPage_),
                              static_cast<PageResources*>(&changeEnds_), static_cast<PageResources*>(&serveIndicator_),
                              static_cast<PageResources*>(&serveSpeed_), static_cast<PageResources*>(&trainingClock_),
                              static_cast<PageResources*>(&winner_), static_cast<PageResources*>(&pauseMenu_),
                              static_cast<PageResources*>(&gameOverMenu_), static_cast<PageResources*>(&demoPrompt_),
                              static_cast<PageResources*>(&scoreCall_), static_cast<PageResources*>(&replayIndicator_),
                              static_cast<PageResources*>(&trainingCounter_), static_cast<PageResources*>(&markers_)})
    page->release();
  questModel.release();
}

void IGMenu::destroyCamera() {
  if (camera_ != nullptr) {
    if (scene_.isValid()) RemoveCameraFromWorld(scene_.world(), camera_);
    // The rasters are the view camera's: only let go of them.
    SetCameraFrameBuffer(camera_, nullptr);
    SetCameraZBuffer(camera_, nullptr);
    SetCameraFrame(camera_, nullptr);
    DestroyCamera(camera_);
    camera_ = nullptr;
  }
  if (cameraFrame_ != nullptr) {
    DestroyFrame(cameraFrame_);
    cameraFrame_ = nullptr;
  }
  scene_.release();
}

void IGMenu::releaseCamera() {
  destroyCamera();
  initialised_ = false;
}

int IGMenu::advanceClock(float dt) {
  uiFrameTime = dt;
  uiClock += dt;
  coveredPanelFade();
  return 0;
}

void IGMenu::setRecords(const PlayRecords* records) {
  matchPage_.records = records;
  trainingPage_.records = records;
}

void IGMenu::startTimer(Timer t, float seconds) {
  timers_[t].left = seconds;
  timers_[t].start = uiClock;
}

// ---------------------------------------------------------------------------------------------
// per frame

void IGMenu::coveredPanelFade() {
  if (!introOver_) return;
  bool covered[2] = {false, false};
  const int players = singles_ ? 2 : 4;
  for (int i = 0; i < players; ++i) {
    const std::int32_t x = ScreenInt(screen_[i][0]), y = ScreenInt(screen_[i][1]), depth = ScreenInt(screen_[i][2]);
    if (!(y > 0 && y < 70 && depth > 0)) continue;
    if (x > 0 && x < 190) covered[0] = true;
    if (x > 450) covered[1] = true;
  }
  for (int r = 0; r < 2; ++r) {
    FadeRegion& f = fade_[r];
    const float current = r == 0 ? plates_.leftAlpha() : plates_.rightAlpha();
    if (covered[r] && f.shown) {
      f.fadeOutClock = uiClock;
      f.alphaAtChange = current;
      f.shown = false;
    } else if (!covered[r] && !f.shown) {
      f.fadeInClock = uiClock;
      f.alphaAtChange = current;
      f.shown = true;
    }
    const float since = uiClock - (f.shown ? f.fadeInClock : f.fadeOutClock);
    const float alpha = ClampedLerp(f.alphaAtChange, f.shown ? 1.0f : 0.15f, std::min(since * 2.0f, 1.0f));
    if (r == 0) {
      plates_.setLeftAlpha(alpha);
      leftCounter_.setAlpha(alpha);
    } else {
      plates_.setRightAlpha(alpha);
      rightCounter_.setAlpha(alpha);
    }
  }
}

void IGMenu::feedScore() {
  const MatchScore* score = currentMatchScore;
  if (score == nullptr) return;
  for (int s = 0; s < 5; ++s) {
    scoreBox_.games[s][0] = score->getGames(0, s);
    scoreBox_.games[s][1] = score->getGames(1, s);
  }
  scoreBox_.updateSets();
  const bool tiebreak = score->isTiebreak();
  leftCounter_.count = score->getGames(0, currentSet_);
  rightCounter_.count = score->getGames(1, currentSet_);
  leftCounter_.tiebreak = tiebreak;
  rightCounter_.tiebreak = tiebreak;
  leftCounter_.update();
  rightCounter_.update();
  for (int side = 0; side < 2; ++side) {
    const int p = score->getPoints(side);
    int shown = p;
    if (!tiebreak) {
      static const int kCalled[4] = {0, 15, 30, 40};
      if (p >= 0 && p <= 3) {
        shown = kCalled[p];
      } else if (p == -2) {
        shown = -1;  // "DE"
      } else if (p == -1) {
        shown = -2;  // "AD"
      }
    }
    scoreBox_.points[side] = shown;
  }
  scoreBox_.setPoints();
}

void IGMenu::serveIndicatorStep() {
  if (replaceServeIndicator_) {
    const float* at = screen_[server_ & 3];
    const std::int32_t x = std::clamp(ScreenInt(at[0]), 48, 511);
    const std::int32_t y = std::clamp(ScreenInt(at[1]) + 60, 36, 422);
    serveIndicator_.setRect(float(x), float(y), float(ServeIndicator::kWidth), float(ServeIndicator::kHeight));
    replaceServeIndicator_ = false;
  }
  if (serveIndicator_.isVisible()) drawElement(serveIndicator_, kDrewServeIndicator);
}

void IGMenu::drawElement(MenuWidget& element, std::uint32_t bit) {
  element.drawTree();
  drawn_ |= bit;
}

int IGMenu::drawTree() {
  drawn_ = 0;

  // timers
  if (!pauseMenu_.isOpen()) {
    for (int t = 0; t < kTimers; ++t) {
      TimerState& s = timers_[t];
      if (t == kIntroTimer && s.left >= kHeld) continue;
      s.left = std::max(s.left - uiFrameTime, 0.0f);
    }
  }
  if (introRequest_ > 0 && --introRequest_ == 0) {
    startTimer(kIntroTimer, 6.0f);
    introRequest_ = -1;
  }
  if (briefingRequest_ > 0 && --briefingRequest_ == 0) {
    startTimer(kBriefingTimer, 14.0f);
    briefingRequest_ = -1;
  }

  // layout and score
  const float countersY = plates_.platesBottom() + 7.0f;
  for (SideScore* c : {&leftCounter_, &rightCounter_})
    c->setRect(c->rect().x, countersY, c->rect().width, c->rect().height);
  feedScore();

  if (camera_ == nullptr || BeginCameraUpdate(camera_) == nullptr) return 0;
  // The elements' quads are held across elements; the camera's end sends them.
  const quad::BatchScope batch;
  layout();

  // body
  if (replayMode_) {
    if (replayIndicator_.isVisible()) drawElement(replayIndicator_, kDrewReplay);
  } else if (matchMode_) {
    if (plates_.isVisible()) drawElement(plates_, kDrewPlates);
    if (leftCounter_.isVisible()) drawElement(leftCounter_, kDrewLeftCounter);
    if (rightCounter_.isVisible()) drawElement(rightCounter_, kDrewRightCounter);
    if (running(kIntroTimer)) {
      drawElement(matchPage_, kDrewMatchPage);
    } else {
      introOver_ = true;
    }
    if (markerCountdown_ > 0 && --markerCountdown_ == 1) startTimer(kMarkersTimer, 5.0f);
    if (markerCountdown_ == 0 || markerCountdown_ == 1) {
      for (int i = 0; i < kPlayers; ++i)
        markers_.setMarkerPos(i, ScreenFloat(screen_[i][0]), ScreenFloat(screen_[i][1]));
    }
    if (running(kMarkersTimer)) drawElement(markers_, kDrewMarkers);
    serveIndicatorStep();
  } else {
    if ((running(kBriefingTimer) || running(kTrainingResultTimer)) && trainingPage_.isVisible())
      drawElement(trainingPage_, kDrewTrainingPage);
    if (trainingCounter_.isVisible()) drawElement(trainingCounter_, kDrewTrainingCounter);
    serveIndicatorStep();
  }

  // in every mode
  if (winner_.isVisible()) drawElement(winner_, kDrewWinner);
  if (gameOverMenu_.isVisible()) drawElement(gameOverMenu_, kDrewGameOver);
  if (running(kScoreCallTimer)) drawElement(scoreCall_, kDrewScoreCall);
  if (trainingClock_.isVisible() && !matchMode_) drawElement(trainingClock_, kDrewTrainingClock);
  if (running(kServeSpeedTimer)) drawElement(serveSpeed_, kDrewServeSpeed);
  auto fading = [this](Timer t) { return timers_[t].left < 0.5f ? 2.0f * timers_[t].left : 1.0f; };
  if (running(kScoreBoxTimer) && !serveIndicator_.isVisible()) {
    scoreBox_.setAlpha(fading(kScoreBoxTimer));
    drawElement(scoreBox_, kDrewScoreBox);
  }
  if (running(kChangeEndsTimer)) {
    changeEnds_.setAlpha(fading(kChangeEndsTimer));
    changeEnds_.startClock = timers_[kChangeEndsTimer].start;
    drawElement(changeEnds_, kDrewChangeEnds);
  }
  if (demoPrompt_.isVisible()) drawElement(demoPrompt_, kDrewDemoPrompt);
  if (pauseMenu_.isVisible()) {
    drawElement(pauseMenu_, kDrewPauseMenu);
    pauseMenu_.drawOverlayTree();
  }

  EndCameraUpdate(camera_);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// the match

void IGMenu::beginMatch(const MatchSetup* setup) {
  if (setup == nullptr) return;
  const MatchSetup& m = *setup;
  serveIndicator_.hide(true);
  ShowIf(demoPrompt_, m.demo != 0);
  hudAttractDemo = m.demo != 0 ? 1 : 0;
  winner_.hide(true);

  winnerShown_ = false;
  currentSet_ = 0;
  matchMode_ = true;
  introRequest_ = 1;
  replayMode_ = false;

  matchPage_.setHeadings(m);

  if (m.mode >= 0 && m.mode <= 2) {
    singles_ = m.mode == 0;
    scoreBox_.singles = singles_;
    scoreBox_.setSingles();
    plates_.setSingles(singles_);
  }

  matchPage_.setRect(kMatchPageRect);
  matchPage_.setMatch(m);

  const PlayRecords* records = matchPage_.records;
  auto portrait = [records](int i) { return records != nullptr ? records->portrait(i) : nullptr; };
  if (singles_) {
    for (int slot = 0; slot < 2; ++slot) {
      plates_.setName(slot * 2, m.getName(slot));
      scoreBox_.setName(slot * 2, m.getName(slot));
      matchPage_.setName(slot * 2, m.getName(slot));
      matchPage_.setPortrait(slot, portrait(slot));
    }
    matchPage_.setSingles(true);
  } else {
    for (int slot = 0; slot < 4; ++slot) {
      plates_.setName(slot, m.getName(slot));
      scoreBox_.setName(slot, m.getName(slot));
      matchPage_.setName(slot, m.getName(slot));
      matchPage_.setPortrait(slot, portrait(slot));
    }
    matchPage_.setSingles(false);
  }

  scoreCall_.show();
  scoreCall_.singles = singles_;
  if (singles_) {
    scoreCall_.player[0] = PortOrComputer(m, 0);
    scoreCall_.player[1] = PortOrComputer(m, 1);
  } else {
    scoreCall_.team[0] = TeamOf(m, 0);
    scoreCall_.team[1] = TeamOf(m, 1);
  }

  plates_.show();
  leftCounter_.show();
  rightCounter_.show();
  matchPage_.resultMode = false;

  setPlayerMarks(m);

  markerCountdown_ = -1;
  plates_.setLeftAlpha(0.0f);
  plates_.setRightAlpha(0.0f);
  scoreBox_.setAlpha(0.0f);
  leftCounter_.setAlpha(0.0f);
  rightCounter_.setAlpha(0.0f);
  for (Timer t : {kScoreBoxTimer, kScoreCallTimer, kServeSpeedTimer, kChangeEndsTimer, kMarkersTimer})
    timers_[t].left = 0.0f;
  gameOverMenu_.hide(true);
  introOver_ = false;
}

void IGMenu::setPlayerMarks(const MatchSetup& setup) {
  const bool singles = setup.mode == 0;
  markers_.setSingles(singles);
  const int slots = singles ? 2 : 4;
  for (int slot = 0; slot < slots; ++slot) {
    const std::int32_t n = SlotNumber(setup, slot);
    const int plate = singles ? slot * 2 : slot;
    plates_.setSlot(plate, n);
    matchPage_.playerRecord().setSlot(plate, n);
    markers_.setMarkerPlayer(slot, n);
  }
}

void IGMenu::startServe(std::int32_t server) {
  // A server outside the four slots has no screen position to follow.
  if (server < 0 || server >= kPlayers) return;
  timers_[kIntroTimer].left = 0.0f;
  timers_[kMarkersTimer].left = 0.0f;
  scoreBox_.setServingSide(server == 0 || (!singles_ && server == 1) ? 0 : 1);
  serveIndicator_.show();
  serveIndicator_.power = 0.0f;
  serveIndicator_.maximumMark = false;
  server_ = server;
  replaceServeIndicator_ = true;
}

void IGMenu::setServePower(std::int32_t, float percent) { serveIndicator_.power = percent * 0.01f; }

void IGMenu::markServePower(std::int32_t, float percent) {
  if (percent >= 93.0f) serveIndicator_.maximumMark = true;
}

void IGMenu::showServeSpeed(std::int32_t, float speed) {
  startTimer(kServeSpeedTimer, 1.0f);
  serveSpeed_.value = speed * 0.6f * 3.6f;
  serveIndicator_.hide(true);
}

void IGMenu::announceAdvantage(std::int32_t side) {
  startTimer(kScoreCallTimer, 6.0f);
  scoreCall_.first = side == 0 ? -2 : -1;
  scoreCall_.second = side == 0 ? -1 : -2;
}

void IGMenu::showChangeOfEnds() { startTimer(kChangeEndsTimer, 3.0f); }

void IGMenu::announceScore(std::int32_t a, std::int32_t b) {
  startTimer(kScoreCallTimer, 6.0f);
  scoreCall_.first = a;
  scoreCall_.second = b;
}

void IGMenu::showScoreBox(std::int32_t, std::int32_t) { startTimer(kScoreBoxTimer, 6.0f); }

void IGMenu::nextSet(std::int32_t) { ++currentSet_; }

void IGMenu::showWinner(std::int32_t side, const MatchSetup* setup) {
  if (setup == nullptr) return;
  winner_.singles = singles_;
  winnerShown_ = true;
  winner_.sideZeroWon = side == 0;
  if (singles_) {
    winner_.player[0] = PortOrComputer(*setup, 0);
    winner_.player[1] = PortOrComputer(*setup, 1);
  } else {
    winner_.team[0] = TeamOf(*setup, 0);
    winner_.team[1] = TeamOf(*setup, 1);
  }
  winner_.show();
}

void IGMenu::setPlayerScreenPos(std::int32_t player, const float* position) {
  if (player < 0 || player >= kPlayers || position == nullptr) return;
  for (int k = 0; k < 3; ++k) screen_[player][k] = position[k];
}

void IGMenu::showReplay(std::uint8_t on) {
  ShowIf(replayIndicator_, on != 0);
  replayMode_ = on != 0;
}

void IGMenu::showMatchResult() {
  replayMode_ = false;
  timers_[kScoreCallTimer].left = 0.0f;
  if (!winnerShown_) return;
  winner_.hide(true);
  startTimer(kIntroTimer, 160.0f);
  matchPage_.resultMode = true;
  matchPage_.setRect(kMatchPageRect);
  plates_.hide(true);
  leftCounter_.hide(true);
  rightCounter_.hide(true);
  winnerShown_ = false;
}

void IGMenu::showPlayerMarkers() {
  markerCountdown_ = 50;
  timers_[kIntroTimer].left = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// training

void IGMenu::beginTraining() {
  demoPrompt_.hide(true);
  winner_.hide(true);
  scoreCall_.hide(true);
  matchMode_ = false;
  trainingPage_.resultMode = false;
  trainingPage_.show();
  trainingClock_.hide(true);
  briefingRequest_ = 1;
  serveIndicator_.hide(true);
  replayMode_ = false;
  trainingCounter_.hide(true);
  trainingCounter_.tiebreak = false;
  timers_[kScoreBoxTimer].left = 0.0f;
}

void IGMenu::setTrainingBriefing(std::int32_t) { trainingPage_.setBriefing(); }

void IGMenu::startTrainingPlay() {
  trainingPage_.hide(true);
  trainingClock_.show();
}

void IGMenu::setTrainingPoints(std::int32_t points) { trainingClock_.setPoints(points); }

void IGMenu::setTrainingTime(std::int32_t seconds) { trainingClock_.setTime(seconds); }

void IGMenu::showTrainingResult(std::int32_t success, std::int32_t points, std::int32_t needed) {
  trainingPage_.setResult(success > 0, points, needed);
  trainingPage_.show();
  startTimer(kTrainingResultTimer, 14.0f);
}

void IGMenu::setCounter(std::int32_t value) {
  trainingCounter_.count = value;
  trainingCounter_.update();
}

void IGMenu::showCounter(std::uint8_t on) { ShowIf(trainingCounter_, on != 0); }

// ---------------------------------------------------------------------------------------------
// pause and game over

void IGMenu::showReconnectPrompt(std::int32_t port) { pauseMenu_.showPrompt(port); }

void IGMenu::hideContinuePrompt() { pauseMenu_.hidePrompt(); }

void IGMenu::showPauseMenu(std::uint8_t quitAsked) {
  pauseMenu_.show();
  pauseMenu_.open(quitAsked);
}

std::int32_t IGMenu::pauseResult() { return pauseMenu_.poll(); }

void IGMenu::showGameOverMenu() {
  matchPage_.setRect(kMatchPageOverRect);
  gameOverMenu_.show();
}

std::int32_t IGMenu::gameOverResult() { return gameOverMenu_.poll(); }

void IGMenu::menuInput(std::int32_t key) {
  if (pauseMenu_.isOpen()) {
    pauseMenu_.input(key);
  } else {
    gameOverMenu_.input(key);
  }
}

}  // namespace ui
