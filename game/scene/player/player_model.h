// One animated player character: a skinned body with interchangeable heads,
// a face that blends between expressions, a ponytail, frames that follow
// bones (hands, feet, the racket), the rackets it may hold, and a second
// skinned body on the same skeleton for the projected shadows. The tennis
// player drives it every simulation step; the states render it each frame.
//
// The skeleton's matrices are kept in world space: the frames that follow
// bones, the feet, the look-at and the ponytail read them as they are.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"
#include "engine/plugins/animation.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/player/animation_clock.h"
#include "game/scene/player/foot_tracker.h"
#include "game/scene/player/hair_chain.h"
#include "game/scene/player/look_control.h"
#include "handles/engine_handles.h"

class AnimationSet;
class DataPathSource;
struct Atomic;
struct Frame;
struct TagList;
struct Texture;
struct VectorArray;
struct World;

namespace player_bone {
// Node ids of the body hierarchy that the model looks up.
inline constexpr std::int32_t kHead = 1;  // the look-at bone, the ponytail's head
inline constexpr std::int32_t kChest = 2;
inline constexpr std::int32_t kHeadRigid1 = 3;  // moved with the look-at bone
inline constexpr std::int32_t kHeadRigid2 = 4;
inline constexpr std::int32_t kLeftHand = 5;
inline constexpr std::int32_t kRightHand = 6;
inline constexpr std::int32_t kLeftFoot = 7;
inline constexpr std::int32_t kRightFoot = 8;
inline constexpr std::int32_t kSpineMid = 258;
inline constexpr std::int32_t kSpineLow = 259;
inline constexpr std::int32_t kNeck = 300;
}  // namespace player_bone

class PlayerModel {
 public:
  static constexpr int kMaxHeads = 12;
  static constexpr std::int32_t kFirstHeadId = 20;
  static constexpr std::int32_t kMorphTargetId = std::int32_t(0xffff00ffu);
  static constexpr int kMaxAttachments = 10;
  static constexpr int kRacketSlots = 11;
  static constexpr int kTextureParts = 9;
  // The material names of texture parts 0..7 (part 8 is the racket).
  static const char* const kPartNames[8];

  PlayerModel() = default;
  ~PlayerModel() { destroy(); }
  PlayerModel(const PlayerModel&) = delete;
  PlayerModel& operator=(const PlayerModel&) = delete;

  // --- building and lifetime ---------------------------------------------------
  // player\<body>.chr, player\<heads>.hds and, for a ponytail name and a
  // preset of 0 or more, player\<ponytail>.dff. 0; -1 on failure (nothing
  // stays built); 1 when the model is already built.
  int buildFromFiles(DataPathSource& source, const char* body, const char* heads, const char* ponytail, int hairPreset,
                     bool loadTextures);
  // The same from clones of models already loaded; the ponytail only when
  // its holder holds one and the preset is 0 or more. 0 or -1.
  int buildFromLoaded(const AtomicGroupHandle& body, const AtomicGroupHandle& heads, const AtomicGroupHandle* ponytail,
                      int hairPreset);
  // -1 when no body is built; else binds the set and resets clock, face,
  // animation and placement, makes the hand and foot frames, finds the look
  // bones and clears the racket slots. 0.
  int setup(AnimationSet* set);
  // Back to empty: frames, attachments, shadow body, heads, face, ponytail
  // and body. 0.
  int destroy();
  bool isBuilt() const { return body_.isValid(); }

  // player\<name>.dff skinned to this body's skeleton; -1 when the model has
  // a shadow body of its own or a shared one, is not built, or on failure.
  int loadShadowBody(DataPathSource& source, const char* name);
  // Another model's shadow body; -1 when this model has one.
  int setSharedShadowBody(const AtomicGroupHandle* holder);
  const AtomicGroupHandle* shadowBody() const { return sharedShadow_ != nullptr ? sharedShadow_ : &ownShadow_; }
  // Skins the shadow body (own or shared) to this skeleton again. 0 or -1.
  int bindShadowBody();

