/*
 * Drives a player model's animations and movement, and writes the commands as byte messages to the
 * body's recorder so that they can be replayed. In play, update starts the next queued or default
 * animation when the current one is over, then replayUpdate hands pending movement to the model
 * and steps it. In a replay, applyMessage decodes the messages and acts on the model without
 * recording them again. The two directions share one layout, so the message lengths, the writers
 * and applyMessage have to change together. reset binds the body and comes first.
 */
#include "game/sim/player/anim_control.h"

#include <span>

#include "game/sim/player/player_body.h"
#include "game/sim/replay_buffer.h"
#include "le_bytes.h"

namespace anim_message {

// The length includes the two header bytes: kBlend has six 4-byte values, so 2 + 24 = 26. Zero
// marks an unknown type, which applyMessage rejects.
int LengthOf(int type) {
  switch (type) {
    case kPlace:
    case kLookTarget: return 14;
    case kSnapshot: return 62;
    case kPlay: return 22;
    case kBlend: return 26;
    case kMove: return 10;
    case kRun:
    case kTorsoTwist:
    case kMorphTarget:
    case kLookAt:
    case kTargetYaw:
    case kTurnRate:
    case kTurnInPlace:
    case kFacing:
    case kLooping:
    case kSpeed: return 6;
    default: return 0;
  }
}

}  // namespace anim_message

namespace {

using namespace anim_message;

// One message under construction: type and length, then the payload.
struct Message {
  // Sized for kSnapshot, the longest message; a longer type needs a larger buffer here.
  std::uint8_t bytes[62] = {};
  ByteWriter out{std::span<std::uint8_t>(bytes)};
  explicit Message(Type type) {
    out.u8(type);
    out.u8(static_cast<std::uint8_t>(LengthOf(type)));
  }
};

void PutVec3(ByteWriter& w, const Vec3& v) {
  w.f32(v.x);
  w.f32(v.y);
  w.f32(v.z);
}

Vec3 GetVec3(ByteReader& r) {
  // The reads stand in a declaration, which runs them from left to right; as arguments of a
  // function call their order would be unspecified and the coordinates could be swapped.
  const float x = r.f32(), y = r.f32(), z = r.f32();
  return {x, y, z};
}

}  // namespace

void AnimControl::recordMessage(const std::uint8_t* message) {
  // Without a body or recorder the message is dropped. No size is passed along, as the second byte
  // of the message holds it.
  if (body != nullptr && body->recorder != nullptr) body->recorder->record(message);
}

void AnimControl::reset(PlayerBody* b) {
  body = b;
  // With current at 0, a playNow of animation 0 right after a reset counts as already playing and
  // starts nothing. The default command is left as it was.
  current = previous = lastStep = 0;
  clearQueue();
  waitFlag = 0;
  waitTime = 0;
  snapshotRecorded = false;
  runRequest = moveRequest = false;
  runSpeed = 0;
  moveRates[0] = moveRates[1] = 0;
}

// Records the command even if there is no model, then plays it. The order of the fields has to
// match the kPlay and kBlend case in applyMessage.
void AnimControl::start(const AnimCommand& c, bool blend) {
  PlayerModelInterface* model = body != nullptr ? body->model : nullptr;
  Message m(blend ? kBlend : kPlay);
  m.out.i32(c.animation);
  m.out.f32(c.start);
  if (blend) m.out.f32(c.blend);
  m.out.f32(c.speed);
  m.out.i32(c.loop);
  m.out.i32(c.hold);
  recordMessage(m.bytes);
  if (model != nullptr) {
    if (blend) {
      model->blendToAnimation(c.animation, c.start, c.blend, c.speed, c.loop, c.hold);
    } else {
      model->playAnimation(c.animation, c.start, c.speed, c.loop, c.hold);
      // A hard cut makes the pose jump, so foot tracking starts over; a blend carries on with it.
      model->resetFootTracking();
    }
    if (c.animation == anim::kRun) {
      model->setFootThresholds(5, 25);
    } else {
      model->setFootThresholds(2, 15);
    }
  }
  previous = current;
  current = c.animation;
  // Makes update record a new snapshot once the change of animation has settled.
  snapshotRecorded = false;
}

void AnimControl::playNow(int animation, float s, float blend, float speed, int loop, int hold) {
  // The queue is emptied even if the animation is already playing, so commands waiting behind it
  // are lost either way.
  clearQueue();
  if (animation == current) return;
  start({animation, s, blend, speed, loop, hold}, true);
  waitFlag = 0;
}

void AnimControl::playNowThenWait(int animation, float s, float wait, float blend, float speed) {
  playNow(animation, s, blend, speed, 0, 0);
  // Set after playNow, which clears the flag when it starts an animation. If the animation was
  // already running, the wait is measured on its current time.
  waitFlag = 1;
  waitTime = wait;
}

