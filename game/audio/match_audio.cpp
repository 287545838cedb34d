/*
 * Turns match events into sounds, umpire calls, crowd and net motion, and updates of the in-game
 * menu. start stores the five collaborators; the handlers test the pointer they call through, so a
 * match also runs without sound, display or stadium. Calls that name a side pass through nameIndex
 * and nameCall, which add a name index to a call base, while fixed calls go straight to umpire.
 * onValue keeps the server that the later speed and power events are shown for. load and unload
 * concern the splash alone and are independent of start.
 */
#include "game/audio/match_audio.h"

#include "engine/plugins/random.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/ig_menu_interface.h"
#include "game/sim/match_setup.h"
#include "handles/view_camera.h"
#include "sound/audio_facade.h"

namespace {

struct ScoreRow {
  int server, receiver, call;
};
// The server's points vary fastest, so calls 0 to 13 run in row order between the two silent ends.
// 0-0 and 40-40 hold -1: the first is not called, and deuce has its own call, 14, made by onDeuce.
constexpr ScoreRow kScoreCalls[16] = {
    {0, 0, -1}, {15, 0, 0},  {30, 0, 1},  {40, 0, 2},   {0, 15, 3},  {15, 15, 4},  {30, 15, 5},  {40, 15, 6},
    {0, 30, 7}, {15, 30, 8}, {30, 30, 9}, {40, 30, 10}, {0, 40, 11}, {15, 40, 12}, {30, 40, 13}, {40, 40, -1},
};

// Effects played directly.
constexpr std::uint32_t kNetA = 0x3F, kNetB = 0x40;
// Each stroke base starts a run of three ids, since onShot adds 0 to 2: 0x27 to 0x29, 0x2B to 0x2D
// and 0x2F to 0x31.
constexpr std::uint32_t kServeStroke = 0x27, kMaximumStroke = 0x2B, kMediumStroke = 0x2F;
constexpr std::uint32_t kLineOut = 0x112, kLineFault = 0x114;
constexpr int kCrowdGroups = 4;

// Venues without a crowd of their own yet take no reaction.
template <typename Venue>
void CrowdReaction(Venue* venue, int group, int kind, float phase, float rate) {
  // The requires test must depend on the template parameter: outside a template, a missing
  // setCrowdReaction would be a compile error instead of a skipped branch.
  if constexpr (requires { venue->setCrowdReaction(group, kind, phase, rate); })
    if (venue != nullptr) venue->setCrowdReaction(group, kind, phase, rate);
}

}  // namespace

// Expects scores as 0, 15, 30 or 40. Any other value, such as a plain tiebreak count of 3, matches
// no row and gives -1 like the silent rows. Example: server 30, receiver 15 gives call 5.
int ScoreCall(int serverPoints, int receiverPoints) {
  for (const ScoreRow& row : kScoreCalls)
    if (row.server == serverPoints && row.receiver == receiverPoints) return row.call;
  return -1;
}

int MatchAudio::load(DataPathSource& source) {
  if (splash_.isLoaded()) return 1;
  // Only a negative result counts as failure; any other code from the splash is folded into 0.
  return splash_.load(source) < 0 ? -1 : 0;
}

int MatchAudio::unload() {
  if (splash_.isLoaded()) splash_.unload();
  return 0;
}

// Keeps plain pointers and takes no ownership, so the objects must outlive the events. A second
// call replaces all five, nulls included.
int MatchAudio::start(Stadium* stadium, AudioFacade* audio, IGMenuInterface* menu, MatchSetup* setup,
                      ViewCamera* camera) {
  stadium_ = stadium;
  audio_ = audio;
  menu_ = menu;
  setup_ = setup;
  camera_ = camera;
  return 0;
}

// The listener reaches the stadium through this virtual and shakeNet, so a subclass can replace
// either effect without touching the handlers.
void MatchAudio::setCrowdReaction(Stadium* stadium, int group, int kind, float phase, float rate) {
  CrowdReaction(stadium, group, kind, phase, rate);
}

void MatchAudio::shakeNet(Stadium* stadium, const float* position) {
  if (stadium != nullptr && position != nullptr) stadium->shakeNet({position[0], position[1], position[2]});
}

// Indices 0 to 3 stand for controller ports, 4 to 7 for teams and 8 for the computer. Without a
// set-up the answer is -1 and nameCall stays silent.
int MatchAudio::nameIndex(int side) const {
  if (setup_ == nullptr) return -1;
  const MatchSetup& s = *setup_;
  if (s.mode == 0) {
    const int slot = side == 0 ? 0 : 1;
    if (s.getPlayerType(slot) == 1) return kComputerName;
    const int port = s.getPort(slot);
    return port >= 0 && port <= 3 ? port : -1;
  }
  // Outside mode 0 a side owns two slots: 0 and 1 for side 0, 2 and 3 for side 1. The computer's
  // name is used only if both slots are of type 1; a mixed pair is named as a team.
  const int first = side == 0 ? 0 : 2;
  if (s.getPlayerType(first) == 1 && s.getPlayerType(first + 1) == 1) return kComputerName;
  if (s.matchKind == 2) {
    // Only the four team names exist; another entrant would name a
    // different call's group.
    const int entrant = s.getEntrantId(first);
    return entrant >= 0 && entrant <= 3 ? 4 + entrant : -1;
  }
  // Other match kinds ignore the entrants and use the first two team names, by side.
  return side == 0 ? 4 : 5;
}

