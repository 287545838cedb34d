// The game's match listener: ball contacts, shots, calls and crowd moments
// become sounds through the audio facade and its sound director, the net
// shakes and the crowd cheers in the stadium, a splash shows at every racket
// contact, and whatever the display needs is forwarded to the in-game
// interface. One serves both the match and the training.
#pragma once

#include <cstdint>

#include "game/scene/effects/model_effects.h"
#include "game/sim/match_event_listener.h"

class DataPathSource;
class ViewCamera;
struct MatchSetup;

// Umpire calls by the points of the server and the receiver; -1 no call.
int ScoreCall(int serverPoints, int receiverPoints);

class MatchAudio : public MatchEventListener {
 public:
  // The bases of the calls that name a side; nine names follow each.
  enum CallBase { kAdvantageCall = 15, kGameCall = 26, kSetCall = 35, kMatchCall = 44 };
  static constexpr int kDeuceCall = 14;
  static constexpr int kFirstServeCall = 24;
  static constexpr int kSecondServeCall = 25;
  static constexpr int kComputerName = 8;

  MatchAudio() = default;
  MatchAudio(const MatchAudio&) = delete;
  MatchAudio& operator=(const MatchAudio&) = delete;

  // 1 when the splash is held already, else 0, or -1 when it does not load.
  int load(DataPathSource& source);
  bool isLoaded() const { return splash_.isLoaded(); }
  int unload();
  // Any pointer may be null: what it serves is then left out.
  int start(Stadium* stadium, AudioFacade* audio, IGMenuInterface* menu, MatchSetup* setup, ViewCamera* camera);
  void update(float dt) { splash_.update(dt); }
  int render() { return splash_.render(); }

  // The name index of a side for the calls that name it (0..8), or -1 when
  // the set-up gives none (an entrant outside 0..3 in a tournament).
  int nameIndex(int side) const;
  int server() const { return server_; }
  const SplashSprite& splash() const { return splash_; }

  // --- the listener -------------------------------------------------------------------
  void onBallBounce(const BallContactEvent* event, float speed) override;
  void onBallHitNet(const BallContactEvent* event, const AtomicGroupHandle* net) override;
  void onShot(const float* ballPosition, const PlayerModel* model, std::int32_t kind, double spin,
              double curve) override;
  void onIntroStart(Stadium* stadium) override;
  void onIntroEnd(Stadium* stadium) override;
  void onPositionEvent(std::int32_t player, const float* position) override;
  void onListenerSide(std::int32_t side) override;
  void onCrowdReaction(Stadium* stadium, std::int32_t kind) override;
  void onCrowdQuiet(Stadium* stadium) override;
  void onMatchStart() override;
  void onMatchEnd() override;
  void onScoreCall(std::int32_t side0Points, std::int32_t side1Points, std::int32_t servingSide) override;
  void onDeuce(std::int32_t count) override;
  void onAdvantage(std::int32_t side) override;
  void onTiebreak() override;
  void onEndsChanged(std::int32_t a, std::int32_t b) override;
  void onGameWon(std::int32_t side, std::int32_t side0Games, std::int32_t side1Games) override;
  void onSetWon(std::int32_t side) override;
  void onMatchWon(std::int32_t side) override;
  void onServeFault(std::int32_t server, std::int32_t let, std::int32_t faults) override;
  void onOutCall(std::int32_t side) override;
  void onFaultCall(std::int32_t side) override;
  void onSurfaceContact(const float* position, std::int32_t unused, std::int32_t kind) override;
  void onPlayerGrunt(std::int32_t player, const float* position, std::int32_t unused) override;
  void onValue(std::int32_t server) override;
  void onHitSpeed(float speed) override;
  void onServePower(float percent) override;
  void onServePowerMark(float percent) override;
  void onReplay(std::uint8_t on) override;
  void onMatchResult() override;
  void onTrainingBegin() override;
  void onTrainingBriefing(std::int32_t briefing) override;
  void onTrainingPlay() override;
  void onTrainingPoints(std::int32_t points) override;
  void onTrainingTime(std::int32_t seconds) override;
  void onCounterValue(std::int32_t value) override;
  void onCounterShown(std::uint8_t on) override;
  void onTrainingResult(std::int32_t success, std::int32_t points, std::int32_t needed) override;
  void onTrainingHook() override;
  AudioFacade* audio() override { return audio_; }
  IGMenuInterface* interfaceListener() override { return menu_; }

 protected:
  // One crowd group's reaction in the stadium.
  virtual void setCrowdReaction(Stadium* stadium, int group, int kind, float phase, float rate);
  // A net contact in the stadium.
  virtual void shakeNet(Stadium* stadium, const float* position);

 private:
  void nameCall(int base, int side);
  void umpire(int call);

  AudioFacade* audio_ = nullptr;
  Stadium* stadium_ = nullptr;
  IGMenuInterface* menu_ = nullptr;
  MatchSetup* setup_ = nullptr;
  ViewCamera* camera_ = nullptr;
  SplashSprite splash_;
  std::int32_t server_ = 0;
};
