/*
 * Runs a match from the first serve to the closing scene. Ball events go into the rules, which
 * answer through the host calls here; endRally then sets a delay, and onPointOver and afterPoint
 * move on by afterPointPhase_ to a celebration, a replay, the next point or the closing scene.
 * lastEvent_ and eventPlayer_ carry the rules' verdict through those phases, and pointDecided_
 * tells a finished point from a serve that is played again. The order is setup, then setPlayers2
 * or setPlayers4, then startPlay, which refuses to run without registered players.
 */
#include "game/sim/match_mode.h"

#include <cmath>
#include <cstdio>

#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "engine/world/world.h"
#include "game/scene/player/player_model.h"
#include "game/scene/shadow/blob_shadows.h"
#include "game/scene/shadow/projected_shadows.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/match_setup.h"
#include "game/sim/physics/physics_world.h"
#include "game/sim/play_effects.h"
#include "game/sim/play_shell.h"
#include "game/sim/player/tennis_player.h"
#include "sound/audio_facade.h"

namespace {

// A missing set-up or a slot out of range counts as not a computer, so isHumanWin and celebrate
// then treat the player as human.
bool IsComputer(const MatchSetup* setup, int player) {
  return setup != nullptr && player >= 0 && player < MatchSetup::kSlots && setup->type[player] == 1;
}

}  // namespace

// The position is read only with standard and without random, so the closing scene can pass a
// dummy one. Every -1 leaves the fallback to the caller: an orbit camera in celebrate and
// setupReplay, the current view in showMatchEnd.
int ChooseCameraPoint(const CameraPoint* points, int count, const float* position, bool standard, bool random) {
  if (points == nullptr || count <= 0) return -1;
  if (!standard) {
    // At least one extra point is needed, or the remainder below would divide by zero.
    if (count <= Stadium::kDefaultCameraPoints) return -1;
    const std::uint32_t r = NextRandom();
    // With six default points, nine in all and a draw of 7, 7 % 3 is 1 and the result is point 7.
    return Stadium::kDefaultCameraPoints + static_cast<int>(r % std::uint32_t(count - Stadium::kDefaultCameraPoints));
  }
  // The branches below pick indices 0 to 5, so a shorter list is refused before any is read.
  if (count < Stadium::kDefaultCameraPoints) return -1;
  if (random) return static_cast<int>(NextRandom() % 6);
  constexpr float kEpsilon = 1.1920929e-7f;
  int first;
  // A position on the net line belongs to neither side and gives -1 rather than an arbitrary side.
  if (position[0] > kEpsilon)
    first = 0;
  else if (position[0] < -kEpsilon)
    first = 3;
  else
    return -1;
  int best = -1;
  // Squared distances are never negative, so starting at -1 lets the first point be taken even at
  // distance 0.
  float farthest = -1;
  for (int i = first; i < first + 3; ++i) {
    const float dx = points[i].x - position[0], dy = points[i].y - position[1], dz = points[i].z - position[2];
    const float d = dx * dx + dy * dy + dz * dz;
    if (d > farthest) {
      farthest = d;
      best = i;
    }
  }
  return best;
}

// Exactly 10 shots are not enough by themselves: with 10 shots and another stroke kind, a draw of
// 16 (low bits 000) gives a replay and a draw of 9 (001) does not.
bool WantsReplay(int shotCount, int lastShotKind, std::uint32_t draw) {
  return lastShotKind == 22 || lastShotKind == 23 || shotCount > 10 || (draw & 7) == 0;
}

MatchMode::MatchMode() : rules_(*this, *this) {}

MatchMode::~MatchMode() {
  // The pointer is cleared only while it still names this match, so destroying an old match cannot
  // unhook a newer one.
  if (currentMatchScore == this) currentMatchScore = nullptr;
}

// --- loading and set-up ------------------------------------------------------------------------

bool MatchMode::isFinal() const {
  return setup_ != nullptr && (setup_->matchKind == 1 || setup_->matchKind == 2) && setup_->final != 0;
}

