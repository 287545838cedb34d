// The in-game interface: every heads-up element and in-game page held by
// value, laid out in the 640 x 480 virtual screen, loaded for each match or
// training, timed on the UI clock and drawn each frame in a camera of its own
// over the finished 3D frame, on the same colour and depth rasters. The
// simulation and the match listener drive it through IGMenuInterface; the
// score is pulled every frame through currentMatchScore.
#pragma once

#include <cstdint>

#include "game/hud/announcements.h"
#include "game/hud/game_counters.h"
#include "game/hud/pause_menus.h"
#include "game/hud/play_records.h"
#include "game/hud/result_pages.h"
#include "game/hud/score_box.h"
#include "game/hud/serve_display.h"
#include "game/sim/ig_menu_interface.h"
#include "game/sim/match_setup.h"
#include "ui/data_path.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_widget.h"

struct Camera;
struct Frame;

namespace ui {

class IGMenu : public MenuWidget, public IGMenuInterface {
 public:
  enum Timer : std::int32_t {
    kIntroTimer = 0,
    kBriefingTimer = 1,
    kTrainingResultTimer = 2,
    kScoreCallTimer = 3,
    kScoreBoxTimer = 4,
    kServeSpeedTimer = 5,
    kChangeEndsTimer = 6,
    kMarkersTimer = 7,
  };
  static constexpr std::int32_t kTimers = 8;
  static constexpr std::int32_t kPlayers = 4;

  // What a frame's drawTree drew, one bit each.
  enum Drawn : std::uint32_t {
    kDrewReplay = 1u << 0,
    kDrewPlates = 1u << 1,
    kDrewLeftCounter = 1u << 2,
    kDrewRightCounter = 1u << 3,
    kDrewMatchPage = 1u << 4,
    kDrewMarkers = 1u << 5,
    kDrewTrainingPage = 1u << 6,
    kDrewTrainingCounter = 1u << 7,
    kDrewServeIndicator = 1u << 8,
    kDrewWinner = 1u << 9,
    kDrewGameOver = 1u << 10,
    kDrewScoreCall = 1u << 11,
    kDrewTrainingClock = 1u << 12,
    kDrewServeSpeed = 1u << 13,
    kDrewScoreBox = 1u << 14,
    kDrewChangeEnds = 1u << 15,
    kDrewDemoPrompt = 1u << 16,
    kDrewPauseMenu = 1u << 17,
  };

  IGMenu() = default;
  ~IGMenu() override { releaseCamera(); }

  // Once, after the first load: the display's camera on the view camera's
  // colour and depth rasters, the scene, and every page built. 0, -1 without
  // a view camera or when no camera or frame can be made, or the failure of
  // the scene or of a page's build; a failure leaves no camera behind.
  int init(Camera* viewCamera);
  // Before every match or training: 0, or -1 without a data path, or the
  // first failure of the "quest" model or of a page's load.
  int load(DataPath* dataPath);
  // Harmless when nothing is loaded.
  void unload();
  // The camera leaves the scene's world and the borrowed rasters, and is
  // destroyed with its frame and the scene; harmless when there is none.
  void releaseCamera();
  // First in every frame of play, with the state's capped frame time.
  int advanceClock(float dt);
  // The whole per-frame update and draw, after the 3D scene.
  int drawTree() override;
  int draw() override { return 0; }
  bool handleInput(MenuInput&) override { return false; }

  void setPlayerMarks(const MatchSetup& setup);
  // Not owned; read by the result pages. May be null.
  void setRecords(const PlayRecords* records);

  // IGMenuInterface, in slot order.
  void beginMatch(const MatchSetup* setup) override;
  void endMatch(const MatchSetup*) override {}
  void startServe(std::int32_t server) override;
  void setServePower(std::int32_t side, float percent) override;
  void markServePower(std::int32_t side, float percent) override;
  void showServeSpeed(std::int32_t side, float speed) override;
  void reserved6(std::int32_t) override {}
  void announceAdvantage(std::int32_t side) override;
  void showChangeOfEnds() override;
  // The deuce picture comes with announceScore.
  void announceDeuce(std::int32_t) override {}
  void announceScore(std::int32_t a, std::int32_t b) override;
  void showScoreBox(std::int32_t, std::int32_t) override;
  void nextSet(std::int32_t) override;
  void showWinner(std::int32_t side, const MatchSetup* setup) override;
  void setPlayerScreenPos(std::int32_t player, const float* position) override;
  void showReplay(std::uint8_t on) override;
  void showMatchResult() override;
  void introStarted() override {}
  void showPlayerMarkers() override;
  void beginTraining() override;
  void setTrainingBriefing(std::int32_t) override;
  void startTrainingPlay() override;
  void setTrainingPoints(std::int32_t points) override;
  void setTrainingTime(std::int32_t seconds) override;
  void showTrainingResult(std::int32_t success, std::int32_t points, std::int32_t needed) override;
  void trainingHook() override {}
  void setCounter(std::int32_t value) override;
  void showCounter(std::uint8_t on) override;
  void showReconnectPrompt(std::int32_t port) override;
  void showContinuePrompt(std::int32_t port) override { showReconnectPrompt(port); }
  void hideContinuePrompt() override;
  void showPauseMenu(std::uint8_t quitAsked) override;
  std::int32_t pauseResult() override;
  void showGameOverMenu() override;
  std::int32_t gameOverResult() override;
  void menuInput(std::int32_t key) override;

