// The sample player read back from the mounted pack ("data\..." paths) and
// held as the game holds a player: the head set's atomic moved into the body,
// the body's hierarchy driving every skinned atomic, and the racket's frame
// following the right hand. Used by the pictures and the skinning benchmark.
#pragma once

#include <vector>

#include "engine/core/kernel/vector.h"

struct Animation;
struct AnimHierarchy;
struct Atomic;
struct AtomicGroup;
struct Camera;
struct Frame;
struct Light;
struct Raster;
struct World;

namespace makedata {

// Places `frame` at `position` with its at vector along `direction` and y
// kept up.
void LookAlong(Frame* frame, const Vec3& position, Vec3 direction);

// Every animation chunk of a packed set in order (the tag chunks between them
// skipped); empty when the file is missing or one animation fails to read.
std::vector<Animation*> ReadAnimationSet(const char* path);
void DestroyAnimations(std::vector<Animation*>& animations);

class PosedPlayer {
 public:
  PosedPlayer() = default;
  ~PosedPlayer() { destroy(); }
  PosedPlayer(const PosedPlayer&) = delete;
  PosedPlayer& operator=(const PosedPlayer&) = delete;

  // The body, head set `headSet` (1..8) and the racket; false when any of
  // them cannot be read or the body has no hierarchy.
  bool read(int headSet = 1);
  // Any body and head set by name ("femhb2", "femh03"), wearing head variant
  // `variant` (0 for the user id 20) and holding racket `racket` (1..10).
  bool read(const char* body, const char* headSet, int variant, int racket = 1);
  void destroy();

  // Standing at `at` (centimetres), turned `heading` degrees about y from
  // facing +z.
  void place(const Vec3& at, float heading);
  // Plays the animation from engine time `time` and updates the pose.
  bool play(Animation* animation, float time);
  bool advance(float seconds);
  // The face shows expression `e` of the body's morph source (0 neutral,
  // effort, joy, dismay); false when the body has no such expression.
  bool showExpression(int e);
  // Without skinning the body's atomics are drawn by the ordinary atomic
  // pipeline in their bind pose, the racket where the bind pose holds it.
  void setSkinned(bool skinned);
  // The hierarchy's matrices and the racket's frame from them.
  bool update();
  bool render();

  AtomicGroup* body() const { return body_; }
  AtomicGroup* racket() const { return racket_; }
  AnimHierarchy* hierarchy() const { return hierarchy_; }

 private:
  AtomicGroup* body_ = nullptr;
  AtomicGroup* racket_ = nullptr;
  // The face's expressions, out of the body so that they are never drawn.
  Atomic* expressions_ = nullptr;
  AnimHierarchy* hierarchy_ = nullptr;
  // Each bone's offset from its parent in the body's own proportions: the
  // translations of its frames, played in place of the animation's.
  std::vector<Vec3> offsets_;
  bool skinned_ = true;
};

// A venue's world (the sample court's hall, stad01, unless another is named)
// with a sun and a camera of the given size in it.
class CourtView {
 public:
  CourtView() = default;
  ~CourtView() { close(); }
  CourtView(const CourtView&) = delete;
  CourtView& operator=(const CourtView&) = delete;

  bool open(int width, int height, const char* world = "data\\stadium\\stad01.bsp");
  void close();
  // The camera at `eye` looking at `target`, seeing `across` centimetres
  // from side to side at the distance of the target.
  void look(const Vec3& eye, const Vec3& target, float across);
  // Clears to the sky and draws the court; the players are drawn between
  // begin and end.
  bool begin();
  bool end();
  Camera* camera() const { return camera_; }
  World* world() const { return world_; }

 private:
  World* world_ = nullptr;
  Camera* camera_ = nullptr;
  Raster* colour_ = nullptr;
  Raster* depth_ = nullptr;
  Light* lights_[2] = {};
  int width_ = 0, height_ = 0;
};

}  // namespace makedata