int MatchMode::loadModels(DataPathSource& source, MatchSetup* setup) {
  PlayMode::load();
  if (LoadAccessoryModel(ballModel_, source, "ball", true) < 0) return -1;
  // This repeats isFinal's test on the argument, because setup_ is not assigned until setup runs.
  if (setup != nullptr && (setup->matchKind == 1 || setup->matchKind == 2) && setup->final != 0) {
    // For kind 1, stadium 23 gives base 3 and "trophy04"; stadium 18 gives -2, which the
    // correction below turns into 4 and so "trophy05".
    const int base = setup->matchKind == 1 ? setup->stadium - 20 : setup->stadium;
    // Below stadium 20 the plain remainder would be negative.
    const int index = ((base % 6) + 6) % 6;
    char name[16];
    std::snprintf(name, sizeof name, "trophy%02d", index + 1);
    if (LoadAccessoryModel(trophy_, source, name, true) < 0) return -1;
  }
  return 0;
}

int MatchMode::unload() {
  // The trophy is loaded only for a final, so its holder may well be empty here. Each model leaves
  // the world before it is destroyed.
  if (trophy_.model.isValid()) {
    trophy_.model.removeFromWorld();
    trophy_.model.destroy();
  }
  if (ballModel_.model.isValid()) {
    ballModel_.model.removeFromWorld();
    ballModel_.model.destroy();
  }
  return 0;
}

int MatchMode::setup(MatchSetup* setup, Stadium* stadium, ViewCamera* viewCamera, TvCamera* tvCamera,
                     PhysicsWorld* physics, PlayShell* shell, PlayEffects* effects, ReplayBuffer* replay) {
  if (setup == nullptr || stadium == nullptr) return -1;
  PlayMode::init(setup->rules, stadium, viewCamera, tvCamera, physics, shell, effects, replay);
  lastEvent_ = 0;
  eventPlayer_ = 0;
  setup_ = setup;
  if (ball_.setup(stadium->world(), ballModel_.model.group(), stadium->collisionWorld()) != 0) return -1;
  // The fourth argument hands the ball's present speedKept back, so only the first three
  // coefficients change.
  ball_.setBounceCoefficients(0.07, 0.1, 0.05, ball_.flight.speedKept);
  ball_.place({0, 0, 0}, {0, 0, 0}, 0, 0);
  if (physics != nullptr) {
    bool held = false;
    // The ball may already be in this physics world from an earlier setup; looking for it first
    // keeps it from being added twice.
    for (int i = 0; i < physics->bodyCount(); ++i) held = held || physics->body(i) == &ball_;
    if (!held && physics->addBody(&ball_) != 0) return -1;
  }
  if (ballModel_.model.isValid() && stadium->world() != nullptr) ballModel_.model.addToWorld(stadium->world());
  // A blob caster needs both a shadow system and a loaded ball model; lacking either, the effects
  // draw the shadow from the ball body.
  if (blobShadows_ != nullptr && ballModel_.model.isValid())
    blobShadows_->addCaster(ballModel_.model.group(), nullptr, 1.5f);
  else
    effects_->addBlobShadow(&ball_, 1.5f);
  if (trophy_.model.isValid()) {
    if (stadium->world() != nullptr) trophy_.model.addToWorld(stadium->world());
    // The trophy stays in the world for the whole match but unrendered; celebrate sets the flag
    // and hideTrophy clears it again.
    trophy_.model.clearAtomicFlags(kAtomicRender);
  }
  addBall(&ball_);
  rules_.setup();
  // This opens registration again, so the players have to be set after every setup.
  playersRegistered_ = 0;
  return 0;
}

// Player 0 is side 0 and player 1 is side 1. The flag that startPlay checks is set only once both
// have been added.
int MatchMode::setPlayers2(TennisPlayer* p0, PlayerControls* c0, TennisPlayer* p1, PlayerControls* c1) {
  if (playersRegistered_) return -1;
  if (addPlayer(p0, c0) != 0 || addPlayer(p1, c1) != 0) return -1;
  rules_.setPlayerCount(2);
  playersRegistered_ = 1;
  return 0;
}