  void addToWorld(World* world);
  void removeFromWorld();
  // The body (the whole group at once, or atomic by atomic), then the ponytail. 0.
  int render(bool wholeGroup);

  // --- parts ---------------------------------------------------------------------
  // Head i of 0..11 when the set has one; -1 otherwise.
  int selectHead(int i);
  int selectedHead() const { return selectedHead_; }
  int headCount() const { return headCount_; }
  Atomic* head(int i) const { return i >= 0 && i < kMaxHeads ? heads_[std::size_t(i)] : nullptr; }
  // Parts 0..7 by material name (part 0 the face, also the ponytail's); part
  // 8 the model of every filled racket slot. -1 for another part or no texture.
  int applyTexture(int part, Texture* texture);
  // The part's materials without a texture (body parts 0..7; not the racket).
  int clearTexture(int part);

  // The face: expressions are the morph source's targets. An index equal to
  // the count is taken (the blend then refuses it); -1 beyond.
  int showMorphTarget(int i);
  int fadeToMorphTarget(int i, float speed);
  void setMorphActive(bool on) { morphActive_ = on; }
  bool isMorphFading() const { return morphFading_; }
  int morphTargetCount() const { return morphCount_; }
  float morphWeight() const { return morphWeight_; }
  Atomic* morphSource() const { return morphSource_; }
  Atomic* morphTarget() const { return morphTarget_; }

  // --- attachments -------------------------------------------------------------------
  // -1 when ten are attached or the bone is not in the skeleton; 0 when the
  // frame is already attached; else the frame follows the bone with its
  // current model matrix as the offset. 0.
  int attach(Frame* frame, std::int32_t boneId);
  int detach(Frame* frame);
  void detachAll();
  int attachmentCount() const { return attachmentCount_; }
  // The frame on the right hand (bone 6) or the left (bone 5).
  Frame* handFrame(bool right) const { return right ? handRight_ : handLeft_; }
  Frame* footFrame(bool right) const { return right ? footRight_ : footLeft_; }
  int setRacketSlot(int slot, ModelHolder* holder);
  void clearRacketSlots();
  // Selects the slot and puts its racket in the right hand (flag set) or the
  // left; an empty slot is selected with nothing in hand. -1 for a slot
  // outside 0..10 or when the hand is missing.
  int selectRacket(int slot, bool rightHand);
  bool hasRacket() const { return racketFrame_ != nullptr; }
  Frame* racketFrame() const { return racketFrame_; }
  bool racketInRightHand() const { return racketRight_; }
  ModelHolder* currentRacketHolder() const;

  // --- clock, update and animation ---------------------------------------------------
  void resetClock() { clock_.resetClock(); }
  void advanceClock(float dt) { clock_.advanceClock(dt); }
  float modelTime() const { return clock_.time(); }
  float lastStep() const { return clock_.step(); }
  // One model step: face fade, animation, torso twist, look-at, transforms,
  // motion requests, feet, ponytail.
  void update();
  // The pose of the current animation time and the transforms, without
  // advancing anything (for poses taken at rest).
  void pose();

  // Nothing happens for an animation the set lacks, one of another key
  // scheme than the standard one, or one the skeleton refuses (false then).
  // A blend asked for before any pose exists starts without one.
  bool playAnimation(int id, float time, float speed, bool loop, bool rootMotion);
  bool blendToAnimation(int id, float time, float blendRate, float speed, bool loop, bool rootMotion);
  void setSpeed(float speed) { clock_.setSpeed(speed); }
  void setLooping(bool loop) { clock_.setLooping(loop); }
  int currentAnimation() const { return animationId_; }
  const TagList* currentTags() const { return tags_; }
  float speed() const { return clock_.speed(); }
  bool isBlending() const { return clock_.isBlending(); }
  float blendWeight() const { return clock_.blendWeight(); }
  float animationTime() const { return clock_.animationTime(); }
  float timeSinceStart() const { return clock_.timeSinceStart(); }
  // The usable length of that animation (the current one for a negative id); 0 when none.
  float animationLength(int id) const;
  bool isPlaying() const { return clock_.isPlaying(); }
  bool isLooping() const { return clock_.isLooping(); }
  bool keepsRootMotion() const { return clock_.keepsRootMotion(); }
  AnimationSet* animationSet() const { return set_; }