bool AnimControl::enqueue(int animation, float s, float blend, float speed, int loop, int hold) {
  // A full queue refuses the new command and keeps the old ones; the caller learns of it only
  // through the result.
  if (queueCount >= kQueueSize) return false;
  queue[writeIndex] = {animation, s, blend, speed, loop, hold};
  writeIndex = (writeIndex + 1) % kQueueSize;
  ++queueCount;
  return true;
}

void AnimControl::setDefault(int animation, float s, float blend, float speed, int loop, int hold) {
  defaultCommand = {animation, s, blend, speed, loop, hold};
}

void AnimControl::play(int animation, float s, float speed, int loop, int hold) {
  // Unlike playNow, this cuts without a blend, restarts an animation that is already current and
  // leaves the queue alone.
  start({animation, s, 0, speed, loop, hold}, false);
}

void AnimControl::place(float x, float z, float facing) {
  Message m(kPlace);
  m.out.f32(x);
  m.out.f32(z);
  m.out.f32(facing);
  recordMessage(m.bytes);
  if (body == nullptr || body->model == nullptr) return;
  body->model->place(x, z, facing, 0);
  body->model->resetFootTracking();
}

// Writes the model's whole state, fifteen 4-byte values, in the order applyMessage reads them. The
// caller has to make sure that body and model exist, as update does.
void AnimControl::recordSnapshot() {
  PlayerModelInterface* model = body->model;
  Message m(kSnapshot);
  PutVec3(m.out, model->position());
  m.out.f32(model->yaw());
  m.out.i32(current);
  PutVec3(m.out, model->rootPosition());
  m.out.f32(model->animationTime());
  m.out.f32(model->speed());
  m.out.i32(model->isLooping() ? 1 : 0);
  m.out.i32(model->keepsRootMotion() ? 1 : 0);
  m.out.f32(model->targetYaw());
  m.out.f32(model->turnRate());
  m.out.i32(model->turnsInPlace());
  recordMessage(m.bytes);
  snapshotRecorded = true;
}

void AnimControl::update() {
  // Taken before a new animation can start, so lastStep differs from current after a step that
  // switched.
  lastStep = current;
  if (body == nullptr || body->model == nullptr) return;
  PlayerModelInterface* model = body->model;
  // A wait lets the next command in before the animation ends: with waitTime 0.4 it starts once
  // the animation's time reaches 0.4.
  if (!model->isPlaying() || (waitFlag != 0 && model->animationTime() >= waitTime)) {
    waitFlag = 0;
    if (queueCount > 0) {
      const AnimCommand next = queue[readIndex];
      readIndex = (readIndex + 1) % kQueueSize;
      --queueCount;
      start(next, true);
    } else {
      // With nothing queued the default command takes over, and it is started again each time it
      // runs out.
      start(defaultCommand, true);
    }
  }
  replayUpdate();
  // A snapshot names a single animation and could not describe a blend, so it waits until the
  // blend is over. It follows the model's step and holds the state after it.
  if (!snapshotRecorded && !model->isBlending()) recordSnapshot();
}

void AnimControl::replayUpdate() {
  if (body == nullptr || body->model == nullptr) return;
  PlayerModelInterface* model = body->model;
  if (runRequest) model->requestForwardMove(runSpeed, model->facing() + body->facingOffset);
  if (moveRequest) model->requestMove(moveRates[0], moveRates[1]);
  // Requests last one step only, so a run or move has to be requested again for each step in which
  // the player should keep moving.
  runRequest = moveRequest = false;
  model->update();
}

void AnimControl::setRunSpeed(float speed) {
  Message m(kRun);
  m.out.f32(speed);
  recordMessage(m.bytes);
  runRequest = true;
  runSpeed = speed;
}

void AnimControl::setMoveRates(float x, float z) {
  Message m(kMove);
  m.out.f32(x);
  m.out.f32(z);
  recordMessage(m.bytes);
  moveRequest = true;
  moveRates[0] = x;
  moveRates[1] = z;
}

// The setters record the caller's value first and then apply it if there is a model, so a
// recording does not depend on one being present.
#define CM_FLOAT_SETTER(Name, Type, Call)                             \
  void AnimControl::Name(float v) {                                   \
    Message m(Type);                                                  \
    m.out.f32(v);                                                     \
    recordMessage(m.bytes);                                           \
    if (body != nullptr && body->model != nullptr) body->model->Call; \
  }
#define CM_INT_SETTER(Name, Type, Call)                               \
  void AnimControl::Name(int v) {                                     \
    Message m(Type);                                                  \
    m.out.i32(v);                                                     \
    recordMessage(m.bytes);                                           \
    if (body != nullptr && body->model != nullptr) body->model->Call; \
  }