// Players 0 and 1 form side 0, players 2 and 3 side 1; firstOfSide, showSide and isHumanWin all
// count on this order.
int MatchMode::setPlayers4(TennisPlayer* const players[4], PlayerControls* const controls[4]) {
  if (playersRegistered_) return -1;
  for (int i = 0; i < 4; ++i)
    if (addPlayer(players[i], controls[i]) != 0) return -1;
  rules_.setPlayerCount(4);
  playersRegistered_ = 1;
  return 0;
}

void MatchMode::setRules(int sets, int games, int tieBreak, int advantage, int mixed) {
  rules_.setRules(sets, games, tieBreak, advantage, mixed);
}

// --- small helpers ------------------------------------------------------------------------------

void MatchMode::playMusic(int track, bool loop) {
  if (AudioFacade* audio = listener_->audio()) audio->playMusic(track, loop);
}

void MatchMode::stopMusic() {
  if (AudioFacade* audio = listener_->audio()) audio->stopMusic();
}

void MatchMode::showAll(bool shown) {
  for (int& s : playerShown_) s = shown ? 1 : 0;
}

void MatchMode::showSide(int side) {
  // Integer division maps slots 0 and 1 to side 0 and slots 2 and 3 to side 1, which holds for
  // doubles only; in singles the callers use showAll instead.
  for (int i = 0; i < kMaxPlayers; ++i) playerShown_[i] = i / 2 == side ? 1 : 0;
}

void MatchMode::filterShadows(int mask, int match) {
  if (playerShadows_ != nullptr)
    playerShadows_->setFilter(mask, match);
  else
    effects_->setShadowFilter(mask, match);
}

void MatchMode::resetShadows() {
  if (playerShadows_ != nullptr)
    playerShadows_->setBlurPasses(0);
  else
    effects_->setShadowBlurPasses(0);
  // The body or its scene model may be missing, and such a player is passed over.
  for (int i = 0; i < playerCount_; ++i) {
    PlayerModelInterface* m = players_[i]->body.model;
    if (PlayerModel* scene = m != nullptr ? m->sceneModel() : nullptr) scene->bindShadowBody();
  }
}

void MatchMode::hideTrophy() {
  if (trophy_.model.isValid()) trophy_.model.clearAtomicFlags(kAtomicRender);
}

void MatchMode::resetCourtObjects() {
  if (stadium_ == nullptr) return;
  CourtObjects& court = stadium_->courtObjects();
  court.resetForPoint();
  if (TennisPlayer* s = player(server_); s != nullptr && s->body.model != nullptr)
    court.setLookTarget(s->body.model->position());
  court.net().reset();
}

// The win counts as human unless exactly one side is all computer and that side won. In doubles
// one human makes the whole side human. With computers on both sides, or on neither, the answer is
// true whoever won.
bool MatchMode::isHumanWin(int player) const {
  auto computerSide = [this](int side) {
    const int first = doubles_ ? 2 * side : side;
    const int n = doubles_ ? 2 : 1;
    for (int i = first; i < first + n; ++i)
      if (!IsComputer(setup_, i)) return false;
    return true;
  };
  const bool c0 = computerSide(0), c1 = computerSide(1);
  if (c0 == c1) return true;
  const int side = sideOf(player < 0 ? 0 : player);
  // If side 0 is the computer's, only side 1 gives true, and the other way round.
  return side != (c0 ? 0 : 1);
}

bool MatchMode::finalWonByHumans() const { return isFinal() && isHumanWin(eventPlayer_); }

bool MatchMode::anyPortPressed() const {
  if (shell_ == nullptr) return false;
  for (int port = 0; port < 4; ++port) {
    // Unbound or disconnected ports are skipped before their controls are read. Movement and curve
    // are not tested, so a stick being moved does not end a demo.
    if (!shell_->isPortBound(port) || !shell_->isPortConnected(port)) continue;
    const PlayerControls* c = shell_->portControls(port);
    if (c != nullptr && (c->special() != 0 || c->lobShot() != 0 || c->normalShot() != 0 || c->spin() != 0)) return true;
  }
  return false;
}

// --- the rules' host ----------------------------------------------------------------------------

double MatchMode::launchSpeed() const {
  // The length of the shot's velocity vector: components 3, 4 and 0 give 5. Each is widened to
  // double before it is multiplied.
  return std::sqrt(double(shotVelocity_[0]) * shotVelocity_[0] + double(shotVelocity_[1]) * shotVelocity_[1] +
                   double(shotVelocity_[2]) * shotVelocity_[2]);
}