  // --- placement and motion ------------------------------------------------------------
  void place(float x, float z, float yaw, float height);
  void resetPlacement();
  void setPosition(const Vec3& v) { position_ = v; }
  const Vec3& position() const { return position_; }
  void clearPosition() { position_ = Vec3{0, 0, 0}; }
  void setYaw(float yaw) { yaw_ = AnimationClock::NormaliseYaw(yaw); }
  float yaw() const { return yaw_; }
  // The body frame's position after the last placement.
  const Vec3& rootPosition() const { return rootPosition_; }
  // Moves the body frame (and the root position) there at once.
  void setRootPosition(const Vec3& v);
  // Moves the placement, the body frame and the ponytail together at once.
  void shiftBy(const Vec3& delta);
  void requestForwardMove(float speed, float heading);
  void requestMove(float xRate, float zRate);
  void setFacing(float yaw);
  void setTargetYaw(float yaw) { clock_.setTargetYaw(yaw); }
  void setTurnRate(float rate) { clock_.setTurnRate(rate); }
  void setTurnInPlace(bool on) { clock_.setTurnInPlace(on); }
  float targetYaw() const { return clock_.targetYaw(); }
  float turnRate() const { return clock_.turnRate(); }
  bool turnsInPlace() const { return clock_.turnsInPlace(); }
  float facing() const { return clock_.facing(); }
  // Clamped to -180..180; -1 when the body has none of the twisted bones.
  int setTorsoTwist(float angle);
  float torsoTwist() const { return twist_; }

  // --- head and feet -------------------------------------------------------------------
  void enableLookAt(bool on) { look_.enable(on); }
  void setLookTarget(const Vec3& point) { look_.setTarget(point); }
  void setLookLimits(float maxHorizontal, float maxVertical, float minDistance, float maxDistance);
  float lookWeight() const { return lookWeight_; }
  bool footDown(bool right) const { return feet_.footDown(right ? 1 : 0); }
  float footSpeed(bool right) const { return feet_.footSpeed(right ? 1 : 0); }
  float footAngle(bool right) const { return feet_.footAngle(right ? 1 : 0); }
  bool footDirection(bool right, Vec3* out) const { return feet_.footDirection(right ? 1 : 0, out); }
  Frame* footFrameRecord(bool right) const { return footFrame(right); }
  void resetFootTracking() { feet_.reset(); }
  void setFootThresholds(float speed, float height) { feet_.setThresholds(speed, height); }

  // --- what the rest of the game reads ------------------------------------------------
  AtomicGroup* body() const { return body_.group(); }
  Frame* bodyFrame() const;
  AnimHierarchy* hierarchy() const { return hierarchy_; }
  // The world matrix of a bone by node id; null when the body lacks it.
  const Matrix* boneMatrix(std::int32_t boneId) const;
  const BoundingBox& bounds() const { return box_; }
  float sphereRadius() const { return radius_; }
  HairChain& ponytail() { return hair_; }
  const HairChain& ponytail() const { return hair_; }
  const Matrix& lookBoneMatrix() const { return lookBoneCopy_; }

 private:
  struct Attachment {
    Frame* frame = nullptr;
    std::int32_t bone = -1;
    Matrix offset{};
  };

  int buildParts(AtomicGroupHandle& heads, bool ponytailRead, int hairPreset);
  int findMorphAtomic();
  int enableSkinnedAtomics();
  int setupHierarchy();
  void unifyBounds();
  void collectHeads();
  int createInterpolators();
  void clearAttachments();
  void initMorph();
  void destroyFrames();
  void resetAnimation();

