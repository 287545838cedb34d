// The sample player read back from the mounted pack ("data\..." paths) as
// the game builds a player (a PlayerModel), on the sample court with a sun and
// a camera. Used by the pictures and the skinning benchmark.
#pragma once

#include <vector>

#include "engine/core/maths/vector.h"

struct Animation;
struct AnimHierarchy;
struct AtomicGroup;
struct Camera;
struct Frame;
struct Light;
struct Raster;
struct World;
class PlayerModel;

namespace makedata {

// Places `frame` at `position` with its at vector along `direction` and y
// kept up.
void LookAlong(Frame* frame, const Vec3& position, Vec3 direction);

// Every animation chunk of a packed set in order (the tag chunks between them
// skipped); empty when the file is missing or one animation fails to read.
std::vector<Animation*> ReadAnimationSet(const char* path);
void DestroyAnimations(std::vector<Animation*>& animations);

// The sample player built as the game builds one: a PlayerModel of the man
// with a head set, the racket in his right hand, and both animation groups.
class PosedPlayer {
 public:
  PosedPlayer();
  ~PosedPlayer();
  PosedPlayer(const PosedPlayer&) = delete;
  PosedPlayer& operator=(const PosedPlayer&) = delete;

  // The body, head set `headSet` (1..8), the racket and the animations;
  // false when any of them cannot be read.
  bool read(int headSet = 1);
  // Any body and head set by name ("femhb2", "femh03"), wearing head variant
  // `variant` (0 for the user id 20) and holding racket `racket` (1..10).
  bool read(const char* body, const char* headSet, int variant, int racket = 1);
  void destroy();

  // The model's origin at `at` (centimetres), turned `heading` degrees about
  // y from facing +z.
  void place(const Vec3& at, float heading);
  // Plays animation `id` in a loop from engine time `time` (the game's
  // animation time + 0.04) and poses the model.
  bool play(int id, float time);
  // One model update `seconds` on.
  bool advance(float seconds);
  // The face shows expression `e` of the body's morph source (0 neutral,
  // effort, joy, dismay); false when the body has no such expression.
  bool showExpression(int e);
  // Without skinning the body's atomics are drawn by the ordinary atomic
  // pipeline in their bind pose.
  void setSkinned(bool skinned);
  // The body, then the racket.
  bool render();

  PlayerModel& model();
  AtomicGroup* body() const;
  Frame* racketFrame() const;
  // The skeleton; its matrices are in world space.
  AnimHierarchy* hierarchy() const;

 private:
  struct Parts;
  Parts* parts_;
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