void MatchMode::clearBallMarks() { effects_->resetBallMarks(); }

void MatchMode::ballPosition(double out[3]) const {
  for (int k = 0; k < 3; ++k) out[k] = ballPosition_[k];
}

double MatchMode::playerX(int i) const { return i >= 0 && i < kMaxPlayers ? playerPositions_[i][0] : 0; }

int MatchMode::bodySide(int i) const { return player(i) != nullptr ? player(i)->body.side : 0; }

int MatchMode::bodyHalf(int i) const { return player(i) != nullptr ? player(i)->body.half : 0; }

int MatchMode::playerSex(int i) const {
  // Without a player or attributes the answer is 1, so the rules get a value in every case.
  const TennisPlayer* p = player(i);
  return p != nullptr && p->body.attributes != nullptr ? p->body.attributes->sex : 1;
}

// The ball number is dropped in these four calls, since setup adds a single ball.
void MatchMode::onBallBounce(int) { rules_.onBallBounce(); }
void MatchMode::onBallHitObject(int, int kind) { rules_.onBallHitObject(kind); }
void MatchMode::onBallHitStadium(int) { rules_.onBallHitStadium(); }
void MatchMode::onBallHitByPlayer(int, int player) { rules_.onBallHitByPlayer(player); }

// --- start of the match and of every point --------------------------------------------------------

int MatchMode::startPlay() {
  if (!playersRegistered_) return -1;
  lastEvent_ = 0;
  rules_.startMatch();
  rules_.beginPoint();
  serveCallStarted_ = rallyCallStarted_ = 0;
  selectModelDetail(0);
  startRecording();
  PlayMode::setRallyLive(0);
  setShotMade(0);
  PlayMode::setServeStruck(0);
  setServer(rules_.server());
  TennisPlayer* server = player(rules_.server());
  // These fixed arguments match what setupPoint works out for server end 0 and an even half
  // counter: server (1, 1), receiver (0, 0), partners in the other halves.
  if (server != nullptr) server->takeServePosition(contexts_[rules_.server()], 1, 1);
  if (doubles_ && player(rules_.serverPartner()) != nullptr)
    player(rules_.serverPartner())->takeServerPartnerPosition(contexts_[rules_.serverPartner()], 1, 0);
  if (player(rules_.receiver()) != nullptr)
    player(rules_.receiver())->takeReceivePosition(contexts_[rules_.receiver()], 0, 0);
  if (doubles_ && player(rules_.receiverPartner()) != nullptr)
    player(rules_.receiverPartner())->takeReceiverPartnerPosition(contexts_[rules_.receiverPartner()], 0, 1);
  for (int i = 0; i < playerCount_; ++i) players_[i]->body.mirror = 1;
  introRunning_ = 1;
  resetCourtObjects();
  listener_->onMatchStart();
  listener_->onListenerSide(1);
  effects_->bindDust(stadium_);
  effects_->bindFootprints(stadium_, listener_);
  effects_->hideSprites();
  showAll(true);
  setPauseDisabled(0);
  showGameOverMenu(false);
  // This must follow the general release of the pause above, which would otherwise undo it for a
  // demo.
  if (setup_ != nullptr && setup_->demo) setPauseDisabled(1);
  matchTime_ = 0;
  afterPointPhase_ = 0;
  pointDecided_ = 0;
  // From here the score can be read through the global pointer, until stopPlay or the destructor
  // takes it back.
  currentMatchScore = this;
  return 0;
}

int MatchMode::stopPlay() {
  listener_->onMatchEnd();
  stopMusic();
  if (currentMatchScore == this) currentMatchScore = nullptr;
  return 0;
}

