// A player's animation commands: a queue of ten with a default, the start of
// each animation, the continuous settings of the model, and the recording of
// every command into the replay stream so that a replay drives a model the
// same way (messages 3 to 18; byte 0 type, byte 1 length, then the payload,
// little-endian).
#pragma once

#include <cstdint>

class PlayerBody;

namespace anim {
// The animations the player names.
enum Id : int {
  kIdle = 0,
  kIdleA = 1,
  kIdleB = 2,
  kIdle01 = 3,
  kIdle02 = 4,
  kIdle03 = 5,
  kStepL = 7,
  kStepR = 8,
  kLTurn180 = 9,
  kRTurn180 = 10,
  kRun = 11,
  kRunLStop = 12,
  kRunRStop = 13,
  kNob3 = 16,
  kServe = 17,
  kServe2 = 18,
  kServeI = 19,
  kSWalkB = 20,
  kSWalkF = 21,
  kSmash2 = 22,
  kSmash3 = 23,
  kSoftBhm = 34,
  kSoftFhh = 41,
  kFirstStroke = 22,
  kLastStroke = 56,
  kFirstFall = 57,
  kLastFall = 60,
  kPoppnt01 = 61,
  kPoppnt02 = 62,
  kPoppnt05 = 65,
  kPoppnt10 = 69,
  kWinP2 = 82,
  kWinP3 = 83,
  kWing3 = 86,
  kWinS2 = 90,
  kWinM1 = 92,
  kTrophy = 93,
  kTrophyFm = 94,
  kWalk = 95,
};
inline bool IsStroke(int id) { return id >= kFirstStroke && id <= kLastStroke; }
inline bool IsFall(int id) { return id >= kFirstFall && id <= kLastFall; }
}  // namespace anim

namespace anim_message {
enum Type : std::uint8_t {
  kPlace = 3,
  kSnapshot = 4,
  kPlay = 5,
  kBlend = 6,
  kRun = 7,
  kMove = 8,
  kTorsoTwist = 9,
  kMorphTarget = 10,
  kLookTarget = 11,
  kLookAt = 12,
  kTargetYaw = 13,
  kTurnRate = 14,
  kTurnInPlace = 15,
  kFacing = 16,
  kLooping = 17,
  kSpeed = 18,
};
// The total length of each type, 0 for types the player does not define.
int LengthOf(int type);
}  // namespace anim_message

struct AnimCommand {
  int animation = 0;
  float start = 0;
  float blend = 6.0f;
  float speed = 1.3f;
  int loop = 0;
  int hold = 0;
};

class AnimControl {
 public:
  static constexpr int kQueueSize = 10;
  static constexpr float kBlendRate = 6.0f;

  PlayerBody* body = nullptr;
  int current = 0;
  int previous = 0;
  int lastStep = 0;
  int queueCount = 0;
  int readIndex = 0;
  int writeIndex = 0;
  AnimCommand queue[kQueueSize];
  AnimCommand defaultCommand;
  int waitFlag = 0;
  float waitTime = 0;
  bool snapshotRecorded = false;
  bool runRequest = false;
  float runSpeed = 0;
  bool moveRequest = false;
  float moveRates[2] = {0, 0};

  void reset(PlayerBody* body);
  // Empties the queue and blends to the animation, unless it already plays.
  void playNow(int animation, float start, float blend, float speed, int loop, int hold);
  // playNow, then the queue moves on when the animation reaches waitTime.
  void playNowThenWait(int animation, float start, float waitTime, float blend, float speed);
  // A full queue keeps the ten it holds: the new command is dropped.
  bool enqueue(int animation, float start, float blend, float speed, int loop, int hold);
  void clearQueue() { queueCount = readIndex = writeIndex = 0; }
  void setDefault(int animation, float start, float blend, float speed, int loop, int hold);
  // Starts the animation without a blend.
  void play(int animation, float start, float speed, int loop, int hold);
  void place(float x, float z, float facing);
  // Every step after the player's state handler: the queue moves on, the
  // motion requests go to the model and the model updates.
  void update();
  // In a replay: the replayed motion requests, then the model update.
  void replayUpdate();
  void applyMessage(const std::uint8_t* message);

  // The continuous settings; angles in the player's degrees (90 faces the net).
  void setRunSpeed(float speed);
  void setMoveRates(float xRate, float zRate);
  void setTorsoTwist(float angle);
  void showMorphTarget(int target);
  void setLookTarget(const float* point);
  void enableLookAt(int flag);
  void setTargetYaw(float angle);
  void setTurnRate(float rate);
  void setTurnInPlace(int flag);
  void setFacing(float angle);
  void setLooping(int flag);
  void setSpeed(float speed);

 private:
  void start(const AnimCommand& command, bool blend);
  void recordSnapshot();
  void recordMessage(const std::uint8_t* message);
};
