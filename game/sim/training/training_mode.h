// The base of the eight training games: a one-player play mode in which the
// trainee hits balls at targets against a clock. It keeps the pools of points
// markers, glows and puffs drawn through the sprite batch, the eight training
// balls with their fades, the scripted intro camera, the level tables, the
// clock and the result. Each game gives its table and its own steps.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/maths/vector.h"
#include "game/scene/player/accessory_model.h"
#include "game/sim/physics/ball_body.h"
#include "game/sim/play_mode.h"
#include "handles/engine_handles.h"

class AudioFacade;
class BlobShadows;
class DataPathSource;
class DustEffect;
class PropShadows;
class SpriteBatch3D;

// One key of an intro: a view held for its duration while the eye drifts.
struct IntroKey {
  std::int32_t end;      // 0 a key; anything else ends the table
  std::int32_t hasView;  // 0 keeps the eye and target of the key before
  float target[3];       // cm
  float eye[3];          // cm
  float velocity[3];     // of the eye, cm/s
  float duration;        // s
  std::int32_t spare[2];
};

// One sprite of a pool.
struct MarkerSprite {
  Vec3 position{0, 0, 0};  // cm
  Vec3 velocity{0, 0, 0};  // cm/s
  RGBA colour{255, 255, 255, 255};
  float age = 0;
  float rotation = 0;
  float sizeRate = 0;
  float fade = 0;
  int fadeIn = 0;
  std::uint8_t alive = 0;
  float time = 0;
  float rotationSpeed = 0;
  int frame = 0;
};

// What a game is: its level table and the constants the shared flow reads.
struct TrainingTable {
  int mode;
  int requiredScore[4];
  float timeLimit[4];
  int scenes[2];  // sound banks to load, 0 for none
  int music;      // looped during play
  float fadeDelay, fadeRate;
  const IntroKey* intro;
  // The points textures it loads: "s_100" alone, or also "s_200", "s_300", "s_500".
  bool targetTextures;
  // A game that feeds balls runs its clock only once the first is fed.
  bool feedsBalls;
};

// What the trainings draw and cast with besides the play mode's effects; any
// may be null. The sprites are drawn through the effects (PlayMode::render).
struct TrainingScene {
  BlobShadows* blobShadows = nullptr;
  PropShadows* propShadows = nullptr;
  DustEffect* dust = nullptr;
  SpriteBatch3D* sprites = nullptr;
};

// A training ball: its body and model, and how far it has faded out.
struct TrainingBall {
  BallBody body;
  ModelHolder model;
  float fade = 0;  // 1 opaque
  float fadeTimer = 4.0f;
  int fading = 1;
  Vec3 velocity{0, 0, 0};  // cm/s, for the games whose targets need it
  int blob = -1;
};

class TrainingMode : public PlayMode {
 public:
  static constexpr int kBalls = 8;
  static constexpr int kMarkers = 8;
  static constexpr float kTrainingX = 1300;

  explicit TrainingMode(const TrainingTable& table) : table_(table) {}

  // --- what the training states call ------------------------------------------------
  // The balls, the points textures, the puff frames and the game's props; -1
  // when one does not load.
  using PlayMode::load;
  int load(DataPathSource& source);
  int unload() override;
  int setUp(GameRules* rules, Stadium* stadium, ViewCamera* viewCamera, TvCamera* tvCamera, PhysicsWorld* physics,
            PlayShell* shell, PlayEffects* effects, ReplayBuffer* replay, const TrainingScene& scene);
  // Held to 0..3; the level stored.
  int setLevel(int level);
  // 0 the first time after set-up, -1 after.
  int addTrainee(TennisPlayer* player, PlayerControls* controls);
  int score() const { return hits_ * 100; }
  virtual int isPassed() const { return score() >= requiredScore() ? 1 : 0; }
  // 0 as the intro starts, 1, 2, ... at each further key, -1 at its end.
  virtual int onIntroKey(int key);
  // The frame: the base step, the game's frame, then fades, sprites, points and time.
  int update(float dt) override;

