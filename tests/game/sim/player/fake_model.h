// A player model without a skeleton for the player's tests: it keeps the
// animation player, placement, turning and motion requests as the model does,
// moves by a root velocity per animation, and poses its racket at a point per
// animation. Every call it receives is counted by name.
#pragma once

#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "game/sim/player/player_model_interface.h"

// Time moves in two steps: advanceClock() sets the step length and update() spends it on
// animation, turning and movement. A second update() without a new clock step would spend the same
// step again. Getters report the state as the last call left it, so animationTime() does not
// follow the clock until update() runs.
class FakeModel : public PlayerModelInterface {
 public:
  struct Clip {
    float length = 1.0f;
    float contact = -1;          // tag time (key 1), -1 none
    Vec3 rootVelocity{0, 0, 0};  // cm/s in the model's own axes, with the root-motion flag
    Vec3 racket{-50, 100, 40};   // racket point at contact, model at the origin
  };

  std::map<int, Clip> clips;
  bool racket = true;
  // Filled by update, playAnimation, blendToAnimation, place, fadeToMorphTarget and poseAtOrigin.
  // Reading a name that was not called gives 0 and adds an entry.
  std::map<std::string, int> calls;

  float time = 0, step = 0;
  int id = -1;
  float animTime = 0, startAnimTime = 0, startTime = 0, animSpeed = 1;
  bool playing = false, looping = false, hold = false, blending = false;
  float blendStart = 0, blendRate = 1;
  Vec3 pos{0, 0, 0}, rootOffset{0, 0, 0};
  float modelYaw = 0, bodyYaw = 0, target = 0, rate = 0;
  int turnInPlace = 0;
  bool forward = false, move = false;
  float forwardSpeed = 0, forwardHeading = 0, xRate = 0, zRate = 0;
  float twist = 0;
  int lookAt = 0, morph = 0, morphTarget = 0, racketSlot = -1, racketHand = 1;
  Vec3 lookTarget{0, 0, 0};

  // An id with no entry gets a default clip of 1 s without a contact tag. The const lookup uses
  // find, so asking adds nothing to the map.
  Clip clip(int i) const {
    auto it = clips.find(i);
    return it == clips.end() ? Clip{} : it->second;
  }
  // fmod keeps the sign of its argument, so negative angles need the extra turn: -90 becomes 270,
  // and 450 becomes 90.
  static float Norm(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
  }
  // A positive angle turns +z towards +x: (0, 0, 1) turned by 90 degrees gives (1, 0, 0). Height
  // is untouched.
  static Vec3 TurnY(const Vec3& v, float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f, c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
  }