void MatchMode::setupPoint() {
  PlayMode::setRallyLive(0);
  setShotMade(0);
  PlayMode::setServeStruck(0);
  setServer(rules_.server());
  rules_.beginPoint();
  // Both latches restart with the point, so update can announce the next serve and end its call
  // once more.
  serveCallStarted_ = rallyCallStarted_ = 0;
  startRecording();
  const int e = rules_.serverEnd();
  const int h = rules_.courtHalfCounter() & 1;
  // The half is flipped for the far end. With an even counter, end 0 gives half 0 and places the
  // server at (1, 1); end 1 gives half 1 and places the server at (0, 0), with the receiver
  // diagonally opposite at (1, 1).
  const int half = e == 0 ? h : 1 - h;
  auto place = [this](int i, void (TennisPlayer::*take)(const ControllerContext&, int, int), int side, int half) {
    // An empty slot is skipped, so a missing player does not stop the others from being placed.
    if (TennisPlayer* p = player(i)) (p->*take)(contexts_[i], side, half);
  };
  place(rules_.server(), &TennisPlayer::takeServePosition, e == 0, half == 0);
  if (doubles_) place(rules_.serverPartner(), &TennisPlayer::takeServerPartnerPosition, e == 0, half == 1);
  place(rules_.receiver(), &TennisPlayer::takeReceivePosition, e == 1, half == 1);
  if (doubles_) place(rules_.receiverPartner(), &TennisPlayer::takeReceiverPartnerPosition, e == 1, half == 0);
  for (int i = 0; i < playerCount_; ++i) players_[i]->body.mirror = e == 0 ? 1 : 0;
  listener_->onListenerSide(e == 0 ? 1 : 0);
  resetCourtObjects();
  effects_->resetBallMarks();
  effects_->bindDust(stadium_);
  effects_->bindFootprints(stadium_, listener_);
}

void MatchMode::playIntro(float* duration) {
  listener_->onIntroStart(stadium_);
  listener_->onCrowdReaction(stadium_, 0);
  playMusic(2, false);
  if (duration != nullptr) *duration = 12.0f;
}

void MatchMode::onIntroDone() {
  stopMusic();
  const int venue = setup_ != nullptr && setup_->stadium >= 0 ? setup_->stadium : 0;
  // Six tracks from 7 to 12 are shared among the stadiums: stadium 8 gives 8 % 6 = 2 and track 9.
  // Without a set-up, or with a negative stadium, it is track 7.
  playMusic(7 + venue % 6, true);
  startTvCamera(1, 1, 1);
  updateCamera(0, 1);
  listener_->onIntroEnd(stadium_);
  listener_->onCrowdQuiet(stadium_);
  effects_->crossFade(3.0f);
}

// --- every step ------------------------------------------------------------------------------------

int MatchMode::update(float dt) {
  PlayMode::update(dt);
  // While play is not running neither the match time nor the demo's limit advances.
  if (!running_) return 0;
  matchTime_ += dt;
  TennisPlayer* server = player(server_);
  if (server != nullptr && server->meter.running) listener_->onServePower(server->meter.value());
  CourtObjects* court = stadium_ != nullptr ? &stadium_->courtObjects() : nullptr;
  if (server != nullptr && contexts_[server_].serveStruck() && court != nullptr) {
    court->setLookTarget({0, 0, 0});
    court->setBallPosition({ballPosition_[0], ballPosition_[1], ballPosition_[2]});
  }
  for (int i = 0; i < playerCount_; ++i) listener_->onPositionEvent(i, playerPositions_[i]);
  // The latch limits this to once a point; without it the call would start again on every step of
  // the serve animation.
  if (server != nullptr && !serveStruck_ && !serveCallStarted_) {
    const int shot = server->currentAnimation();
    if (shot == 17 || shot == 18) {
      serveCallStarted_ = 1;
      listener_->onValue(server_);
      if (court != nullptr) court->startCall(doubles_ != 0, server->body.side == 0, server->body.half == 0);
    }
  }
  // The call ends on the first step of a live rally, also just once a point.
  if (rallyLive_ && !rallyCallStarted_) {
    rallyCallStarted_ = 1;
    if (court != nullptr) court->endCall();
  }
  // A demo ends after 80 seconds of running play or at the first button, whichever comes first.
  if (setup_ != nullptr && setup_->demo && (matchTime_ >= 80.0f || anyPortPressed())) stop(0);
  return 0;
}

void MatchMode::onPlayerValue(int, float value) {
  listener_->onServePower(value);
  listener_->onServePowerMark(value);
}

