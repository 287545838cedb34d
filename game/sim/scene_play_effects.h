// The scene's court and screen effects behind a play mode: the game's
// footprints, dust, ball marks, sprites and screen fade (not owned), and the
// eight ball trails of the ball slots. The shadows stay with their own
// classes.
#pragma once

#include <array>

#include "game/scene/effects/model_effects.h"
#include "game/sim/play_effects.h"

class BallMarkEffect;
class DustEffect;
class FootprintEffect;
class ScreenFade;
class SpriteBatch3D;

class ScenePlayEffects : public PlayEffects {
 public:
  static constexpr int kTrails = 8;

  // Any may be null: what it would do is then skipped.
  void bind(FootprintEffect* footprints, DustEffect* dust, BallMarkEffect* marks, SpriteBatch3D* sprites,
            ScreenFade* fade);

  void bindTrail(int slot, BallBody* ball) override;
  void setTrailEnabled(int slot, bool on) override;
  void resetTrail(int slot) override;
  void advanceTrail(int slot, float strength, float dt) override;
  void renderTrail(int slot) override;

  void resetBallMarks() override;
  void trackBallMark(int slot, const float* position) override;
  void advanceBallMarks(float dt) override;
  void renderBallMarks() override;

  void bindDust(Stadium* stadium) override;
  void dustPlayer(int player, PlayerModelInterface* model) override;
  void dustBall(BallBody* ball) override;
  void advanceDust(float dt) override;
  void dustPuff(const float* position, const double* direction) override;
  void renderDust() override;

  void bindFootprints(Stadium* stadium, MatchEventListener* listener) override;
  void footprintsPlayer(int player, PlayerModelInterface* model) override;
  void footprintsBall(BallBody* ball) override;
  void advanceFootprints(float dt) override;
  void setFootprintsDisabled(int player, bool off) override;
  void renderFootprints() override;

  void hideSprites() override;
  void renderSprites() override;

  // The picture on screen now fades out over the next ones at that speed.
  void crossFade(float speed) override;

  BallTrail* trail(int slot) { return slot >= 0 && slot < kTrails ? &trails_[std::size_t(slot)] : nullptr; }

 private:
  FootprintEffect* footprints_ = nullptr;
  DustEffect* dust_ = nullptr;
  BallMarkEffect* marks_ = nullptr;
  SpriteBatch3D* sprites_ = nullptr;
  ScreenFade* fade_ = nullptr;
  std::array<BallTrail, kTrails> trails_{};
};
