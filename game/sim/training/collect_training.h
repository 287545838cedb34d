// Training 7: the venue's ball machines feed in turn; after enough returns in
// a row a flashing spot appears on the trainee's side of the court, and
// running onto it collects 100 to 500 points. A ball that bounces twice
// breaks the run and takes the spot away. The run shows as a counter.
#pragma once

#include <cstdint>

#include "game/sim/training/fed_training.h"

class CollectTraining : public FedTraining {
 public:
  static constexpr std::int32_t kBallMachineKind = 14;
  static constexpr int kMaxFeedPoints = 3;
  static constexpr float kSpotRadius = 100;

  CollectTraining();
  int onIntroKey(int key) override;
  int update(float dt) override;
  int render() override;

  int returnsBeforeSpot() const;
  int returnCounter() const { return counter_; }
  bool spotActive() const { return spotActive_ != 0; }
  const Vec3& spot() const { return spot_; }
  int feedPointCount() const { return feedPoints_; }
  const Vec3& feedPoint(int i) const { return feedPoint_[i < 0 ? 0 : i >= kMaxFeedPoints ? kMaxFeedPoints - 1 : i]; }
  std::int32_t flashBatch() const { return flashBatch_; }
  std::int32_t collectedBatch() const { return collectedBatch_; }
  float decalClock() const { return decalClock_; }

 protected:
  int loadProps(DataPathSource& source) override;
  void unloadProps() override;
  int buildGame() override;
  int startPlay() override;
  int updateMode(float dt) override;
  void updateFrame(float dt) override;
  void onBallBounce(int ball) override;
  void onBallHitObject(int, int) override {
    if (current_ == lastHit_) setRallyLive(0);
  }
  void onBallHitBox(int ball, int) override { endRallyOf(ball); }
  void onBallHitStadium(int ball) override { endRallyOf(ball); }
  void onBallHitProp(int ball, int accessoryId) override;
  void onBallHitByPlayer(int ball, int player) override;

 private:
  void animateSpot(float dt);
  void collectTest();
  void destroyBatches();

  TextureHandle flashTexture_, collectedTexture_;
  std::int32_t flashBatch_ = -1, collectedBatch_ = -1;
  int spotActive_ = 0, collected_ = 0;
  Vec3 spot_{0, 0, 0};
  float flashTimer_ = 0;
  int counter_ = 0;
  int bounces_ = 0;
  int earlyFeed_ = 0;
  float feedTimer_ = 0;
  int nextFeed_ = 0;
  int feedPoints_ = 0;
  Vec3 feedPoint_[kMaxFeedPoints]{};
  float decalClock_ = 0;
};
