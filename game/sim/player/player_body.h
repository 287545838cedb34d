// What a tennis player is: its model and skills, its role on court, the
// tuning derived from the skills, and the queries of position, facing and
// stick direction that the rest of the player reads.
#pragma once

#include "engine/core/maths/vector.h"
#include "game/sim/player/player_model_interface.h"

class ControllerContext;
class MatchEventListener;
class PlayerControls;
class ReplayBuffer;
struct PlayerAttributes;

struct PlayerTuning {
  float aimFactor = 1.0f;
  float turnValue = 8.0f;
  float topSpeed = 550.0f;
  float accelerationTime = 0.3f;
  float returnScatter = 80.0f;
  float driveLift = 1.0f;
  float lobLift = 1.0f;
  float smashScatter = 120.0f;
  float curveFactor = 0.82f;
};

class PlayerBody {
 public:
  PlayerModelInterface* model = nullptr;
  PlayerAttributes* attributes = nullptr;
  MatchEventListener* listener = nullptr;
  const float* courtData = nullptr;
  ReplayBuffer* recorder = nullptr;
  float facingOffset = 90.0f;
  int side = 0;
  int mirror = 1;
  int drive = 1;
  int server = 0;
  int half = 0;
  int doubles = 0;
  PlayerTuning tuning;

  void bind(PlayerModelInterface* model, PlayerAttributes* attributes, ReplayBuffer* recorder,
            MatchEventListener* listener);
  void setRole(int server, int side, int half, int doubles, const float* courtData);
  void computeTuning();

  // The body frame's position, centimetres.
  Vec3 position() const;
  // Degrees 0..360; 90 faces the net from either end.
  float facing() const;
  // The world heading the body faces: the model's yaw plus its facing.
  float heading() const;
  // The world heading a stroke is played at: the model's yaw alone. A stroke
  // plays with the turn in place off, and then the body's own turn no longer
  // turns the pose, whichever way a run left it.
  float strokeHeading() const;
  float stickX(const PlayerControls& controls) const;
  float stickY(const PlayerControls& controls) const;
  // Degrees 0..360 from +stickX towards +stickY; -1 without input.
  float moveAngle(const PlayerControls& controls) const;
  // Whether a shot button is down; remembers drive (1) or lob (0).
  bool shotButton(const PlayerControls& controls);
  bool ballWithin(const ControllerContext& context, float reach, float minimum) const;

  static float angleDifference(float a, float b);
};

// Degrees into 0..360.
float NormalizeDegrees(float a);