// Does no range check, so callers must drop a -1 first, as nameCall and onScoreCall do.
void MatchAudio::umpire(int call) {
  if (audio_ != nullptr) audio_->director().playUmpireCall(call);
}

// The index must stay within 0 to 8 or the sum runs into the next call. For example, 35 + 8 = 43
// is the computer's set call, and 44 already begins the match calls.
void MatchAudio::nameCall(int base, int side) {
  const int index = nameIndex(side == 0 ? 0 : 1);
  if (index >= 0) umpire(base + index);
}

// --- contacts and shots ------------------------------------------------------------------------

void MatchAudio::onBallBounce(const BallContactEvent* event, float speed) {
  if (audio_ != nullptr && event != nullptr) audio_->director().playBounceSound(event->position, speed);
}

void MatchAudio::onBallHitNet(const BallContactEvent* event, const AtomicGroupHandle* /*net*/) {
  if (event == nullptr) return;
  // The random number is drawn before the audio test, so the shared sequence advances equally with
  // and without sound.
  const std::uint32_t id = (NextRandom() & 1) ? kNetB : kNetA;
  if (audio_ != nullptr) audio_->playSoundAt(id, event->position);
  shakeNet(stadium_, event->position);
}

void MatchAudio::onShot(const float* position, const PlayerModel* /*model*/, std::int32_t kind, double /*spin*/,
                        double /*curve*/) {
  if (position == nullptr) return;
  // The splash starts before kind is looked at, so an unknown kind still shows it and only the
  // sound is left out.
  splash_.start({position[0], position[1], position[2]});
  const std::uint32_t r = NextRandom() % 3;
  std::uint32_t base = 0;
  switch (kind) {
    case 0:
    case 3: base = kServeStroke; break;
    case 1: base = kMaximumStroke; break;
    case 2: base = kMediumStroke; break;
    default: return;
  }
  if (audio_ != nullptr) audio_->playSoundAt(base + r, position);
}

// --- intro, screen, crowd ----------------------------------------------------------------------

void MatchAudio::onIntroStart(Stadium* /*stadium*/) {
  if (menu_ != nullptr) menu_->introStarted();
}

void MatchAudio::onIntroEnd(Stadium* /*stadium*/) {
  if (menu_ != nullptr) menu_->showPlayerMarkers();
}

void MatchAudio::onPositionEvent(std::int32_t player, const float* position) {
  if (menu_ == nullptr || camera_ == nullptr || position == nullptr) return;
  Vec3 screen{0, 0, 0};
  camera_->projectToScreen({position[0], position[1], position[2]}, &screen);
  const float point[3] = {screen.x, screen.y, screen.z};
  menu_->setPlayerScreenPos(player, point);
}

void MatchAudio::onListenerSide(std::int32_t side) {
  if (audio_ != nullptr) audio_->setListenerSide(side != 0);
}

// Kind 0 always sounds and also moves the crowd. Other kinds only sound, about half the time, and
// leave the crowd groups as they are.
void MatchAudio::onCrowdReaction(Stadium* stadium, std::int32_t kind) {
  if (kind == 0) {
    if (audio_ != nullptr) audio_->director().startCrowdReaction(0);
    int c = 1 + static_cast<int>(NextRandom() & 1);
    // 3 - c swaps 1 and 2, so neighbouring groups differ: a start of 2 gives 2, 1, 2, 1.
    for (int g = 0; g < kCrowdGroups; ++g, c = 3 - c) setCrowdReaction(stadium, g, c, 0, 30.0f);
    return;
  }
  // The draw stands first in the condition, so it is consumed even when there is no audio.
  if ((NextRandom() & 1) != 0 && audio_ != nullptr) audio_->director().startCrowdReaction(kind);
}

void MatchAudio::onCrowdQuiet(Stadium* stadium) {
  if (audio_ != nullptr) audio_->director().stopCrowdReaction();
  // Kind 0 with zero phase and rate goes to the same four groups that onCrowdReaction set moving.
  for (int g = 0; g < kCrowdGroups; ++g) setCrowdReaction(stadium, g, 0, 0, 0);
}

void MatchAudio::onMatchStart() {
  // setup_ is passed on untested here and in onMatchEnd and onMatchWon, so the menu can receive
  // null.
  if (menu_ != nullptr) menu_->beginMatch(setup_);
  if (audio_ != nullptr) audio_->director().startAmbience();
}

void MatchAudio::onMatchEnd() {
  if (menu_ != nullptr) menu_->endMatch(setup_);
  if (audio_ != nullptr) audio_->director().stopAmbience();
}

// --- scores and calls --------------------------------------------------------------------------

