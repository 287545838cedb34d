// Training 4: the trainee returns each fed ball so that its first bounce lands
// on the target and it flies on through the slider behind it. A hit on the
// target moves the target, the arrows show its new line and the slider
// follows at the next feed; the ring's value (100 to 300) counts when the
// ball passes the slider.
#pragma once

#include "game/sim/training/fed_training.h"
#include "game/sim/training/slider_target.h"
#include "game/sim/training/training_props.h"

class ArrowSliderTraining : public FedTraining {
 public:
  ArrowSliderTraining();
  int onIntroKey(int key) override;
  int render() override;

  SliderTarget& slider() { return slider_; }
  TargetFlash& target() { return flash_; }
  DirectionArrows& arrows() { return arrows_; }
  // x, size and z of the target, cm.
  const Vec3& targetSpot() const { return target_; }
  const Vec3& arrowPoint() const { return arrowPoint_; }
  float sliderAim() const { return sliderAim_; }
  int pointsValue() const { return value_; }
  float lateralSpread() const;

 protected:
  int loadProps(DataPathSource& source) override;
  void unloadProps() override;
  int buildGame() override;
  int startPlay() override;
  int updateMode(float dt) override;
  void updateFrame(float dt) override;
  void onBallBounce(int ball) override;
  void onBallHitProp(int, int accessoryId) override { slider_.onContact(accessoryId); }
  void onBallHitBox(int ball, int) override { endRallyOf(ball); }
  void onBallHitStadium(int ball) override { endRallyOf(ball); }
  void onBallHitByPlayer(int ball, int player) override;

 private:
  void newTarget();

  SliderTarget slider_;
  TargetFlash flash_;
  DirectionArrows arrows_;
  Vec3 target_{-700, 200, 0}, arrowPoint_{1000, 0, 0};
  float sliderAim_ = 0;
  float feedTimer_ = 0;
  int reaimPending_ = 0;
  int bounces_ = 0;
  int value_ = 0;
};