// --- end of a rally and what follows ------------------------------------------------------------------

void MatchMode::endRally(int decided) {
  // Only a recording is stopped, so a buffer in another state is left alone.
  if (replay_ != nullptr && replay_->state() == ReplayBuffer::kRecording) replay_->stop();
  PlayMode::setRallyLive(0);
  effects_->resetBallMarks();
  effects_->bindDust(stadium_);
  if (stadium_ != nullptr) stadium_->courtObjects().setJudgesReact(false);
  // The phase must be zero before the delay starts, because onPointOver counts up from it and
  // copies the rules' event only in phase 1.
  afterPointPhase_ = 0;
  pointDecided_ = decided;
  endPoint(decided ? 1.0f : 1.2f, 1);
  if (decided)
    for (int i = 0; i < playerCount_; ++i) players_[i]->haltRun();
}

void MatchMode::onPointOver() {
  ++afterPointPhase_;
  // The rules have decided by now: the event of the point is kept for the phases after it.
  if (afterPointPhase_ == 1 && rules_.lastEvent() != kEventNone) {
    lastEvent_ = rules_.lastEvent();
    eventPlayer_ = rules_.eventPlayer();
  }
}

void MatchMode::afterPoint() {
  hideTrophy();
  // An undecided rally skips the reactions and the replay and goes straight to a new serve.
  if (!pointDecided_) {
    nextPoint(true);
    return;
  }
  if (afterPointPhase_ == 1) {
    PlayMode::setRallyLive(0);
    setShotMade(0);
    PlayMode::setServeStruck(0);
    selectModelDetail(1);
    effects_->crossFade(3.0f);
    // The draw is made for every decided point, even when the event rules out a replay, so the
    // random sequence moves on alike in each case.
    const std::uint32_t draw = NextRandom();
    if (lastEvent_ == kEventPoint) {
      // Once a replay has started, phase 2 is never reached: onReplayFinished goes directly to the
      // next point. If it cannot start, the point is celebrated like any other.
      if (WantsReplay(shotCount_, lastShotKind_, draw) && setupReplay() == 0) return;
      endPoint(3.0f, 1);
    } else if (lastEvent_ == kEventMatch) {
      endPoint(finalWonByHumans() ? 12.0f : 4.0f, 1);
    } else {
      endPoint(3.0f, 1);
    }
    celebrate();
    return;
  }
  if (afterPointPhase_ == 2) {
    if (lastEvent_ == kEventMatch)
      showMatchEnd(true);
    else
      nextPoint(true);
    return;
  }
  // After the closing scene.
  const bool arcadeOrTournament = setup_ != nullptr && (setup_->matchKind == 1 || setup_->matchKind == 2);
  // Only a decided match gets this far, so lastEvent_ is still kEventMatch and nextPoint(true)
  // stops the play. The cases that stop are the ones for which showMatchEnd leaves out the menu;
  // the two lists must stay in step, or a match would hang without a menu or end beneath one. All
  // others repeat the closing scene.
  if (setup_ != nullptr && setup_->scaledSkills) {
    nextPoint(true);
  } else if (!arcadeOrTournament) {
    showMatchEnd(false);
  } else if (isHumanWin(eventPlayer_) || setup_->drawValue > 1) {
    nextPoint(true);
  } else {
    showMatchEnd(false);
  }
}