  void advanceClock(float dt) override {
    step = dt;
    time += dt;
  }
  void update() override {
    ++calls["update"];
    if (playing && time >= startTime) {
      const float len = clip(id).length;
      if (looping) {
        animTime += step * animSpeed;
        // Wraps by whole lengths, ten at most per update, and leaves a clip of zero length alone
        // so that the loop cannot spin on it.
        for (int i = 0; i < 10 && animTime > len && len > 0; ++i) animTime -= len;
      } else {
        // Worked out from the start rather than summed step by step: started at 0.25 with speed
        // 1.3, it stands at 0.9 after half a second.
        const float t = startAnimTime + (time - startTime) * animSpeed;
        if (t < len) {
          animTime = t;
        } else {
          // Stops just short of the end and keeps the id, so currentAnimation() still names the
          // finished clip while isPlaying() turns false.
          animTime = len - 0.0001f;
          playing = false;
        }
      }
      if (hold) {
        // Root motion follows both yaws and the animation speed: 60 cm/s at speed 1 over a 0.02 s
        // step moves 1.2 cm. The step in which a clip ends still moves in full.
        const Vec3 v = TurnY(clip(id).rootVelocity, modelYaw + bodyYaw);
        const float k = step * animSpeed;
        pos = {pos.x + v.x * k, pos.y, pos.z + v.z * k};
      }
    }
    // The rate is in blends per second, so a rate of 6 ends the blend after about 0.17 s.
    if (blending && (time - blendStart) * blendRate > 1) blending = false;
    if (turnInPlace) {
      // Takes the shorter way round: from 350 to 10 the difference is -340, which becomes 20. The
      // turn is a share of what remains, so rate 5 with a 0.02 s step covers 2 of those 20
      // degrees.
      float d = target - bodyYaw;
      if (d > 180) d -= 360;
      if (d < -180) d += 360;
      bodyYaw = Norm(bodyYaw + rate * step * d);
    }
    if (forward) {
      const Vec3 v = TurnY({0, 0, forwardSpeed * step}, forwardHeading);
      pos = {pos.x + v.x, pos.y, pos.z + v.z};
    }
    if (move) pos = {pos.x + xRate * step, pos.y, pos.z + zRate * step};
    // A movement request lasts for one update and must be made again before the next one.
    forward = move = false;
  }
  void start(int i, float t, float speed, int loop, int h) {
    // An id above 95 without a clip leaves the current animation running, though the callers still
    // count the call and set their blend flag. Ids up to 95 need no entry and play the default
    // clip.
    if (clips.count(i) == 0 && i > 95) return;
    id = i;
    animTime = startAnimTime = t;
    startTime = time;
    animSpeed = speed;
    looping = loop != 0;
    hold = h != 0;
    playing = true;
  }
  void playAnimation(int i, float t, float speed, int loop, int h) override {
    ++calls["playAnimation"];
    start(i, t, speed, loop, h);
    blending = false;
  }
  void blendToAnimation(int i, float t, float r, float speed, int loop, int h) override {
    ++calls["blendToAnimation"];
    start(i, t, speed, loop, h);
    blending = true;
    blendStart = time;
    blendRate = r;
  }
  void setSpeed(float s) override {
    if (playing) {
      // Rebases the start on the current animation time, so a new speed does not make the clip
      // jump. As a result timeSinceStart() counts from zero again.
      startAnimTime = animTime;
      startTime = time;
      animSpeed = s;
    }
  }
  void setLooping(int l) override { looping = l != 0; }
  int currentAnimation() const override { return id; }
  float speed() const override { return animSpeed; }
  bool isBlending() const override { return blending; }
  float animationTime() const override { return animTime; }
  float timeSinceStart() const override { return playing ? time - startTime : 0; }
  bool isPlaying() const override { return playing; }
  bool isLooping() const override { return looping; }
  bool keepsRootMotion() const override { return hold; }
  // A negative id asks for the length of the current animation.
  float animationLength(int i) const override { return clip(i < 0 ? id : i).length; }
  int tagTime(int i, int key, float* t) const override {
    // Only key 1 exists, and on failure the output is left unwritten.
    const Clip c = clip(i);
    if (key != 1 || c.contact < 0) return -1;
    *t = c.contact;
    return 0;
  }
  void place(float x, float z, float yaw, float height) override {
    ++calls["place"];
    pos = {x, height, z};
    rootOffset = {0, 0, 0};
    modelYaw = Norm(yaw);
  }
  Vec3 position() const override { return pos; }
  void setPosition(const Vec3& p) override { pos = p; }
  void shiftBy(const Vec3& d) override { pos = {pos.x + d.x, pos.y + d.y, pos.z + d.z}; }
  float yaw() const override { return modelYaw; }
  void setYaw(float y) override { modelYaw = Norm(y); }
  Vec3 rootPosition() const override { return {pos.x + rootOffset.x, pos.y + rootOffset.y, pos.z + rootOffset.z}; }
  // The root is kept as an offset from the position, so setting it does not move the model, and
  // moving the model carries it along.
  void setRootPosition(const Vec3& p) override { rootOffset = {p.x - pos.x, p.y - pos.y, p.z - pos.z}; }
  void requestForwardMove(float s, float h) override {
    forward = true;
    forwardSpeed = s;
    forwardHeading = h;
  }
  void requestMove(float x, float z) override {
    move = true;
    xRate = x;
    zRate = z;
  }
  // Moves the target as well, so that no turn towards an older target is left over.
  void setFacing(float y) override { bodyYaw = target = Norm(y); }
  void setTargetYaw(float y) override { target = Norm(y); }
  void setTurnRate(float r) override { rate = r; }
  void setTurnInPlace(int f) override { turnInPlace = f; }
  float facing() const override { return bodyYaw; }
  float targetYaw() const override { return target; }
  float turnRate() const override { return rate; }
  int turnsInPlace() const override { return turnInPlace; }
  int setTorsoTwist(float a) override {
    twist = a;
    return 0;
  }
  void enableLookAt(int f) override { lookAt = f; }
  void setLookTarget(const Vec3& p) override { lookTarget = p; }
  void showMorphTarget(int t) override { morphTarget = t; }
  void fadeToMorphTarget(int t, float) override {
    ++calls["fadeToMorphTarget"];
    morphTarget = t;
  }
  void setMorphActive(int f) override { morph = f; }
  void resetFootTracking() override {}
  void setFootThresholds(float, float) override {}
  bool handMatrix(int right, Matrix* out) const override {
    *out = Matrix{};
    out->right = {1, 0, 0};
    out->up = {0, 1, 0};
    out->at = {0, 0, 1};
    // Each hand lies 30 cm to its side, the right one at negative x. The point turns with both
    // yaws, but the axes above stay fixed.
    const Vec3 hand = TurnY({right ? -30.0f : 30.0f, 150, 10}, modelYaw + bodyYaw);
    out->pos = {pos.x + hand.x, pos.y + hand.y, pos.z + hand.z};
    return true;
  }
  int selectRacket(int slot, int hand) override {
    racketSlot = slot;
    racketHand = hand;
    return 0;
  }
  bool hasRacket() const override { return racket; }
  bool racketMatrix(Matrix* out) const override {
    if (!racket) return false;
    *out = Matrix{};
    out->right = {1, 0, 0};
    out->up = {0, 1, 0};
    out->at = {0, 0, 1};
    // The racket point lies 50 cm along the frame's at axis.
    out->pos = {posed.x, posed.y, posed.z - 50};
    return true;
  }
  // Leaves the model at the origin, so a caller that needs its old place must save and restore it.
  // The root offset is the travel up to the given time, while the racket point is the same for
  // every time.
  int poseAtOrigin(int i, float t) override {
    ++calls["poseAtOrigin"];
    const Clip c = clip(i);
    posed = c.racket;
    rootOffset = {c.rootVelocity.x * t, 0, c.rootVelocity.z * t};
    pos = {0, 0, 0};
    return 0;
  }

