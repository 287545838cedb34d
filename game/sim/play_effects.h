// What a play mode feeds of the presentation around the ball and the
// players: the ball trails (one per ball slot), the ball marks, the dust and
// footprints on the court, the sprite batch, the screen fade and the
// shadows. Every operation does nothing here, so a mode runs headless on
// this base; the scene's effects stand behind it in the game.
#pragma once

class BallBody;
class MatchEventListener;
class PlayerModelInterface;
class Stadium;

class PlayEffects {
 public:
  virtual ~PlayEffects() = default;

  // Ball trails.
  virtual void bindTrail(int /*slot*/, BallBody* /*ball*/) {}
  virtual void setTrailEnabled(int /*slot*/, bool /*on*/) {}
  virtual void resetTrail(int /*slot*/) {}
  // strength 0..1 from the ball's speed
  virtual void advanceTrail(int /*slot*/, float /*strength*/, float /*dt*/) {}
  virtual void renderTrail(int /*slot*/) {}

  // Ball marks; positions in centimetres.
  virtual void resetBallMarks() {}
  virtual void trackBallMark(int /*slot*/, const float* /*position*/) {}
  virtual void advanceBallMarks(float /*dt*/) {}
  virtual void renderBallMarks() {}

  // Dust.
  virtual void bindDust(Stadium* /*stadium*/) {}
  virtual void dustPlayer(int /*player*/, PlayerModelInterface* /*model*/) {}
  virtual void dustBall(BallBody* /*ball*/) {}
  virtual void advanceDust(float /*dt*/) {}
  // direction: the launch velocity, metres per second
  virtual void dustPuff(const float* /*position*/, const double* /*direction*/) {}
  virtual void renderDust() {}

  // Footprints.
  virtual void bindFootprints(Stadium* /*stadium*/, MatchEventListener* /*listener*/) {}
  virtual void footprintsPlayer(int /*player*/, PlayerModelInterface* /*model*/) {}
  virtual void footprintsBall(BallBody* /*ball*/) {}
  virtual void advanceFootprints(float /*dt*/) {}
  virtual void setFootprintsDisabled(int /*player*/, bool /*off*/) {}
  virtual void renderFootprints() {}

  virtual void hideSprites() {}
  virtual void renderSprites() {}

  // The cross-fade of the screen.
  virtual void crossFade(float /*speed*/) {}

  // Shadows.
  virtual void addBlobShadow(BallBody* /*ball*/, float /*size*/) {}
  virtual void setShadowBlurPasses(int /*count*/) {}
  // (0, 0) every caster drawn; (0, 1) none; (2, 2 x side) one side's players.
  virtual void setShadowFilter(int /*mode*/, int /*value*/) {}
};
