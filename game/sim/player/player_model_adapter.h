// The scene's player model as the simulation drives it: the tennis player,
// its animation control and its shot table see the character only through
// PlayerModelInterface, and this forwards each call to a PlayerModel.
#pragma once

#include "game/scene/player/player_model.h"
#include "game/sim/player/player_model_interface.h"

// Holds nothing but a pointer to the model and never deletes it, so the model must outlive the
// adapter or be unbound first. Copies of an adapter drive the same model.
class PlayerModelAdapter : public PlayerModelInterface {
 public:
  // Starts unbound; calls are already allowed and give the rest answers until bind is called.
  PlayerModelAdapter() = default;
  explicit PlayerModelAdapter(PlayerModel* model) : model_(model) {}
  // May be called again to switch models, or with null to unbind. Nothing is carried over:
  // animation, position and flags stay with the old model.
  void bind(PlayerModel* model) { model_ = model; }
  PlayerModel* model() const { return model_; }

  void advanceClock(float dt) override;
  void update() override;

  void playAnimation(int id, float time, float speed, int loop, int hold) override;
  void blendToAnimation(int id, float time, float blendRate, float speed, int loop, int hold) override;
  void setSpeed(float speed) override;
  void setLooping(int loop) override;
  int currentAnimation() const override;
  float speed() const override;
  bool isBlending() const override;
  float animationTime() const override;
  float timeSinceStart() const override;
  bool isPlaying() const override;
  bool isLooping() const override;
  bool keepsRootMotion() const override;
  float animationLength(int id) const override;
  // Returns 0 when the tag was found and -1 otherwise, not a truth value.
  int tagTime(int id, int key, float* time) const override;

  void place(float x, float z, float yaw, float height) override;
  Vec3 position() const override;
  void setPosition(const Vec3& position) override;
  void shiftBy(const Vec3& delta) override;
  float yaw() const override;
  void setYaw(float yaw) override;
  Vec3 rootPosition() const override;
  void setRootPosition(const Vec3& position) override;
  void requestForwardMove(float speed, float heading) override;
  void requestMove(float xRate, float zRate) override;
  void setFacing(float yaw) override;
  void setTargetYaw(float yaw) override;
  void setTurnRate(float rate) override;
  void setTurnInPlace(int flag) override;
  float facing() const override;
  float targetYaw() const override;
  float turnRate() const override;
  int turnsInPlace() const override;
  int setTorsoTwist(float angle) override;

  void enableLookAt(int flag) override;
  void setLookTarget(const Vec3& point) override;
  void showMorphTarget(int target) override;
  void fadeToMorphTarget(int target, float speed) override;
  void setMorphActive(int flag) override;

  void resetFootTracking() override;
  void setFootThresholds(float speed, float height) override;

  // Unlike tagTime, this and racketMatrix report success as true.
  bool handMatrix(int rightHand, Matrix* out) const override;
  int selectRacket(int slot, int rightHand) override;
  bool hasRacket() const override;
  bool racketMatrix(Matrix* out) const override;

  // Changes the bound model's animation and placement, so it is no mere query. Returns 0 on
  // success, -1 on failure.
  int poseAtOrigin(int id, float time) override;
  PlayerModel* sceneModel() const override { return model_; }

 private:
  // Null means unbound, and each forward tests for it.
  PlayerModel* model_ = nullptr;
};