  // --- queries ---------------------------------------------------------------------
  int level() const { return level_; }
  int mode() const { return table_.mode; }
  int requiredScore() const { return table_.requiredScore[level_]; }
  float timeLimit() const { return table_.timeLimit[level_]; }
  float timeLeft() const { return timeLeft_; }
  bool isFinished() const { return finished_ != 0; }
  bool isStarted() const { return started_ != 0; }
  int hits() const { return hits_; }
  bool hasTrainee() const { return trainee_ != 0; }
  // The training's own intro; the play mode's match intro never runs here.
  bool isIntroRunning() const { return introOn_ != 0; }
  int introKeyCounter() const { return keyCounter_; }
  const Vec3& introEye() const { return eye_; }
  const TrainingTable& table() const { return table_; }
  TrainingBall& trainingBall(int i) { return balls_[std::size_t(i < 0 ? 0 : i >= kBalls ? kBalls - 1 : i)]; }
  const MarkerSprite& pointsMarker(int i) const { return points_[std::size_t(i)]; }
  const MarkerSprite& glowMarker(int i) const { return glows_[std::size_t(i)]; }
  const MarkerSprite& puff(int i) const { return puffs_[std::size_t(i)]; }
  Raster* pointsTexture(int i) const { return pointsTextures_[std::size_t(i)].raster(); }

  // --- the pools ---------------------------------------------------------------------
  void bindSprites(SpriteBatch3D* sprites);
  int loadPuffFrames(DataPathSource& source);
  void releasePuffFrames();
  // 1 when all eight markers are alive (nothing shown), else 0.
  int spawnMarkerAt(const Vec3& metres, Raster* texture, float spin, float sizeStep);
  int spawnMarkerAtCm(const Vec3& cm, Raster* texture, float spin, float sizeStep);
  int spawnMovingMarker(const Vec3& metres, Raster* texture, float spin, float sizeStep, const Vec3& velocity);
  void placeGlowMarker(const Vec3& cm, Raster* texture, float spin, int index);
  void flashGlowMarker(int index);
  void spawnPuff(const Vec3& metres);
  void updateSprites(float dt);

  // --- the intro -----------------------------------------------------------------------
  void startIntro(const IntroKey* table);
  // Non-zero while the intro runs.
  int updateIntro(float dt);

 protected:
  // --- the game's own parts --------------------------------------------------------------
  virtual int loadProps(DataPathSource& /*source*/) { return 0; }
  virtual void unloadProps() {}
  // The targets and props, after the balls.
  virtual int buildGame() { return 0; }
  // Whether set-up parks the balls on the court instead of far away.
  virtual bool parksBalls() const { return false; }
  // The game's own work each frame, after the base step.
  virtual void updateFrame(float /*dt*/) {}

  // The shared start: -1 without a trainee.
  int startPlay() override;
  int stopPlay() override;
  void onPointOver() override;
  void afterPoint() override;

  // --- helpers for the games ----------------------------------------------------------------
  void ambienceStep(float dt);
  // The clock falls unless the point is over or the intro runs; below 0 the
  // training is finished.
  void runClock(float dt);
  void updateBallFades(float dt);
  void parkBall(int i);
  void setBallActive(int i, bool active);
  // The parts of every game's intro keys: the briefing at 0, the clock at -1.
  void introKeyCommon(int key);
  // The music stops and the game's own plays looped.
  void startGameMusic();
  void crossFade(float speed);
  void playSound(int id, const Vec3& cm, float scale = 1.0f);
  Vec3 ballMetres(int i) const;
  Vec3 traineeCm() const;

  const TrainingTable& table_;
  int level_ = 0;
  int trainee_ = 0;
  int hits_ = 0;
  float timeLeft_ = 0;
  int finished_ = 0;
  int started_ = 0;
  AudioFacade* audio_ = nullptr;
  TrainingScene scene_;
  std::array<TrainingBall, kBalls> balls_;

 private:
  void stopIntro(bool tableEnded);
  void showSprite(int slot, const MarkerSprite& m, Raster* texture, float size, bool additive);
  int takeMarker(Raster* texture, float spin, float sizeStep);

  SpriteBatch3D* sprites_ = nullptr;
  std::array<MarkerSprite, kMarkers> points_{}, glows_{}, puffs_{};
  std::array<Raster*, kMarkers> pointsRasters_{}, glowRasters_{};
  std::array<TextureHandle, 8> puffFrames_;
  std::array<TextureHandle, 4> pointsTextures_;
  // intro
  int introOn_ = 0;
  float keyTime_ = 0;
  const IntroKey* key_ = nullptr;
  int keyCounter_ = 0;
  Vec3 eye_{0, 0, 0}, target_{0, 0, 0}, eyeVelocity_{0, 0, 0};
};
