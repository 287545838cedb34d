// Every stroke a player can make is an animation whose racket passes a known
// point at a known moment. The shot table learns those points once per match
// by posing the model, tests every stroke against the predicted ball path and
// picks one by a fixed order of preferences.
#pragma once

#include "engine/core/maths/vector.h"

class ControllerContext;
class PlayerBody;

// The racket point's frame: its axes and the point 50 cm along the racket.
struct RacketFrame {
  Vec3 right{1, 0, 0}, up{0, 1, 0}, at{0, 0, 1}, position{0, 0, 0};
};

struct ShotCandidate {
  float arrival = -1;  // seconds until the ball crosses; -1 none
  Vec3 ball{0, 0, 0};
  Vec3 offset{0, 0, 0};  // ball minus racket point
  float distance = 0;
  int inside = 0;
  float speedFactor = 0;
};

// What the choice hands to the swing.
struct ShotRequest {
  int willHit = 0;
  int shotIndex = 0;
  int animation = 0;
  float speed = 1;
  int step = 0;
  int stepAnimation = 0;
  float stepSpeed = 1;
  float startTime = 0;
  float arrival = 0;
  float hitTime = 0;
  Vec3 contact{0, 0, 0};
  Vec3 through{0, 0, 0};
  float wait = -1;
  int reach = 0;
  float leanX = 0, leanZ = 0;
  int slowStart = 0;
  int slowStartAnimation = 0;
  float slowStartRate = 0;
  float slowStartLength = 0;
};

// Stroke class bits of an animation: 1 smash, 2 block, 4 backhand, 8 forehand,
// 16 reach, 32 stumble, 64 reverse, 128 fall; 0 for anything else.
int ShotClassOfAnimation(int animation);

class ShotTable {
 public:
  static constexpr int kRows = 41;
  static constexpr int kStrokes = 39;
  static constexpr int kServeRow = 39;
  enum Flag { kGroundBackhand = 1, kGroundForehand = 2, kStepVariant = 0x10, kStroke = 0x20 };
  enum Kind { kDirect = 0, kStepped = 1, kSampled = 2 };

  struct Row {
    int animation;
    float maxSpeed;
    float weight;
    int flags;
  };
  static const Row kTable[kRows];

  float hitTimes[kRows] = {};
  RacketFrame racketAtContact[kRows];
  int sampleCount[kRows] = {};
  float sampleTime[kRows][2] = {};
  Vec3 sampleDisplacement[kRows][2] = {};
  Vec3 stepDisplacement[2] = {};
  float stepLength[2] = {};
  ShotCandidate direct[kStrokes];
  ShotCandidate stepped[kStrokes];
  int stepAnimation[kStrokes] = {};
  ShotCandidate sampled[kStrokes];
  int sampleIndex[kStrokes] = {};

  // -1 when a row's animation has no contact tag, or a contact at or before
  // 0.04 s, or the model holds no racket; the rows learnt so far are kept.
  int setup(PlayerBody& body);
  float hitTime(int row) const;
  // The row's racket point frame turned to the body's heading and moved to its position.
  RacketFrame racketFrame(const PlayerBody& body, int row) const;
  void evaluate(const PlayerBody& body, const Vec3* prediction, int count = 128);
  int choose(const PlayerBody& body, const ControllerContext& context, int currentAnimation,
             ShotRequest* request) const;

  // Where a ball path crosses the plane of a racket frame; false when it does not.
  static bool crossing(const Vec3* prediction, int count, const RacketFrame& frame, ShotCandidate* out);
  static int classIndex(int strokeClass);
  static float classFactor(int strokeClass);
  static float curveFactor(const PlayerBody& body, const ShotRequest& request);
  static float spinFactor(const ShotRequest& request);
  // Degrees, within -10..80.
  static float elevation(const PlayerBody& body, const Vec3& contact, const Vec3& aim, const ShotRequest& request,
                         bool serve, float power);
};
