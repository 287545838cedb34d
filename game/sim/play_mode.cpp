/*
 * Runs one mode of play: it owns the order in which menus, physics, players, replay, launches and
 * the end of a point are handled in each step, and leaves the rules to hooks such as updateMode,
 * onBallBounce and afterPoint. The expected order is load or setListener, init, the add calls,
 * start, then update per frame. Players see the match through contexts pointing at this object's
 * fields, post shot requests there, and launch turns those into ball flights. Live shots and
 * replayed ones share relaunch, so both fly from the same message.
 */
#include "game/sim/play_mode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/core/frame/frame.h"
#include "game/scene/extensions/atomic_owner.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "game/sim/ig_menu_interface.h"
#include "game/sim/physics/ball_body.h"
#include "game/sim/physics/physics_world.h"
#include "game/sim/play_effects.h"
#include "game/sim/play_shell.h"
#include "game/sim/player/tennis_player.h"
#include "handles/view_camera.h"
#include "sound/audio_facade.h"

namespace {

// The ball launch message: player, hit point (m), velocity, spin, curve,
// advance time, and the point it is relaunched from (cm).
constexpr int kLaunchLength = 78;

// Copies bytes because the doubles of the launch message start at offsets such as 18, which are
// not aligned for direct access.
template <typename T>
void Put(std::uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}
template <typename T>
T Get(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Stands in when init gets no effects, so the rest of the code can call effects_ without testing
// it.
PlayEffects& NoEffects() {
  static PlayEffects none;
  return none;
}

}  // namespace

PlayMode::PlayMode() { neutralControls_.clear(); }

int PlayMode::load() {
  // A listener set beforehand is kept. Later code calls listener_ without a null check, so this or
  // setListener has to run before init.
  if (listener_ == nullptr) listener_ = &defaultListener_;
  return 0;
}

int PlayMode::init(GameRules* rules, Stadium* stadium, ViewCamera* viewCamera, TvCamera* tvCamera,
                   PhysicsWorld* physics, PlayShell* shell, PlayEffects* effects, ReplayBuffer* replay) {
  rules_ = rules;
  stadium_ = stadium;
  viewCamera_ = viewCamera;
  tvCamera_ = tvCamera;
  physics_ = physics;
  shell_ = shell;
  // Must be settled before the calls at the end of init, which already go through effects_.
  effects_ = effects != nullptr ? effects : &NoEffects();
  replay_ = replay;

  pointOver_ = 0;
  pointOverTime_ = 0;
  pointOverLength_ = kSkipMinimum;
  pointOverSkippable_ = 0;
  skipPending_ = 0;
  skipPlayer_ = -1;
  skipTime_ = 0;

  cameraEnabled_ = 1;
  std::fill(std::begin(cameraModes_), std::end(cameraModes_), 0);
  cameraTime_ = 0;
  tvOcclusion_ = 0;
  std::fill(std::begin(playerTargets_), std::end(playerTargets_), 0);
  currentSpline_ = nullptr;
  splinePosition_ = introLength_ = splineTotal_ = 0;
  splineRunning_ = splineIndex_ = 0;
  cameraPoint_ = nullptr;
  pointTargetPlayer_ = -1;
  sweepRate_ = sweepPosition_ = 0;

  // Registrations are wiped here, so balls, bodies, players and models have to be added after init
  // and again after a further init.
  ballCount_ = bodyCount_ = playerCount_ = 0;
  std::fill(std::begin(balls_), std::end(balls_), nullptr);
  std::fill(std::begin(bodies_), std::end(bodies_), nullptr);
  std::fill(std::begin(players_), std::end(players_), nullptr);
  std::fill(std::begin(controls_), std::end(controls_), nullptr);
  for (auto& set : playerModels_) std::fill(std::begin(set), std::end(set), nullptr);
  std::fill(std::begin(controlsEnabled_), std::end(controlsEnabled_), 1);
  neutralControls_.clear();
  // A negative port marks controls with no pad behind them: firstMissingPort passes over it and it
  // cannot request a skip.
  neutralControls_.setPort(-1);
  matchBall_ = 0;
  pauseDisabled_ = connectionCheckOff_ = 0;
  gameOverMenuShown_ = pauseMenuShown_ = continuePromptShown_ = 0;
  std::fill(std::begin(menuLatches_), std::end(menuLatches_), 0);
  lastMenuKey_ = menuPresser_ = -1;

  effects_->resetBallMarks();
  effects_->bindDust(stadium_);
  effects_->bindFootprints(stadium_, listener_);
  return 0;
}

void PlayMode::setListener(MatchEventListener* listener) {
  listener_ = listener != nullptr ? listener : &defaultListener_;
}

int PlayMode::addBall(BallBody* ball) {
  // Success returns 0, not the slot; the slot is the order of adding, and start makes slot 0 the
  // match ball.
  if (ball == nullptr || ballCount_ >= kMaxBalls) return -1;
  ball->flight.setMass(0.134);
  ball->flight.drag = 3.0;
  ball->flight.restitution = 0.936;
  double g, spare;
  // Read first because setGravity takes both values and the second is to stay as the ball had it.
  // The bounce coefficients below are handled alike, with the fourth alone replaced.
  ball->flight.getGravity(&g, &spare);
  ball->flight.setGravity(-18.08, spare);
  double c1, c2, c3, c4;
  ball->bounceCoefficients(&c1, &c2, &c3, &c4);
  ball->setBounceCoefficients(c1, c2, c3, 0.99);
  ball->flight.linearDamping = 0.03;
  ball->flight.angularDamping = 0.03;
  float scale = 1.0f;
  if (rules_ != nullptr) {
    if (rules_->ballSize == 1) scale = 1.5f;
    if (rules_->ballSize == 2) scale = 2.0f;
  }
  ball->scale = scale;
  // The atomics' own ids reach the ball: the net's gives its low restitution.
  ball->engineStadium.userIdReader = AtomicUserId::get;
  ball->listener = this;
  balls_[ballCount_++] = ball;
  return 0;
}

int PlayMode::addBody(PhysicsBody* body) {
  if (body == nullptr || bodyCount_ >= kMaxBodies) return -1;
  // Other kinds of body are registered without a listener. Registration also fixes the index that
  // onContact reports for a ball hitting this body.
  if (auto* box = dynamic_cast<BoxBody*>(body)) box->listener = this;
  bodies_[bodyCount_++] = body;
  return 0;
}

int PlayMode::addPlayer(TennisPlayer* player, PlayerControls* controls) {
  if (player == nullptr || controls == nullptr || playerCount_ >= kMaxPlayers) return -1;
  // The order of adding decides the sides. With four players 0 and 1 are partners against 2 and 3.
  players_[playerCount_] = player;
  controls_[playerCount_] = controls;
  ++playerCount_;
  return 0;
}

int PlayMode::setPlayerModel(int player, int detail, PlayerModelInterface* model) {
  if (player < 0 || player >= kMaxPlayers || detail < 0 || detail > 1) return -1;
  // Stored for later: the player's body gets the model when selectModelDetail runs. The slot is
  // checked against the maximum, not the current count, so models may arrive before their players.
  playerModels_[detail][player] = model;
  return 0;
}

int PlayMode::selectModelDetail(int detail) {
  if (detail < 0 || detail > 1) return -1;
  // A player with no model at this detail keeps the one in use, though the new detail is still
  // recorded.
  for (int i = 0; i < playerCount_; ++i)
    if (playerModels_[detail][i] != nullptr) players_[i]->body.model = playerModels_[detail][i];
  modelDetail_ = detail;
  return 0;
}

// --- start and stop ----------------------------------------------------------------

int PlayMode::prepareContexts() {
  // Singles practice, singles and doubles are the accepted line-ups; three players are refused.
  if (playerCount_ != 1 && playerCount_ != 2 && playerCount_ != 4) return -1;
  doubles_ = playerCount_ == 4 ? 1 : 0;
  rallyLive_ = matchBallTouched_ = shotMade_ = 0;
  if (stadium_ != nullptr) std::copy(stadium_->playfield(), stadium_->playfield() + 6, playfield_);
  difficulty_ = rules_ != nullptr ? rules_->difficulty : 1;
  server_ = -1;
  for (int i = 0; i < playerCount_; ++i) {
    ControllerContext& c = contexts_[i];
    // The contexts hold addresses of this object's fields, so later changes reach the players
    // without copying. The object therefore must not move while they are in use.
    c.doubles = &doubles_;
    c.courtData = playfield_;
    c.rallyLiveFlag = &rallyLive_;
    c.ballTouchedFlag = &matchBallTouched_;
    c.difficultyValue = &difficulty_;
    c.ballPositionValue = ballPosition_;
    c.launchVelocityValue = shotVelocity_;
    c.shotTargetValue = shotTarget_;
    c.serveStruckFlag = &serveStruck_;
    c.serverValue = &server_;
    c.shotOriginValue = lastShotOrigin_;
    c.shotCountValue = &shotCount_;
    c.matchBall = balls_[matchBall_];
    c.clearRequests();
    c.partnerPositionValue = nullptr;
    c.opponentPositionValue[0] = c.opponentPositionValue[1] = nullptr;
    c.mayHitFlag = nullptr;
    c.ballClaimedValue = nullptr;
    if (playerCount_ == 2) {
      // Pointers into the snapshot array, which takeSnapshot refreshes in place.
      c.opponentPositionValue[0] = playerPositions_[1 - i];
    } else if (playerCount_ == 4) {
      // Flipping the lowest bit pairs 0 with 1 and 2 with 3.
      c.partnerPositionValue = playerPositions_[i ^ 1];
      const int first = i < 2 ? 2 : 0;
      c.opponentPositionValue[0] = playerPositions_[first];
      c.opponentPositionValue[1] = playerPositions_[first + 1];
    }
    if (playerCount_ > 1) {
      // Entry x of mayHit_ is read by the side facing x. After player 0 strikes, reportLaunch sets
      // entry 0 and clears entry 1, so player 1 may hit and player 0 may not hit twice.
      c.mayHitFlag = &mayHit_[opponentSideOf(i)];
      c.ballClaimedValue = &ballClaimed_[sideOf(i)];
    }
  }
  return 0;
}

void PlayMode::parkBalls() {
  for (int i = 0; i < ballCount_; ++i) {
    // Puts the ball 100 m below the court with no motion, out of sight and out of reach until the
    // next launch places it.
    balls_[i]->place({0, -100, 0}, {0, 0, 0}, 0, 0);
    effects_->setTrailEnabled(i, false);
  }
}

void PlayMode::takeSnapshot() {
  // The one place where ball and player positions are copied for the contexts. Body positions are
  // in metres and the snapshot in centimetres, hence the factor of 100.
  if (BallBody* b = ball(matchBall_)) {
    const Vec3d p = b->position();
    ballPosition_[0] = static_cast<float>(p.x * 100);
    ballPosition_[1] = static_cast<float>(p.y * 100);
    ballPosition_[2] = static_cast<float>(p.z * 100);
  }
  for (int i = 0; i < playerCount_; ++i) {
    // Without a model the previous position stays in the snapshot.
    if (players_[i]->body.model == nullptr) continue;
    const Vec3 p = players_[i]->body.model->position();
    playerPositions_[i][0] = p.x, playerPositions_[i][1] = p.y, playerPositions_[i][2] = p.z;
  }
  // Carries a change of match ball to the players; setMatchBall alone does not.
  for (int i = 0; i < playerCount_; ++i) contexts_[i].matchBall = ball(matchBall_);
}

int PlayMode::start(int resetPoint) {
  if (ballCount_ < 1 || playerCount_ < 1) return -1;
  skipPending_ = 0;
  skipPlayer_ = -1;
  skipTime_ = 0;
  // With resetPoint zero a point that is already over keeps its flag and timer.
  if (resetPoint) {
    pointOver_ = 0;
    pointOverTime_ = 0;
    parkBalls();
  }
  pauseDisabled_ = 0;
  gameOverMenuShown_ = pauseMenuShown_ = continuePromptShown_ = 0;
  std::fill(std::begin(menuLatches_), std::end(menuLatches_), 0);
  matchBall_ = 0;
  matchBallTouched_ = 0;

  // Contexts come before startPlay so the mode's own start finds them wired. If either fails,
  // running_ is left as it was.
  if (prepareContexts() != 0) return -1;
  for (int i = 0; i < ballCount_; ++i) effects_->bindTrail(i, balls_[i]);
  if (startPlay() != 0) return -1;
  takeSnapshot();
  updateCamera(0, 1);

  const bool intro = shell_ != nullptr && shell_->buildSwitch(0);
  // The intro needs three things: it was asked for, the shell's switch allows it, and its first
  // spline starts. Otherwise the match opens on the TV camera.
  if (introRunning_ && intro && startSplineCamera(1, 0) == 0) {
    playIntro(&introLength_);
  } else {
    introRunning_ = 0;
    startTvCamera(1, 1, 1);
    setAllTargets(1);
    updateCamera(0, 1);
  }
  // Either side may strike first; the first stroke then sets the alternation.
  mayHit_[0] = mayHit_[1] = 1;
  running_ = 1;
  return 0;
}

int PlayMode::stop(int code) {
  if (physics_ != nullptr) physics_->running = 0;
  if (replay_ != nullptr && (replay_->state() == ReplayBuffer::kRecording || isReplayPlaying())) replay_->stop();
  // A refusal leaves running_ set, although physics and replay have been halted by then.
  if (stopPlay() != 0) return -1;
  running_ = 0;
  stopCode_ = code;
  return 0;
}

// --- queries and setters -------------------------------------------------------------

bool PlayMode::isReplayPlaying() const {
  // Seeking counts as playing here, so contacts are also ignored while a replay winds forward. The
  // test in update looks for kPlaying alone.
  return replay_ != nullptr &&
         (replay_->state() == ReplayBuffer::kSeeking || replay_->state() == ReplayBuffer::kPlaying);
}

bool PlayMode::isRecording() const { return replay_ != nullptr && replay_->state() == ReplayBuffer::kRecording; }

int PlayMode::sideOf(int player) const {
  // The negative case is explicit because -1 / 2 is 0 in C++, which would put nobody on side 0.
  if (doubles_) return player < 0 ? -1 : player / 2;
  return player;
}

int PlayMode::opponentSideOf(int player) const {
  if (doubles_) return player == 0 || player == 1 ? 1 : 0;
  return player == 0 ? 1 : 0;
}

bool PlayMode::playerInPositiveHalf(int i) const { return i >= 0 && i < kMaxPlayers && playerPositions_[i][0] >= 0; }

void PlayMode::setMatchBall(int i) {
  if (i < 0 || i >= ballCount_) return;
  matchBall_ = i;
  matchBallTouched_ = 0;
}

void PlayMode::setRallyLive(int v) {
  rallyLive_ = v;
  // The stroke count restarts whichever value is passed, so switching the rally off clears it too.
  shotCount_ = 0;
  lastShotKind_ = 0;
}

void PlayMode::setServeStruck(int v) {
  serveStruck_ = v;
  // A new serve state drops both sides' claims on the ball.
  ballClaimed_[0] = ballClaimed_[1] = 0;
}

void PlayMode::setControlsEnabled(int i, int v) {
  if (i >= 0 && i < kMaxPlayers) controlsEnabled_[i] = v;
}

void PlayMode::setAllControlsEnabled(int v) { std::fill(std::begin(controlsEnabled_), std::end(controlsEnabled_), v); }

void PlayMode::endPoint(float length, int skippable) {
  pointOver_ = 1;
  // Zero is also the signal for update to call onPointOver on its next pass. From here on the rule
  // hooks in onContact and the report of launches are silent.
  pointOverTime_ = 0;
  // A shorter length is raised, so the pause lasts at least as long as the wait before a skip is
  // accepted.
  pointOverLength_ = std::max(length, kSkipMinimum);
  pointOverSkippable_ = skippable;
}

void PlayMode::showGameOverMenu(bool show) {
  if (!show) {
    gameOverMenuShown_ = 0;
    return;
  }
  if (IGMenuInterface* m = menu()) m->showGameOverMenu();
  if (shell_ != nullptr) shell_->setPortMode(0);
  onGameOverMenu();
  // Keys held while the menu opens count as already sent and must be let go before they act on it.
  std::fill(std::begin(menuLatches_), std::end(menuLatches_), 1);
  gameOverMenuShown_ = 1;
}

// --- ports, prompts and the skip request ------------------------------------------------

bool PlayMode::portBound(int port) const { return port >= 0 && shell_ != nullptr && shell_->isPortBound(port); }

bool PlayMode::portConnected(int port) const { return port >= 0 && shell_ != nullptr && shell_->isPortConnected(port); }

int PlayMode::firstMissingPort() const {
  // Computer players and the neutral controls report no port: they are never missing.
  for (int i = 0; i < playerCount_; ++i) {
    const int port = controls_[i]->port();
    // Zero is a real port, so the test is for negative numbers.
    if (port >= 0 && !portConnected(port)) return port;
  }
  return -1;
}

bool PlayMode::acceptSkipRequest() {
  // One request at a time: while a press is pending no second one is taken, which keeps a held
  // button from skipping several scenes in a row.
  if (skipPending_) return false;
  for (int i = 0; i < playerCount_; ++i) {
    const PlayerControls* c = controls_[i];
    const int port = c->port();
    if (!portBound(port) || !portConnected(port)) continue;
    // Either shot button or spin counts as the press. The first player in order wins if several
    // press together.
    if (c->normalShot() == 0 && c->lobShot() == 0 && c->spin() == 0) continue;
    skipPending_ = 1;
    skipPlayer_ = i;
    skipTime_ = 0;
    return true;
  }
  return false;
}

void PlayMode::releaseSkipRequest(float dt) {
  if (!skipPending_) return;
  if (skipPlayer_ < 0 || skipPlayer_ >= playerCount_) {
    skipPending_ = 0;
    skipPlayer_ = -1;
    return;
  }
  // The skipping player's controls are cut off so that the press does not also become a stroke.
  // The buttons are still read directly below to see them released.
  controlsEnabled_[skipPlayer_] = 0;
  skipTime_ += dt;
  const PlayerControls* c = controls_[skipPlayer_];
  const bool released = c->normalShot() == 0 && c->lobShot() == 0 && c->spin() == 0;
  // A quick tap hands control back once 0.2 s have passed; a button held down does so after 1.5 s.
  if (skipTime_ > 1.5f || (skipTime_ > 0.2f && released)) {
    // Enables every player, not just the one who skipped.
    setAllControlsEnabled(1);
    skipPending_ = 0;
    skipPlayer_ = -1;
  }
}

void PlayMode::sendKey(int key, bool down) {
  // Works on edges: the menu hears a key once when it goes down, and a release arms it again.
  if (!down) {
    menuLatches_[key] = 0;
    return;
  }
  if (menuLatches_[key]) return;
  menuLatches_[key] = 1;
  lastMenuKey_ = key;
  if (IGMenuInterface* m = menu()) m->menuInput(key);
}

void PlayMode::readMenuKeys() {
  menuPresser_ = -1;
  bool down[4] = {false, false, false, false};
  bool anyHuman = false;
  for (int i = 0; i < playerCount_; ++i) anyHuman = anyHuman || portConnected(controls_[i]->port());
  // A match of computers alone is answered from the connected ports: no
  // player's controls could ever close its menus.
  const int readers = anyHuman ? playerCount_ : kMaxPlayers;
  for (int i = 0; i < readers; ++i) {
    const PlayerControls* c = nullptr;
    // In the last branch shell_ is known to be set, because portConnected is false without it.
    if (anyHuman)
      c = portConnected(controls_[i]->port()) ? controls_[i] : nullptr;
    else if (portConnected(i))
      c = shell_->portControls(i);
    if (c == nullptr) continue;
    // Keys 0 and 1 come from the sign of moveY. Keys 2 and 3 have two sources each: the sign of
    // special, or the normal and lob shots.
    if (c->moveY() > 0) down[0] = true;
    if (c->moveY() < 0) down[1] = true;
    if (c->special() > 0) down[2] = true;
    if (c->special() < 0) down[3] = true;
    const bool confirm = c->normalShot() != 0, back = c->lobShot() != 0;
    if (confirm) down[2] = true;
    if (back) down[3] = true;
    if (confirm || back) {
      // A watcher answering stands for no player.
      menuPresser_ = anyHuman ? i : -1;
      // Whoever answers first decides, and later readers are not looked at.
      break;
    }
  }
  // Keys that are up are passed on too, since that is what clears their latches.
  for (int k = 0; k < 4; ++k) sendKey(k, down[k]);
}

void PlayMode::pauseEverything(bool paused) {
  if (AudioFacade* audio = listener_->audio()) audio->setPaused(paused);
  if (stadium_ != nullptr) stadium_->setPaused(paused);
}

// --- the step ------------------------------------------------------------------------------

int PlayMode::update(float dt) {
  // 1. intro
  if (introRunning_) {
    // While the intro runs nothing below is reached: no menus, physics or players.
    updateCamera(dt, 0);
    if (cameraTime_ >= kSkipMinimum && acceptSkipRequest()) {
      introRunning_ = 0;
      onIntroDone();
    } else if (!splineRunning_ && nextSpline() != 0) {
      introRunning_ = 0;
      onIntroDone();
    }
    return 0;
  }

  // 2. continue prompt
  if (!connectionCheckOff_) {
    IGMenuInterface* m = menu();
    const int missing = firstMissingPort();
    if (continuePromptShown_) {
      // Still missing, or another pad has gone: the prompt is shown again with the current port,
      // and the match stays held.
      if (missing >= 0) {
        missingPort_ = missing;
        if (m) m->showContinuePrompt(missing);
        return 0;
      }
      // A pad coming back is not enough; a connected player has to press special in its positive
      // direction before play goes on.
      bool confirmed = false;
      for (int i = 0; i < playerCount_ && !confirmed; ++i)
        confirmed = portConnected(controls_[i]->port()) && controls_[i]->special() > 0;
      if (confirmed) {
        // The confirming press is still down in the next step. Latching both special keys keeps it
        // from opening the pause menu there.
        menuLatches_[2] = menuLatches_[3] = 1;
        if (m) m->hideContinuePrompt();
        continuePromptShown_ = 0;
      } else if (m) {
        m->showContinuePrompt(-1);
      }
      return 0;
    }
    if (missing >= 0) {
      missingPort_ = missing;
      if (m) m->showContinuePrompt(missing);
      continuePromptShown_ = 1;
      return 0;
    }
  }

  // 3. pause menu
  if (!pauseDisabled_) {
    if (pauseMenuShown_) {
      if (firstMissingPort() >= 0) return 0;
      readMenuKeys();
      // 0 and -1 stand for no answer yet, 2 stops the match and other values resume it.
      const int answer = menu() != nullptr ? menu()->pauseResult() : 0;
      int result = 0;
      if (answer == 2) {
        stop(0);
        result = -1;
      } else if (answer != 0 && answer != -1) {
        result = 1;
      }
      if (result != 0) {
        onPauseResult(result < 0);
        if (shell_ != nullptr) shell_->setPortMode(1);
        pauseEverything(false);
        pauseMenuShown_ = 0;
        // The button that closed the menu is treated like a skip press, so the player stays on
        // neutral controls until it is released and does not swing.
        if (result > 0 && menuPresser_ >= 0 && !skipPending_) {
          skipPending_ = 1;
          skipPlayer_ = menuPresser_;
          skipTime_ = 0;
        }
      }
      return 0;
    }
    int opener = -1, value = 0;
    bool anySpecial = false;
    for (int i = 0; i < playerCount_; ++i) {
      const int s = controls_[i]->special();
      // Looks at all players, connected or not, so the latches open again when everyone has let
      // go.
      if (s != 0) anySpecial = true;
      if (opener < 0 && s != 0 && portConnected(controls_[i]->port())) opener = i, value = s;
    }
    if (!anySpecial) menuLatches_[2] = menuLatches_[3] = 0;
    // Both latches must be open, so a press left over from a menu or prompt cannot open this one.
    if (opener >= 0 && !menuLatches_[2] && !menuLatches_[3]) {
      std::fill(std::begin(menuLatches_), std::end(menuLatches_), 1);
      pauseMenuShown_ = 1;
      onPauseMenu();
      if (shell_ != nullptr) shell_->setPortMode(0);
      if (AudioFacade* audio = listener_->audio()) audio->setPaused(true);
      // The sign of the press tells the menu which direction opened it. The step still runs to its
      // end; the match is held from the next one.
      if (IGMenuInterface* m = menu()) m->showPauseMenu(value < 0 ? 1 : 0);
      if (stadium_ != nullptr) stadium_->setPaused(true);
    }
  }

  // 4. game-over menu (the closing scene goes on behind it)
  if (gameOverMenuShown_ && firstMissingPort() < 0) {
    // There is no return here, unlike in the pause menu, so physics, players and camera keep
    // running.
    readMenuKeys();
    const int answer = menu() != nullptr ? menu()->gameOverResult() : 0;
    int result = 0;
    if (answer == 2)
      result = -1;
    else if (answer != 0 && answer != -1)
      result = 1;
    if (result != 0) {
      onGameOverResult(result > 0);
      if (shell_ != nullptr) shell_->setPortMode(1);
      gameOverMenuShown_ = 0;
    }
  }

  // 5.
  if (!running_) return 0;

  // 6. replay
  const bool playing = replay_ != nullptr && replay_->state() == ReplayBuffer::kPlaying;
  if (replay_ != nullptr && replay_->state() == ReplayBuffer::kRecording) replay_->step(dt);
  // Slow motion: with a slowdown of 4 and dt 0.02 each pass covers 0.005, and the countdown below
  // advances the replay once in four passes.
  if (playing) dt /= static_cast<float>(replaySlowdown_);

  // 7. physics, snapshot, effects, camera
  releaseSkipRequest(dt);
  // Physics goes first and the snapshot straight after, so effects, camera and players work from
  // the new ball position.
  if (physics_ != nullptr) physics_->step(dt);
  takeSnapshot();
  feedCourtEffects(dt);
  updateCamera(dt, 0);

  // 8. players
  bool replayFinished = false;
  if (playing) {
    for (int i = 0; i < playerCount_; ++i) players_[i]->replayPreStep(dt);
    if (--replayCountdown_ <= 0) {
      replay_->step(dt);
      replayCountdown_ = replaySlowdown_;
    }
    // An idle state means the replay ran out during this step. The end is noted here and handled
    // last, after the mode's own step.
    if (replay_->state() == ReplayBuffer::kIdle) replayFinished = true;
    for (int i = 0; i < playerCount_; ++i) players_[i]->replayUpdate(dt, contexts_[i]);
    if (acceptSkipRequest()) replayFinished = true;
  } else {
    for (int i = 0; i < playerCount_; ++i) {
      // Marks that what follows belongs to this player, under the same number startRecording gave
      // as listener. Slot 0 is the mode.
      if (replay_ != nullptr) replay_->writeListenerMarker(i + 1);
      // A player whose press is being taken as a skip plays on the neutral controls.
      const PlayerControls& c = controlsEnabled_[i] ? *controls_[i] : neutralControls_;
      players_[i]->update(dt, c, contexts_[i]);
    }
  }

  // 9. the mode's own step
  updateMode(dt);
  // Back to the mode before the launches, because the message recorded in launch has to come back
  // to onReplayMessage here.
  if (replay_ != nullptr) replay_->writeListenerMarker(0);

  // 10. launches
  if (!isReplayPlaying()) applyShotRequests();

  // 11. point over
  if (pointOver_) {
    if (pointOverTime_ == 0) onPointOver();
    pointOverTime_ += dt;
    // acceptSkipRequest stands last because it records the press as a side effect; it must not be
    // asked before a skip is allowed.
    const bool skipped = pointOverTime_ >= kSkipMinimum && pointOverSkippable_ && acceptSkipRequest();
    if (pointOverTime_ >= pointOverLength_ || skipped) {
      // Cleared before afterPoint, so that hook can start a new point or end another without its
      // flags being overwritten.
      pointOver_ = 0;
      if (physics_ != nullptr) physics_->running = 0;
      parkBalls();
      afterPoint();
    }
  }

  // 12. end of a replay
  if (replayFinished) {
    // Replay, physics and balls are put to rest before the hook, which may then set up the next
    // scene.
    replay_->stop();
    if (physics_ != nullptr) physics_->running = 0;
    parkBalls();
    onReplayFinished();
  }
  return 0;
}

void PlayMode::feedCourtEffects(float dt) {
  for (int i = 0; i < ballCount_; ++i) {
    const double speed = LengthVec3d(balls_[i]->flight.velocity);
    // Trails fade in with speed: 7 gives 0, 14.5 gives 0.5, and 22 or more gives 1.
    effects_->advanceTrail(i, static_cast<float>(std::clamp(speed - 7.0, 0.0, 15.0) / 15.0), dt);
    const Vec3d p = balls_[i]->position();
    const float at[3] = {static_cast<float>(p.x * 100), static_cast<float>(p.y * 100), static_cast<float>(p.z * 100)};
    effects_->trackBallMark(i, at);
  }
  effects_->advanceBallMarks(dt);
  for (int i = 0; i < playerCount_; ++i) effects_->dustPlayer(i, players_[i]->body.model);
  effects_->dustBall(ball(matchBall_));
  effects_->advanceDust(dt);
  for (int i = 0; i < playerCount_; ++i) effects_->footprintsPlayer(i, players_[i]->body.model);
  effects_->footprintsBall(ball(matchBall_));
  effects_->advanceFootprints(dt);
}

int PlayMode::render() {
  // Runs over every slot, including those with no ball added.
  for (int i = 0; i < kMaxBalls; ++i) effects_->renderTrail(i);
  effects_->renderFootprints();
  effects_->renderBallMarks();
  effects_->renderDust();
  effects_->renderSprites();
  return 0;
}

void PlayMode::orientBalls() {
  Frame* view = viewCamera_ != nullptr ? viewCamera_->handle().frame() : nullptr;
  if (view == nullptr) return;
  const Matrix* camera = GetFrameModelMatrix(view);
  static const Vec3 kUp{0, 1, 0};
  for (int i = 0; i < ballCount_; ++i) {
    Frame* f = balls_[i]->modelFrame;
    if (f == nullptr) continue;
    Matrix m = *GetFrameModelMatrix(f);
    // The position is kept aside because the replace below overwrites the whole frame matrix.
    const Vec3 at = m.pos;
    Matrix turned = *camera;
    // Just the camera's rotation is wanted, so the ball faces the viewer while staying where it
    // is.
    turned.pos = {0, 0, 0};
    TransformFrame(f, &turned, kCombineReplace);
    RotateFrame(f, &kUp, -90.0f, kCombinePreConcat);
    const Vec3 s{balls_[i]->scale, balls_[i]->scale, balls_[i]->scale};
    // The replace also removed the ball's scale, so it is put back on each call. The position goes
    // on last, after rotation and scale, and is affected by neither.
    ScaleFrame(f, &s, kCombinePreConcat);
    TranslateFrame(f, &at, kCombinePostConcat);
  }
}

// --- contacts -----------------------------------------------------------------------------

void PlayMode::onContact(PhysicsBody* body, int kind, void* data) {
  // Replayed flights touch the same things again; letting them through would score the point
  // twice.
  if (isReplayPlaying()) return;
  if (kind == kContactBoxStadium) {
    onBoxContact(data);
    return;
  }
  int index = -1;
  for (int i = 0; i < ballCount_; ++i)
    if (balls_[i] == body) index = i;
  // Contacts of bodies that are not registered balls end here.
  if (index < 0) return;
  const BallBody* b = balls_[index];
  const Vec3d p = b->position();
  const Vec3d& v = b->flight.velocity;
  // Position in centimetres, velocity unchanged from the body.
  const BallContactEvent event{
      {static_cast<float>(p.x * 100), static_cast<float>(p.y * 100), static_cast<float>(p.z * 100)}, {v.x, v.y, v.z}};
  const float speed = static_cast<float>(LengthVec3d(v));
  // Once the point is over the listener still hears contacts, for instance for sound, but they no
  // longer count.
  const bool rules = !pointOver_;
  // The ground is left out: a bounce does not mark the ball as touched, whereas an atomic, the
  // stadium or a box does.
  if (index == matchBall_ && (kind == kContactAtomic || kind == kContactStadium || kind == kContactBox))
    matchBallTouched_ = 1;

  switch (kind) {
    case kContactGround:
      listener_->onBallBounce(&event, speed);
      if (rules) onBallBounce(index);
      break;
    case kContactAtomic: {
      const auto* atomic = static_cast<const Atomic*>(data);
      const std::int32_t owner = atomic != nullptr ? AtomicOwner::kind(atomic) : kAtomicOwnerNone;
      void* who = atomic != nullptr ? AtomicOwner::owner(atomic) : nullptr;
      // Codes passed to onBallHitObject: 3 for a player, 2 for the net, 1 for other atomics.
      // Accessories apart from the net go to onBallHitProp with their own kind.
      if (owner == kAtomicOwnerPlayer) {
        listener_->onBallHitPlayerModel(&event, static_cast<const PlayerModel*>(who));
        if (rules) onBallHitObject(index, 3);
      } else if (owner == kAtomicOwnerAccessory && who != nullptr) {
        // The cast relies on the owner kind: an accessory's owner pointer is taken to be a
        // ModelHolder.
        const auto* holder = static_cast<const ModelHolder*>(who);
        if (holder->kind == kNetCollisionKind) {
          listener_->onBallHitNet(&event, &holder->model);
          if (rules) onBallHitObject(index, 2);
        } else {
          listener_->onBallHitObject(&event, speed, &holder->model);
          if (rules) onBallHitProp(index, holder->kind);
        }
      } else {
        listener_->onBallHitOther(&event, speed, atomic);
        if (rules) onBallHitObject(index, 1);
      }
      break;
    }
    case kContactStadium:
      listener_->onBallHitStadium(&event, speed, stadium_);
      if (rules) onBallHitStadium(index);
      break;
    case kContactBox: {
      // Stays -1 if the box was not added through addBody; the hook is still called.
      int box = -1;
      for (int i = 0; i < bodyCount_; ++i)
        if (bodies_[i] == data) box = i;
      if (rules) onBallHitBox(index, box);
      break;
    }
    default: break;
  }
}

// --- shots ---------------------------------------------------------------------------------

void PlayMode::applyShotRequests() {
  for (int i = 0; i < playerCount_; ++i) {
    ControllerContext& c = contexts_[i];
    // Flags are cleared after handling, so a request posted during the player's update is carried
    // out once, in the same step.
    if (c.shotPending) {
      launch(i, c, false);
      c.shotPending = 0;
    }
    if (c.tossPending) {
      launch(i, c, true);
      c.tossPending = 0;
    }
    if (c.valuePending) {
      onPlayerValue(i, c.value);
      c.valuePending = 0;
    }
  }
}

void PlayMode::launch(int player, const ControllerContext& c, bool toss) {
  BallBody* b = ball(matchBall_);
  if (b == nullptr) return;
  // Contexts speak centimetres and the ball metres.
  const Vec3d hit(c.hitPoint[0] / 100.0, c.hitPoint[1] / 100.0, c.hitPoint[2] / 100.0);
  const Vec3d aim(c.target[0] / 100.0, c.target[1] / 100.0, c.target[2] / 100.0);
  // Horizontal offsets from hit point to target. They give the launch solver its distance and,
  // through atan2(dx, dz), a heading measured from +z toward +x.
  const double dx = aim.x - hit.x, dz = aim.z - hit.z;
  const double elevation = c.elevation * std::numbers::pi / 180.0;
  double speed = 0;
  // When no speed reaches the target at this elevation a fixed one is used, so the ball still
  // leaves.
  if (!SolveLaunchSpeed(hit.y - aim.y, std::sqrt(dx * dx + dz * dz), elevation, &speed)) speed = 7.0;
  Vec3d v;
  VelocityFromAngles(&v, elevation, std::atan2(dx, dz), speed);
  v.scale(1.9);
  const double length = LengthVec3d(v);
  // The cap comes after the scaling and spares tosses: a solved speed of 50 becomes 95 and is cut
  // to 90 with its direction kept.
  if (!toss && length >= 90) v.scale(90 / length);
  const double spin = toss ? 0 : c.spinA, curve = toss ? 0 : c.spinB, advance = c.spinC;

  // The replay relaunches from where the live ball left: the hit point.
  std::uint8_t message[kLaunchLength];
  // Bytes 0 and 1 hold type and length, which onReplayMessage checks. Player and metric hit point
  // follow, then six doubles from 18 and the centimetre point from 66, ending at 78.
  message[0] = ReplayBuffer::kLaunch;
  message[1] = kLaunchLength;
  Put<std::int32_t>(message + 2, player);
  for (int k = 0; k < 3; ++k) Put<float>(message + 6 + 4 * k, static_cast<float>((&hit.x)[k]));
  Put<double>(message + 18, v.x);
  Put<double>(message + 26, v.y);
  Put<double>(message + 34, v.z);
  Put<double>(message + 42, spin);
  Put<double>(message + 50, curve);
  Put<double>(message + 58, advance);
  for (int k = 0; k < 3; ++k) Put<float>(message + 66 + 4 * k, c.hitPoint[k]);
  if (replay_ != nullptr) replay_->record(message);
  // The live ball starts from the message as well, so it gets the same float rounding of the
  // position as the replay will.
  relaunch(message);

  for (int k = 0; k < 3; ++k) {
    lastShotOrigin_[k] = c.hitPoint[k];
    shotTarget_[k] = c.target[k];
  }
  // Set before reportLaunch, which passes this velocity to the dust.
  shotVelocity_[0] = static_cast<float>(v.x), shotVelocity_[1] = static_cast<float>(v.y);
  shotVelocity_[2] = static_cast<float>(v.z);
  if (!toss) {
    // Tosses are not strokes and leave count and kind alone.
    ++shotCount_;
    // The stroke being played tells a smash or a serve.
    lastShotKind_ = players_[player]->currentAnimation();
  }
  reportLaunch(matchBall_, player, !toss, c.kind, spin, curve);
}

void PlayMode::relaunch(const std::uint8_t* message) {
  BallBody* b = ball(matchBall_);
  if (b == nullptr) return;
  const Vec3 from{Get<float>(message + 66) * 0.01f, Get<float>(message + 70) * 0.01f, Get<float>(message + 74) * 0.01f};
  const Vec3d v(Get<double>(message + 18), Get<double>(message + 26), Get<double>(message + 34));
  const double spin = Get<double>(message + 42), curve = Get<double>(message + 50), advance = Get<double>(message + 58);
  // A launch with advance time goes through launch, which is given that time; otherwise the ball
  // is simply placed at the point.
  if (advance > 0.001)
    b->launch(from, v, spin, curve, advance);
  else
    b->place(from, v, spin, curve);
  if (physics_ != nullptr) physics_->running = 1;
  // Brings ballPosition_ to the hit point at once, since reportLaunch hands it to the listener in
  // the same call.
  takeSnapshot();
}

void PlayMode::reportLaunch(int ballIndex, int player, bool hit, int kind, double spin, double curve) {
  if (pointOver_) return;
  shotMade_ = 1;
  // A fresh flight has touched nothing yet.
  matchBallTouched_ = 0;
  effects_->resetTrail(ballIndex);
  effects_->setTrailEnabled(ballIndex, true);
  const int side = sideOf(player);
  // The claim ends with the launch, for a toss as for a stroke. The check guards the two-entry
  // array when sideOf gives another value.
  if (side == 0 || side == 1) ballClaimed_[side] = 0;
  // A toss stops here: it neither changes whose turn it is nor reaches the listener.
  if (!hit) return;
  PlayerModelInterface* model = players_[player]->body.model;
  listener_->onShot(ballPosition_, model != nullptr ? model->sceneModel() : nullptr, kind, spin, curve);
  if (side == 0 || side == 1) mayHit_[side] = 1;
  mayHit_[opponentSideOf(player)] = 0;
  onBallHitByPlayer(ballIndex, player);
  const double direction[3] = {shotVelocity_[0], shotVelocity_[1], shotVelocity_[2]};
  effects_->dustPuff(ballPosition_, direction);
}

// --- replay ---------------------------------------------------------------------------------

void PlayMode::onReplayMessage(const std::uint8_t* message) {
  if (message == nullptr || message[0] != ReplayBuffer::kLaunch || message[1] != kLaunchLength) return;
  // Moves the ball without reporting, so no stroke is counted and no shot event is sent during a
  // replay.
  relaunch(message);
}

int PlayMode::startRecording() {
  if (replay_ == nullptr) return -1;
  replay_->setListener(0, this);
  // Slots follow the markers written in update: 0 for the mode, i + 1 for player i.
  for (int i = 0; i < playerCount_ && i + 1 < ReplayBuffer::kListeners; ++i) replay_->setListener(i + 1, players_[i]);
  return replay_->startRecording() == 0 ? 0 : -1;
}

int PlayMode::startReplay(int slowdown) {
  if (replay_ == nullptr) return 0;
  // The countdown runs from N: below 1 it would never reach a step.
  if (slowdown < 1) return -1;
  // The countdown starts full, so the first recorded step follows after slowdown passes.
  replaySlowdown_ = replayCountdown_ = slowdown;
  if (!replay_->hasData() || replay_->beginSeek(kSeekSteps, &replayStartStep_, &replayShooter_) != 0) return -1;
  if (physics_ != nullptr) physics_->running = 0;
  parkBalls();
  const float dt = shell_ != nullptr ? shell_->frameStep() : 0.02f;
  // Winds forward at full step without drawing, in the order update uses: physics, pre-step,
  // replay, players. Ball and players thus reach the state they had where playback begins.
  while (replay_->state() == ReplayBuffer::kSeeking) {
    if (physics_ != nullptr) physics_->step(dt);
    for (int i = 0; i < playerCount_; ++i) players_[i]->replayPreStep(dt);
    if (replay_->step(dt) != 0) return -1;
    for (int i = 0; i < playerCount_; ++i) players_[i]->replayUpdate(dt, contexts_[i]);
  }
  if (replay_->beginPlayback(kPlaybackSteps) != 0) return -1;
  onReplayStart();
  return 0;
}