void MatchAudio::onScoreCall(std::int32_t a, std::int32_t b, std::int32_t servingSide) {
  // Points arrive by side but are called server first. With a = 15, b = 40 and side 1 serving, the
  // server has 40 and the receiver 15, which is call 6. The menu gets the same order.
  const int server = servingSide != 0 ? b : a;
  const int receiver = servingSide != 0 ? a : b;
  const int call = ScoreCall(server, receiver);
  if (call >= 0) umpire(call);
  if (menu_ != nullptr) menu_->announceScore(server, receiver);
}

void MatchAudio::onDeuce(std::int32_t count) {
  umpire(kDeuceCall);
  if (menu_ != nullptr) menu_->announceDeuce(count);
}

void MatchAudio::onAdvantage(std::int32_t side) {
  nameCall(kAdvantageCall, side);
  if (menu_ != nullptr) menu_->announceAdvantage(side);
}

void MatchAudio::onTiebreak() {
  // The pair -3, -3 is a marker, not a score; PointAnnouncer::draw shows the tiebreak picture for
  // it. No umpire call goes with it.
  if (menu_ != nullptr) menu_->announceScore(-3, -3);
}

void MatchAudio::onEndsChanged(std::int32_t /*a*/, std::int32_t /*b*/) {
  if (menu_ != nullptr) menu_->showChangeOfEnds();
}

void MatchAudio::onGameWon(std::int32_t side, std::int32_t side0Games, std::int32_t side1Games) {
  if (menu_ != nullptr) menu_->showScoreBox(side0Games, side1Games);
  nameCall(kGameCall, side);
}

void MatchAudio::onSetWon(std::int32_t side) {
  if (menu_ != nullptr) menu_->nextSet(side);
  nameCall(kSetCall, side);
}

void MatchAudio::onMatchWon(std::int32_t side) {
  if (menu_ != nullptr) menu_->showWinner(side, setup_);
  nameCall(kMatchCall, side);
}

void MatchAudio::onServeFault(std::int32_t /*server*/, std::int32_t /*let*/, std::int32_t faults) {
  // Only the fault count decides: 0 announces a first serve, anything else a second.
  umpire(faults == 0 ? kFirstServeCall : kSecondServeCall);
}

void MatchAudio::onOutCall(std::int32_t /*side*/) {
  // Line calls are played without a position, unlike the net and stroke effects.
  if (audio_ != nullptr) audio_->playSound(kLineOut);
}

void MatchAudio::onFaultCall(std::int32_t /*side*/) {
  if (audio_ != nullptr) audio_->playSound(kLineFault);
}

void MatchAudio::onSurfaceContact(const float* position, std::int32_t /*unused*/, std::int32_t kind) {
  if (audio_ != nullptr && position != nullptr) audio_->director().playSurfaceSound(kind, position);
}

void MatchAudio::onPlayerGrunt(std::int32_t player, const float* position, std::int32_t /*unused*/) {
  if (audio_ != nullptr && position != nullptr) audio_->director().playPlayerGrunt(player, position);
}

// --- serve display, replay, result -------------------------------------------------------------

void MatchAudio::onValue(std::int32_t server) {
  // Stored even without a menu. It must arrive before the speed and power events of the serve,
  // which carry no player; until the first one, server 0 is assumed.
  server_ = server;
  if (menu_ != nullptr) menu_->startServe(server);
}

void MatchAudio::onHitSpeed(float speed) {
  if (menu_ != nullptr) menu_->showServeSpeed(server_, speed);
}

void MatchAudio::onServePower(float percent) {
  if (menu_ != nullptr) menu_->setServePower(server_, percent);
}

void MatchAudio::onServePowerMark(float percent) {
  if (menu_ != nullptr) menu_->markServePower(server_, percent);
}

void MatchAudio::onReplay(std::uint8_t on) {
  if (menu_ != nullptr) menu_->showReplay(on);
}

void MatchAudio::onMatchResult() {
  if (menu_ != nullptr) menu_->showMatchResult();
}

// --- training ----------------------------------------------------------------------------------

void MatchAudio::onTrainingBegin() {
  if (menu_ != nullptr) menu_->beginTraining();
}

void MatchAudio::onTrainingBriefing(std::int32_t briefing) {
  if (menu_ != nullptr) menu_->setTrainingBriefing(briefing);
}

void MatchAudio::onTrainingPlay() {
  if (menu_ != nullptr) menu_->startTrainingPlay();
}

void MatchAudio::onTrainingPoints(std::int32_t points) {
  if (menu_ != nullptr) menu_->setTrainingPoints(points);
}

void MatchAudio::onTrainingTime(std::int32_t seconds) {
  if (menu_ != nullptr) menu_->setTrainingTime(seconds);
}

void MatchAudio::onCounterValue(std::int32_t value) {
  if (menu_ != nullptr) menu_->setCounter(value);
}

void MatchAudio::onCounterShown(std::uint8_t on) {
  if (menu_ != nullptr) menu_->showCounter(on);
}

void MatchAudio::onTrainingResult(std::int32_t success, std::int32_t points, std::int32_t needed) {
  if (menu_ != nullptr) menu_->showTrainingResult(success, points, needed);
}

void MatchAudio::onTrainingHook() {
  if (menu_ != nullptr) menu_->trainingHook();
}
