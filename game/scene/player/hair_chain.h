// A ponytail: a chain of up to 8 rigid segments hanging from the head, each
// turned by two angles with springs, damping and limits, swinging with the
// head's motion under gravity. The chain owns the ponytail model, whose
// segment atomics carry the ids 0xffff0000 + i.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"
#include "handles/engine_handles.h"

struct Atomic;

struct HairPreset {
  float length[8];
  float min1[8], max1[8];
  float min2[8], max2[8];
  // 0: angle 2 keeps its fixed minimum; otherwise the factor of the moving one.
  float movingFactor[8];
  float movingBase;
  std::int32_t count;
  Vec3 root;  // in the head bone's space
  float damping, dampingPerIndex;
  float stiffness;
  float motionFactor, motionFactorPerIndex;
};

inline constexpr int kHairPresetCount = 3;
extern const HairPreset kHairPresets[kHairPresetCount];
inline constexpr std::int32_t kHairSegmentId = std::int32_t(0xffff0000u);

float Distance3(const Vec3& a, const Vec3& b);

class HairChain {
 public:
  static constexpr int kMaxSegments = 8;

  HairChain() = default;
  ~HairChain() { model_.destroy(); }
  HairChain(const HairChain&) = delete;
  HairChain& operator=(const HairChain&) = delete;

  AtomicGroupHandle& model() { return model_; }
  const AtomicGroupHandle& model() const { return model_; }

  // -1 switches the ponytail off (0); other values outside 0..2 give -1.
  int setPreset(int i);
  int reset();
  // 0, or -1 when the head matrix has no scale; nothing without a preset.
  int step(float dt, const Matrix& head, const Matrix& neck);
  // Poses each segment's frame and draws the model atomic by atomic.
  int render();
  void shift(const Vec3& v) { root_ = root_ - v; }

  const HairPreset* preset() const { return preset_; }
  int segmentCount() const { return count_; }
  float angle1(int i) const { return angle1_[std::size_t(i)]; }
  float angle2(int i) const { return angle2_[std::size_t(i)]; }
  const Vec3& segmentStart(int i) const { return start_[std::size_t(i)]; }
  const Vec3& segmentEnd(int i) const { return end_[std::size_t(i)]; }
  float heading() const { return heading_; }
  float liftFactor() const { return lift_; }
  const Vec3& root() const { return root_; }

 private:
  void clearMotion();

  AtomicGroupHandle model_;
  int count_ = 0;
  const HairPreset* preset_ = nullptr;
  bool restart_ = true;
  float heading_ = 0;
  float lift_ = 0;
  Vec3 root_{0, 0, 0}, previousRoot_{0, 0, 0};
  std::array<Vec3, kMaxSegments> start_{}, end_{};
  std::array<float, kMaxSegments> velocity1_{}, velocity2_{}, angle1_{}, angle2_{};
  std::array<Atomic*, kMaxSegments> atomics_{};
};