// The two yaw setters subtract 90 only for the model and record the raw value; applyMessage
// subtracts it again on replay. setFacing(90) thus records 90 and gives the model 0 both times.
CM_FLOAT_SETTER(setTorsoTwist, kTorsoTwist, setTorsoTwist(v))
CM_INT_SETTER(showMorphTarget, kMorphTarget, showMorphTarget(v))
CM_INT_SETTER(enableLookAt, kLookAt, enableLookAt(v))
CM_FLOAT_SETTER(setTargetYaw, kTargetYaw, setTargetYaw(v - 90))
CM_FLOAT_SETTER(setTurnRate, kTurnRate, setTurnRate(v))
CM_INT_SETTER(setTurnInPlace, kTurnInPlace, setTurnInPlace(v))
CM_FLOAT_SETTER(setFacing, kFacing, setFacing(v - 90))
CM_INT_SETTER(setLooping, kLooping, setLooping(v))
CM_FLOAT_SETTER(setSpeed, kSpeed, setSpeed(v))

#undef CM_FLOAT_SETTER
#undef CM_INT_SETTER

void AnimControl::setLookTarget(const float* p) {
  Message m(kLookTarget);
  // Reads three floats from p without a null check.
  const Vec3 v{p[0], p[1], p[2]};
  PutVec3(m.out, v);
  recordMessage(m.bytes);
  if (body != nullptr && body->model != nullptr) body->model->setLookTarget(v);
}

void AnimControl::applyMessage(const std::uint8_t* message) {
  if (message == nullptr || body == nullptr || body->model == nullptr) return;
  const int type = message[0], length = message[1];
  // The stored length has to equal the one for its type, which also guarantees that length - 2
  // below is positive and that the reads stay within the message.
  if (LengthOf(type) == 0 || LengthOf(type) != length) return;
  PlayerModelInterface* model = body->model;
  ByteReader r({message + 2, static_cast<std::size_t>(length - 2)});
  switch (type) {
    case kPlace: {
      const float x = r.f32(), z = r.f32(), facing = r.f32();
      model->place(x, z, facing, 0);
      model->resetFootTracking();
      break;
    }
    case kSnapshot: {
      const Vec3 position = GetVec3(r);
      const float yaw = r.f32();
      const int animation = r.i32();
      const Vec3 root = GetVec3(r);
      const float time = r.f32(), speed = r.f32();
      const int loop = r.i32(), hold = r.i32();
      const float targetYaw = r.f32(), turnRate = r.f32();
      const int turnInPlace = r.i32();
      model->setPosition(position);
      model->setYaw(yaw);
      model->setRootPosition(root);
      model->playAnimation(animation, time, speed, loop, hold);
      // The snapshot took this angle from the model itself, so unlike kFacing it needs no 90
      // subtracted.
      model->setFacing(targetYaw);
      model->setTurnRate(turnRate);
      model->setTurnInPlace(turnInPlace);
      previous = current;
      current = animation;
      break;
    }
    case kPlay:
    case kBlend: {
      AnimCommand c;
      c.animation = r.i32();
      c.start = r.f32();
      // Only kBlend carries this value; reading it for kPlay would shift all the fields after it.
      if (type == kBlend) c.blend = r.f32();
      c.speed = r.f32();
      c.loop = r.i32();
      c.hold = r.i32();
      if (type == kBlend) {
        model->blendToAnimation(c.animation, c.start, c.blend, c.speed, c.loop, c.hold);
      } else {
        model->playAnimation(c.animation, c.start, c.speed, c.loop, c.hold);
        model->resetFootTracking();
      }
      previous = current;
      current = c.animation;
      break;
    }
    case kRun:
      // Only stored here, as in setRunSpeed; the model gets it in the next replayUpdate, so a
      // replay has to call that after applying a step's messages.
      runRequest = true;
      runSpeed = r.f32();
      break;
    case kMove:
      moveRequest = true;
      moveRates[0] = r.f32();
      moveRates[1] = r.f32();
      break;
    case kTorsoTwist: model->setTorsoTwist(r.f32()); break;
    case kMorphTarget: model->showMorphTarget(r.i32()); break;
    case kLookTarget: model->setLookTarget(GetVec3(r)); break;
    case kLookAt: model->enableLookAt(r.i32()); break;
    case kTargetYaw: model->setTargetYaw(r.f32() - 90); break;
    case kTurnRate: model->setTurnRate(r.f32()); break;
    case kTurnInPlace: model->setTurnInPlace(r.i32()); break;
    case kFacing: model->setFacing(r.f32() - 90); break;
    case kLooping: model->setLooping(r.i32()); break;
    case kSpeed: model->setSpeed(r.f32()); break;
    default: break;
  }
}