void MatchMode::celebrate() {
  const int eventSide = sideOf(eventPlayer_);
  // An ordinary point has reaction 4 for the winners and 0 for the losers; game, set and match
  // each raise both by one. At a change of ends both sides play 8.
  int winKind = 4, loseKind = 0;
  switch (lastEvent_) {
    case kEventGame: winKind = 5, loseKind = 1; break;
    case kEventSet: winKind = 6, loseKind = 2; break;
    case kEventMatch: winKind = 7, loseKind = 3; break;
    case kEventChangeEnds: winKind = loseKind = 8; break;
    default: break;
  }
  const bool trophyFinal = lastEvent_ == kEventMatch && isFinal();
  if (trophyFinal) winKind = 9;
  for (int side = 0; side < 2; ++side) {
    const int first = firstOfSide(side);
    if (player(first) == nullptr) continue;
    const int kind = side == eventSide ? winKind : loseKind;
    // The first player's reaction is started before the partner's, which is given the first
    // player's animation as it then stands.
    players_[first]->playReaction(contexts_[first], kind, 0, 0);
    if (doubles_ && player(first + 1) != nullptr)
      players_[first + 1]->playReaction(contexts_[first + 1], kind, 1, players_[first]->currentAnimation());
  }
  if (trophyFinal && trophy_.model.isValid() && player(firstOfSide(eventSide)) != nullptr) {
    // The winners lift the trophy: it takes the racket slot 10 of the side's first player.
    PlayerModelInterface* m = players_[firstOfSide(eventSide)]->body.model;
    if (PlayerModel* scene = m != nullptr ? m->sceneModel() : nullptr) scene->setRacketSlot(10, &trophy_);
    if (m != nullptr) m->selectRacket(10, 1);
    trophy_.model.setAtomicFlags(kAtomicRender);
  }
  listener_->onCrowdReaction(stadium_, 0);
  listener_->onReplay(0);
  resetShadows();
  // The orbit camera steps in when no stadium point fits, for instance for a player standing on
  // the net line.
  if (pointCameraAt(eventPlayer_, false) != 0) orbitCameraAt(eventPlayer_);
  if (doubles_) {
    showSide(eventSide);
    for (int i = 0; i < kMaxPlayers; ++i) effects_->setFootprintsDisabled(i, i / 2 != eventSide);
    filterShadows(2, 2 * eventSide);
  } else {
    showAll(true);
  }
  if (lastEvent_ == kEventMatch) {
    stopMusic();
    bool sameKind = true;
    if (setup_ != nullptr) {
      // Checking the first player of each side is enough to see whether both are of one kind; then
      // the winning track plays whoever won.
      const bool c0 = IsComputer(setup_, firstOfSide(0)), c1 = IsComputer(setup_, firstOfSide(1));
      sameKind = c0 == c1;
    }
    playMusic(isHumanWin(eventPlayer_) || sameKind ? 1 : 0, false);
  }
}

int MatchMode::chooseCameraPoint(const float* position, bool standard, bool random) const {
  if (stadium_ == nullptr || stadium_->cameraPointCount() <= 0) return -1;
  // The chooser indexes onward from the first point, so the stadium has to keep its camera points
  // in one contiguous array.
  return ChooseCameraPoint(stadium_->cameraPoint(0), stadium_->cameraPointCount(), position, standard, random);
}

int MatchMode::pointCameraAt(int player, bool random) {
  if (player < 0 || player >= playerCount_) player = 0;
  if (players_[player] == nullptr) return -1;
  const Vec3 at = players_[player]->body.position();
  const float position[3] = {at.x, at.y, at.z};
  // After a change of ends the extra points are used; every other event takes one of the standard
  // six.
  const int point = chooseCameraPoint(position, lastEvent_ != kEventChangeEnds, random);
  if (point < 0) return -1;
  if (startPointCamera(1, point, player, 0, 0) != 0) return -1;
  updateCamera(0, 1);
  return 0;
}

int MatchMode::orbitCameraAt(int player) {
  if (player < 0 || player >= playerCount_) player = 0;
  if (players_[player] == nullptr) return -1;
  // One draw a statement: their order decides the view.
  const std::uint32_t r1 = NextRandom();
  // The camera starts 0 to 179 degrees back from the player's facing offset; the distance below is
  // 100 to 299, so a second draw of 250 gives 150.
  const float angle = players_[player]->body.facingOffset - static_cast<float>(r1 % 180);
  const std::uint32_t r2 = NextRandom();
  if (startOrbitCamera(1, player, 100.0f + static_cast<float>(r2 % 200), 220, angle) != 0) return -1;
  const std::uint32_t r3 = NextRandom();
  // The remainder is centred on zero: -25 to 24 here and for the height, -10 to 9 for the angle,
  // so the camera may drift either way.
  setOrbitDistanceRate(static_cast<float>(r3 % 50) - 25);
  const std::uint32_t r4 = NextRandom();
  setOrbitHeightRate(static_cast<float>(r4 % 50) - 25);
  const std::uint32_t r5 = NextRandom();
  setOrbitAngleRate(static_cast<float>(r5 % 20) - 10);
  updateCamera(0, 1);
  return 0;
}