  Vec3 posed{0, 0, 0};

  // Every row of the shot table, the steps and the serves with a contact tag.
  static FakeModel WithStrokes() {
    FakeModel m;
    for (int i = 0; i < 96; ++i) m.clips[i].length = 1.0f;
    for (int i = 17; i <= 18; ++i) m.clips[i] = {1.4f, 0.9f, {0, 0, 0}, {-20, 230, 20}};
    // A tag at 0.54 s less the 0.04 s lead gives a hit time of 0.5 s.
    for (int i = 22; i <= 60; ++i) m.clips[i].contact = 0.54f;
    m.clips[7].rootVelocity = {60, 0, 0};
    m.clips[8].rootVelocity = {-60, 0, 0};
    // At 60 cm/s, half a second makes a step of 30 cm to either side.
    m.clips[7].length = m.clips[8].length = 0.5f;
    m.clips[20].rootVelocity = {100, 0, 0};
    m.clips[21].rootVelocity = {-100, 0, 0};
    return m;
  }
};

// Strokes with racket points by class, for a player of side 1 standing at
// (800, 0, 0) and facing the net, where a model point (x, y, z) lies on court
// at (800 - z, y, x): smashes overhead, blocks in front, backhands on his
// left (court z 50), forehands on his right (court z -50), the rest far off.
inline FakeModel StrokesByClass() {
  FakeModel m = FakeModel::WithStrokes();
  for (int i = 22; i <= 60; ++i) {
    // The starting value serves ids 42 to 60 and lands at (760, 300, 300) on court, out of reach.
    // A backhand point (50, 100, 40) lands at (760, 100, 50).
    Vec3 r{300, 300, 40};
    if (i <= 23)
      r = {-30, 250, 40};
    else if (i <= 29)
      r = {0, 130, 80};
    else if (i <= 35)
      r = {50, 100, 40};
    else if (i <= 41)
      r = {-50, 100, 40};
    m.clips[i].racket = r;
  }
  // Forehand hit times (contact less 0.04 s): 0.5, 0.75, 0.4, 0.6, 0.6, 0.6.
  const float contacts[6] = {0.54f, 0.79f, 0.44f, 0.64f, 0.64f, 0.64f};
  for (int k = 0; k < 6; ++k) m.clips[36 + k].contact = contacts[k];
  return m;
}