  bool startAnimation(int id, float time, float speed, bool loop, bool rootMotion, bool blend, float rate);
  void setInterpolatorTime(float t);
  void advanceAnimation();
  void boneBlend();
  void applyTorsoTwist();
  void lookAtControl();
  void transformUpdate();
  void placeBodyFrame();
  void applyLookAtBone();
  void updateAttachments();
  void applyMotionRequests();
  void trackFeet();
  void applyRootMotion();
  void resetRootPosition();
  void refreshPlacement() { position_.y = placeHeight_ - baseHeight_; }
  std::int32_t boneIndex(std::int32_t id) const { return GetHierarchyNodeIndex(hierarchy_, id); }

  // body
  AtomicGroupHandle body_;
  AnimHierarchy* hierarchy_ = nullptr;  // owned by the body's frames
  VectorArray* vectors_ = nullptr;      // owned by the body group
  BoundingBox box_{};
  Vec3 sphereCentre_{0, 0, 0};
  float radius_ = 0;

  // animation state: the output pose, the target animation and the source
  // pose a blend starts from
  AnimHierarchy* output_ = nullptr;
  AnimHierarchy* target_ = nullptr;
  AnimHierarchy* source_ = nullptr;
  bool poseValid_ = false, animationOnTarget_ = false;
  Animation* targetAnimation_ = nullptr;
  bool keysChanged_ = false;
  Vec3 blendOrigin_{0, 0, 0};
  float turnYaw_ = 0;
  Vec3 targetRootT_{0, 0, 0}, sourceRootT_{0, 0, 0};
  Quaternion targetRootQ_{{0, 0, 0}, 1}, sourceRootQ_{{0, 0, 0}, 1};
  AnimationClock clock_;
  int animationId_ = -1;
  const TagList* tags_ = nullptr;

  // placement
  Vec3 position_{0, 0, 0};
  float yaw_ = 0;
  Vec3 rootPosition_{0, 0, 0};
  float baseHeight_ = 0, placeHeight_ = 0, placeX_ = 0, placeZ_ = 0, placeYaw_ = 0;
  bool forwardRequested_ = false, moveRequested_ = false;
  float forwardSpeed_ = 0, forwardHeading_ = 0, xRate_ = 0, zRate_ = 0;

  // heads
  int headCount_ = 0;
  std::array<Atomic*, kMaxHeads> heads_{};
  int selectedHead_ = -1;

  // face
  Atomic* morphSource_ = nullptr;  // out of the body group while the model is built
  Atomic* morphTarget_ = nullptr;
  int morphCount_ = 0, morphFrom_ = 0, morphTo_ = 0;
  float morphWeight_ = 0;
  bool morphActive_ = false;
  float morphSpeed_ = 1.0f, morphStart_ = 0;
  bool morphFading_ = false;

  // attachments and look-at bone
  std::array<Attachment, kMaxAttachments> attachments_{};
  int attachmentCount_ = 0;
  std::int32_t lookBone_ = -1;
  Vec3 lookPoint_{0, 100, 0};
  float lookWeight_ = 0;
  Matrix lookBoneCopy_{};

  // shadow body
  AtomicGroupHandle ownShadow_;
  const AtomicGroupHandle* sharedShadow_ = nullptr;

  HairChain hair_;
  AnimationSet* set_ = nullptr;

  // frames
  Frame* racketFrame_ = nullptr;
  bool racketRight_ = true;
  Frame* handRight_ = nullptr;
  Frame* handLeft_ = nullptr;
  Frame* footRight_ = nullptr;
  Frame* footLeft_ = nullptr;

  FootTracker feet_;

  // torso twist: bones 259, 258, 300 and 2
  bool twistFound_ = false;
  std::array<std::int32_t, 4> twistBones_{-1, -1, -1, -1};
  float twist_ = 0;

  LookControl look_;

  int racketSlot_ = -1;
  std::array<ModelHolder*, kRacketSlots> rackets_{};
};
