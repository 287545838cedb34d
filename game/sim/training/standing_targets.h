// The targets that stand on the court and fall when a ball knocks them: the
// letters of the word BONUS on their posts and the round "dims" boards. Each
// sways on its post, spins when it is struck, folds down when knocked over
// and answers a ball only through its post's collision id.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/maths/vector.h"
#include "game/scene/player/accessory_model.h"

class AudioFacade;
class BallBody;
class ControllerContext;
class DataPathSource;
class PropShadows;
struct World;

class StandingTarget {
 public:
  static constexpr int kBalls = 8;

  void unload();
  // The fourth value is not used. up: standing, else folded down.
  void init(World* world, PropShadows* shadows, const Vec3& position, int unused, int up, AudioFacade* audio);
  // From standing to down: the post stops answering until the spot is free.
  void setUp(int up);
  // Metres; a ball outside 0..7 is ignored.
  void setBallPosition(float x, float y, float z, int ball);
  // The context and the ball are not used.
  void update(float dt, ControllerContext* context, BallBody* ball);
  // 1 when the ball knocked the target over. velocity: the ball's, cm/s.
  int hitTest(const BallBody* ball, const Vec3& velocity, std::int32_t collisionId);

  bool isUp() const { return up_ != 0; }
  bool isRespawnPending() const { return respawn_ != 0; }
  // No tracked ball lies within 300 units.
  bool isSpotFree() const;
  std::int32_t collisionId() const { return collisionId_; }
  const Vec3& position() const { return position_; }
  float foldAngle() const { return fold_; }
  float spinAngle() const { return spin_; }
  float spinVelocity() const { return spinVelocity_; }
  float cooldown() const { return cooldown_; }
  int sideFlag() const { return side_; }
  float swayAngle(int i) const { return swayAngle_[i == 0 ? 0 : 1]; }
  float swayVelocity(int i) const { return swayVelocity_[i == 0 ? 0 : 1]; }
  const ModelHolder& post() const { return post_; }
  const ModelHolder& face() const { return face_; }
  int lastSound() const { return lastSound_; }

 protected:
  struct Shape {
    float centreHeight;
    float knockRadius;
    float backLimit;  // r.x at or above it knocks over
    bool needsFoldZero;
    float spinDamping, spinSpring;
    bool springToFold;  // down, the spin rests half a turn round
    bool waitForSpot;
  };
  explicit StandingTarget(const Shape& shape) : shape_(shape) {}
  ~StandingTarget() = default;
  int loadModels(DataPathSource& source, const char* base, const char* face, const char* post, std::int32_t id);
  virtual void placeFace() = 0;
  virtual void onStruck(const Vec3& r, const Vec3& velocity, float speed) = 0;

  Shape shape_;
  ModelHolder base_, face_, post_;
  std::int32_t collisionId_ = 0;
  AudioFacade* audio_ = nullptr;
  int up_ = 1, side_ = 0;
  Vec3 position_{0, 0, 0};
  float swayOffset_[2] = {0, 0}, swayVelocity_[2] = {0, 0};
  float spin_ = 0, spinVelocity_ = 0;
  float swayAngle_[2] = {0, 0};
  float fold_ = 0, foldTimer_ = 0;
  float cooldown_ = 0;
  float respawn_ = 0;
  std::array<Vec3, kBalls> balls_{};
  int lastSound_ = -1;
};

// A letter of BONUS: kind 0..4 is B, O, N, U, S (another kind is B).
class BonusLetter : public StandingTarget {
 public:
  BonusLetter();
  int load(DataPathSource& source, int kind);
  int kind() const { return kind_; }

 private:
  void placeFace() override;
  void onStruck(const Vec3& r, const Vec3& velocity, float speed) override;
  int kind_ = 0;
};

// A round board on a stand; its post answers to the id given at loading.
class DimsTarget : public StandingTarget {
 public:
  DimsTarget();
  int load(DataPathSource& source, std::int32_t collisionId);
  // Up, or not yet folded all the way down.
  bool isStanding() const { return up_ != 0 || fold_ != 180; }

 private:
  void placeFace() override;
  void onStruck(const Vec3& r, const Vec3& velocity, float speed) override;
};