int MatchMode::setupReplay() {
  // Without a recorder nothing would play and the point would never go on.
  if (replay_ == nullptr) return -1;
  for (int i = 0; i < playerCount_; ++i)
    players_[i]->takeReceivePosition(contexts_[i], players_[i]->body.side, players_[i]->body.half);
  if (startReplay(2) != 0) return -1;
  resetShadows();
  if (pointCameraAt(replayShooter_, true) != 0) orbitCameraAt(replayShooter_);
  if (doubles_) {
    // An unknown shooter (-1) counts as player 0, as in the two camera calls above.
    const int side = sideOf(replayShooter_ < 0 ? 0 : replayShooter_);
    showSide(side);
    filterShadows(2, 2 * side);
  } else {
    showAll(true);
  }
  listener_->onReplay(1);
  return 0;
}

void MatchMode::onReplayFinished() { nextPoint(true); }

void MatchMode::nextPoint(bool endCheck) {
  // After the match ball play stops here instead of preparing another serve.
  if (endCheck && lastEvent_ == kEventMatch) {
    stop(0);
    return;
  }
  lastEvent_ = 0;
  selectModelDetail(0);
  setupPoint();
  // The snapshot follows setupPoint, so it is taken with the players already placed for the new
  // point.
  takeSnapshot();
  startTvCamera(1, 1, rules_.serverEnd() == 0);
  updateCamera(1.0f, 1);
  listener_->onCrowdQuiet(stadium_);
  listener_->onMatchResult();
  listener_->onListenerSide(1);
  resetShadows();
  filterShadows(0, 0);
  effects_->crossFade(3.0f);
  hideTrophy();
  showAll(true);
}

// menuCheck is true only for the first closing scene, which hides the players, blocks the pause
// and may open the menu. Repeats pass false and merely change the view and restart the delay.
void MatchMode::showMatchEnd(bool menuCheck) {
  if (menuCheck) {
    listener_->onCrowdQuiet(stadium_);
    listener_->onMatchResult();
    showAll(false);
    for (int i = 0; i < kMaxPlayers; ++i) effects_->setFootprintsDisabled(i, true);
    filterShadows(0, 1);
    setPauseDisabled(1);
    const bool arcadeOrTournament = setup_ != nullptr && (setup_->matchKind == 1 || setup_->matchKind == 2);
    // Reading drawValue without a null test is sound here, because arcadeOrTournament is true only
    // with a set-up.
    const bool noMenu = (setup_ != nullptr && setup_->scaledSkills) ||
                        (arcadeOrTournament && isHumanWin(eventPlayer_)) ||
                        (arcadeOrTournament && setup_->drawValue > 1);
    if (!noMenu) showGameOverMenu(true);
  }
  const float nowhere[3] = {0, 0, 0};
  const int point = chooseCameraPoint(nowhere, false, false);
  // Without extra camera points the view stays as it is, but the 20 second delay still runs.
  if (point >= 0 && startPointCamera(1, point, -1, 0.05f, 0) == 0) updateCamera(0, 1);
  effects_->crossFade(3.0f);
  endPoint(20.0f, 1);
}

int MatchMode::onGameOverResult(bool retry) {
  if (!retry) return stop(0);
  // Retry clears the match event and prepares a serve as nextPoint does; with the event still set,
  // nextPoint(true) would stop the play.
  lastEvent_ = 0;
  selectModelDetail(0);
  setupPoint();
  takeSnapshot();
  startTvCamera(1, 1, rules_.serverEnd() == 0);
  updateCamera(1.0f, 1);
  listener_->onListenerSide(1);
  resetShadows();
  filterShadows(0, 0);
  effects_->crossFade(3.0f);
  hideTrophy();
  showAll(true);
  return stop(1);
}

int MatchMode::onPauseResult(bool quit) {
  // Quitting is only noted in the set-up here; this call does not stop the play itself.
  if (quit && setup_ != nullptr) setup_->setTournamentFlag(1);
  return 0;
}
