// What a play mode, its players and the footprints report during a match or a
// training. The match audio listener implements it above this layer; every
// operation here does nothing, so a play mode without a listener reports into
// this base.
#pragma once

#include <cstdint>

#include "game/scene/effects/surface_contact_listener.h"

class AtomicGroupHandle;
class AudioFacade;
class IGMenuInterface;
class PlayerModel;
class Stadium;
struct Atomic;

// The record every contact report carries.
struct BallContactEvent {
  float position[3];   // centimetres
  double velocity[3];  // metres per second
};

class MatchEventListener : public SurfaceContactListener {
 public:
  virtual ~MatchEventListener() = default;

  // Contacts and shots.
  virtual void onBallBounce(const BallContactEvent* /*event*/, float /*speed*/) {}
  virtual void onBallHitOther(const BallContactEvent* /*event*/, float /*speed*/, const Atomic* /*atomic*/) {}
  virtual void onBallHitObject(const BallContactEvent* /*event*/, float /*speed*/,
                               const AtomicGroupHandle* /*object*/) {}
  virtual void onBallHitNet(const BallContactEvent* /*event*/, const AtomicGroupHandle* /*net*/) {}
  virtual void onBallHitPlayerModel(const BallContactEvent* /*event*/, const PlayerModel* /*model*/) {}
  virtual void onBallHitStadium(const BallContactEvent* /*event*/, float /*speed*/, const Stadium* /*stadium*/) {}
  virtual void onShot(const float* /*ballPosition*/, const PlayerModel* /*model*/, std::int32_t /*kind*/,
                      double /*spin*/, double /*curve*/) {}

  // Intro, screen positions, listener and crowd.
  virtual void onIntroStart(Stadium* /*stadium*/) {}
  virtual void onIntroEnd(Stadium* /*stadium*/) {}
  virtual void onPositionEvent(std::int32_t /*player*/, const float* /*position*/) {}
  virtual void onListenerSide(std::int32_t /*side*/) {}
  virtual void onCrowdReaction(Stadium* /*stadium*/, std::int32_t /*kind*/) {}
  virtual void onCrowdQuiet(Stadium* /*stadium*/) {}
  virtual void onMatchStart() {}
  virtual void onMatchEnd() {}

  // Scores and calls.
  virtual void onScoreCall(std::int32_t /*side0Points*/, std::int32_t /*side1Points*/, std::int32_t /*servingSide*/) {}
  virtual void onDeuce(std::int32_t /*count*/) {}
  virtual void onAdvantage(std::int32_t /*side*/) {}
  virtual void onTiebreak() {}
  virtual void onEndsChanged(std::int32_t /*a*/, std::int32_t /*b*/) {}
  virtual void onGameWon(std::int32_t /*side*/, std::int32_t /*side0Games*/, std::int32_t /*side1Games*/) {}
  virtual void onSetWon(std::int32_t /*side*/) {}
  virtual void onMatchWon(std::int32_t /*side*/) {}
  virtual void onServeFault(std::int32_t /*server*/, std::int32_t /*let*/, std::int32_t /*faults*/) {}
  virtual void onOutCall(std::int32_t /*side*/) {}
  virtual void onFaultCall(std::int32_t /*side*/) {}
  // onSurfaceContact: from SurfaceContactListener, which the footprints tell.
  virtual void onPlayerGrunt(std::int32_t /*player*/, const float* /*position*/, std::int32_t /*unused*/) {}

  // Serve display, replay and result.
  virtual void onValue(std::int32_t /*server*/) {}
  virtual void onHitSpeed(float /*speed*/) {}
  virtual void onServePower(float /*percent*/) {}
  virtual void onServePowerMark(float /*percent*/) {}
  virtual void onReplay(std::uint8_t /*on*/) {}
  virtual void onMatchResult() {}

  // Training progress.
  virtual void onTrainingBegin() {}
  virtual void onTrainingBriefing(std::int32_t /*briefing*/) {}
  virtual void onTrainingPlay() {}
  virtual void onTrainingPoints(std::int32_t /*points*/) {}
  virtual void onTrainingTime(std::int32_t /*seconds*/) {}
  virtual void onCounterValue(std::int32_t /*value*/) {}
  virtual void onCounterShown(std::uint8_t /*on*/) {}
  virtual void onTrainingResult(std::int32_t /*success*/, std::int32_t /*points*/, std::int32_t /*needed*/) {}
  virtual void onTrainingHook() {}

  virtual AudioFacade* audio() { return nullptr; }
  virtual IGMenuInterface* interfaceListener() { return nullptr; }
};