  // What tests and the states look at.
  bool isInitialised() const { return initialised_; }
  Camera* camera() const { return camera_; }
  Frame* cameraFrame() const { return cameraFrame_; }
  const MenuScene& scene() const { return scene_; }
  float timerLeft(Timer t) const { return timers_[t].left; }
  float timerStart(Timer t) const { return timers_[t].start; }
  std::uint32_t lastDrawn() const { return drawn_; }
  bool introOver() const { return introOver_; }
  bool replayMode() const { return replayMode_; }
  bool matchMode() const { return matchMode_; }
  bool singles() const { return singles_; }
  bool winnerShown() const { return winnerShown_; }
  std::int32_t currentSet() const { return currentSet_; }
  std::int32_t server() const { return server_; }
  std::int32_t markerCountdown() const { return markerCountdown_; }
  std::int32_t introRequest() const { return introRequest_; }
  std::int32_t briefingRequest() const { return briefingRequest_; }
  const float* screenPosition(std::int32_t player) const { return screen_[player & 3]; }

  HudPanel& plates() { return plates_; }
  ScoreBox& scoreBox() { return scoreBox_; }
  SideScore& leftCounter() { return leftCounter_; }
  SideScore& rightCounter() { return rightCounter_; }
  SideScore& trainingCounter() { return trainingCounter_; }
  MatchResultPage& matchPage() { return matchPage_; }
  TrainingResultPage& trainingPage() { return trainingPage_; }
  ChangeEndsDisplay& changeEnds() { return changeEnds_; }
  ServeIndicator& serveIndicator() { return serveIndicator_; }
  ServeSpeedDisplay& serveSpeed() { return serveSpeed_; }
  TrainingClock& trainingClock() { return trainingClock_; }
  WinnerDisplay& winner() { return winner_; }
  PauseMenu& pauseMenu() { return pauseMenu_; }
  GameOverMenu& gameOverMenu() { return gameOverMenu_; }
  ContinuePrompt& demoPrompt() { return demoPrompt_; }
  PlayerMarkers& markers() { return markers_; }
  ReplayIndicator& replayIndicator() { return replayIndicator_; }
  PointAnnouncer& scoreCall() { return scoreCall_; }

 private:
  struct TimerState {
    float left = 0.0f;
    float start = 0.0f;
  };
  struct FadeRegion {
    bool shown = false;
    float fadeInClock = 0.0f;
    float fadeOutClock = 0.0f;
    float alphaAtChange = 0.0f;
  };

  void startTimer(Timer t, float seconds);
  void coveredPanelFade();
  void feedScore();
  void serveIndicatorStep();
  // Draws the widget's tree and notes it in the frame's log.
  void drawElement(MenuWidget& element, std::uint32_t bit);
  bool running(Timer t) const { return timers_[t].left > 0.0f; }
  void destroyCamera();

  MenuScene scene_;
  Camera* camera_ = nullptr;
  Frame* cameraFrame_ = nullptr;
  bool replaceServeIndicator_ = false;
  float screen_[kPlayers][3] = {};
  HudPanel plates_;
  ScoreBox scoreBox_;
  SideScore leftCounter_;
  SideScore rightCounter_;
  SideScore trainingCounter_;
  MatchResultPage matchPage_;
  TrainingResultPage trainingPage_;
  ChangeEndsDisplay changeEnds_;
  ServeIndicator serveIndicator_;
  ServeSpeedDisplay serveSpeed_;
  TrainingClock trainingClock_;
  WinnerDisplay winner_;
  PauseMenu pauseMenu_;
  GameOverMenu gameOverMenu_;
  ContinuePrompt demoPrompt_;
  PlayerMarkers markers_;
  ReplayIndicator replayIndicator_;
  PointAnnouncer scoreCall_;
  bool singles_ = true;
  std::int32_t introRequest_ = 0;
  std::int32_t briefingRequest_ = 0;
  bool introOver_ = false;
  bool replayMode_ = false;
  bool matchMode_ = false;
  bool winnerShown_ = false;
  std::int32_t currentSet_ = 0;
  std::int32_t server_ = 0;
  std::int32_t markerCountdown_ = 0;
  FadeRegion fade_[2];
  TimerState timers_[kTimers];
  bool initialised_ = false;
  std::uint32_t drawn_ = 0;
};

}  // namespace ui
