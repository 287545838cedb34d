/*
 * Provides the common base of the training games: ball pool, intro camera flight, clock, ball
 * fades and marker sprites. load() must come before setUp(), which binds the scene, builds the
 * game and starts the intro; addTrainee() must follow setUp(), and startPlay() refuses to run
 * without a trainee. In play, update() steps PlayMode and then the game's own updateFrame(). The
 * flags introOn_, pointOver_ and finished_ decide whether time runs and whether the end of a point
 * ends the game.
 */
#include "game/sim/training/training_mode.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Include/data_path_source.h"
#include "build_switches.h"
#include "game/scene/effects/sprite_batch_3d.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/shadow/blob_shadows.h"
#include "game/scene/shadow/projected_shadows.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/physics/physics_world.h"
#include "game/sim/play_effects.h"
#include "game/sim/player/tennis_player.h"
#include "handles/view_camera.h"
#include "sound/audio_facade.h"

namespace {

constexpr std::uint32_t kModulated = 0x40;
constexpr std::int32_t kBallUserId = 0x10000;
// Sprites of the batch: the points markers count down from 8, the glows
// follow from 9, the puffs from 18.
constexpr int kFirstGlowSprite = 9;
// The pools have room for nine records each: points use slots 8 down to 0, glows 9 to 17, puffs
// from 18. A kMarkers above 9 would make them overlap and give points negative slots.
constexpr int kFirstPuffSprite = 18;
int PointsSprite(int record) { return 8 - record; }

}  // namespace

// --- loading ----------------------------------------------------------------------------------

int TrainingMode::load(DataPathSource& source) {
  // A failure returns -1 at once and keeps what has been loaded so far. Textures that are already
  // valid are skipped, so a repeated load does not read them again.
  PlayMode::load();
  for (TrainingBall& b : balls_) {
    if (LoadAccessoryModel(b.model, source, "ball", true) < 0) return -1;
    SetGroupUserId(b.model.model.group(), kBallUserId);
    // updateBallFades() fades a ball through the alpha of its material colour, which shows only if
    // the geometry is modulated by that colour.
    b.model.model.setGeometryFlags(kModulated);
  }
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0) return -1;
  static constexpr const char* kPoints[4] = {"s_100", "s_200", "s_300", "s_500"};
  // Games without target textures load only the first one, s_100.
  const int count = table_.targetTextures ? 4 : 1;
  for (int i = 0; i < count; ++i)
    if (!pointsTextures_[std::size_t(i)].isValid() &&
        pointsTextures_[std::size_t(i)].readFromPath(folder.c_str(), kPoints[i], nullptr) != 0)
      return -1;
  if (loadPuffFrames(source) != 0) return -1;
  return loadProps(source);
}

int TrainingMode::unload() {
  // Take-down runs against the order of loading: the game's props first, PlayMode last. Each ball
  // leaves the world before its model is destroyed.
  unloadProps();
  for (TrainingBall& b : balls_)
    if (b.model.model.isValid()) {
      b.model.model.removeFromWorld();
      b.model.model.destroy();
    }
  for (TextureHandle& t : pointsTextures_) t.release();
  releasePuffFrames();
  return PlayMode::unload();
}

int TrainingMode::loadPuffFrames(DataPathSource& source) {
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0) return -1;
  for (int i = 0; i < 8; ++i) {
    // The digit makes the names plop00 to plop07, and the two zeros end the string.
    char name[8] = {'p', 'l', 'o', 'p', '0', static_cast<char>('0' + i), 0, 0};
    if (!puffFrames_[std::size_t(i)].isValid() &&
        puffFrames_[std::size_t(i)].readFromPath(folder.c_str(), name, nullptr) != 0)
      return -1;
  }
  return 0;
}

void TrainingMode::releasePuffFrames() {
  for (TextureHandle& t : puffFrames_) t.release();
}

// --- set-up -----------------------------------------------------------------------------------

int TrainingMode::setLevel(int level) {
  // Out-of-range levels are pulled in, so 7 becomes 3; the caller gets back the level really set.
  level_ = std::clamp(level, 0, 3);
  return level_;
}

int TrainingMode::setUp(GameRules* rules, Stadium* stadium, ViewCamera* viewCamera, TvCamera* tvCamera,
                        PhysicsWorld* physics, PlayShell* shell, PlayEffects* effects, ReplayBuffer* replay,
                        const TrainingScene& scene) {
  PlayMode::init(rules, stadium, viewCamera, tvCamera, physics, shell, effects, replay);
  audio_ = listener_->audio();
  scene_ = scene;
  if (BuildSwitchOn(kSwitchObjectShadows) && scene.propShadows != nullptr && stadium != nullptr)
    CopyStadiumShadowSources(*scene.propShadows, *stadium);
  bindSprites(scene.sprites);
  // Clearing trainee_ here means that a trainee added before setUp() is forgotten and has to be
  // added again.
  trainee_ = hits_ = finished_ = started_ = 0;
  timeLeft_ = timeLimit();

  // the ball pool
  World* world = stadium != nullptr ? stadium->world() : nullptr;
  for (int i = 0; i < kBalls; ++i) {
    TrainingBall& b = balls_[std::size_t(i)];
    AtomicGroup* group = b.model.model.group();
    // Without a stadium the bodies are set up with no collision world. The typed null there
    // selects the StadiumCollision overload, as a bare nullptr does not name a pointer type.
    if (world != nullptr) {
      if (b.body.setup(world, group, stadium->collisionWorld()) != 0) return -1;
    } else if (b.body.setup(static_cast<StadiumCollision*>(nullptr), nullptr, {0, 0, 0}) != 0) {
      return -1;
    }
    if (physics != nullptr && physics->addBody(&b.body) != 0) return -1;
    // -1 marks a ball with no caster of its own, and updateBallFades() tests for it. When the
    // scene brings no blob shadows, the effects object supplies one instead.
    b.blob = -1;
    if (world != nullptr && group != nullptr) b.model.model.addToWorld(world);
    if (scene.blobShadows != nullptr && group != nullptr)
      b.blob = scene.blobShadows->addCaster(group, nullptr, 2.0f);
    else if (scene.blobShadows == nullptr)
      effects_->addBlobShadow(&b.body, 2.0f);
    if (addBall(&b.body) != 0) return -1;
    // The ball starts fully faded: with fade at 0, updateBallFades() neither counts it down nor
    // moves it.
    b.fading = 1;
    b.fadeTimer = 4.0f;
    b.fade = 0;
    b.velocity = {0, 0, 0};
    if (parksBalls()) {
      parkBall(i);
    } else {
      // Body positions are in metres, so the waiting balls hang far from the court and 20 m apart:
      // ball 3 lies at z = 60.
      b.body.place({140, 120, 20.0f * static_cast<float>(i)}, {0, 0, 0}, 0, 0);
      b.body.active = 0;
    }
  }
  if (buildGame() != 0) return -1;
  for (int s : table_.scenes)
    if (s != 0 && audio_ != nullptr && audio_->loadScene(s) != 0) return -1;
  // The intro comes last because it calls onIntroKey(0) at once, and the game's hook may need the
  // props and sounds prepared above.
  startIntro(table_.intro);
  return 0;
}

int TrainingMode::addTrainee(TennisPlayer* player, PlayerControls* controls) {
  // There is room for one trainee. If addPlayer() fails, trainee_ stays 0 and another attempt is
  // possible.
  if (trainee_) return -1;
  if (addPlayer(player, controls) != 0) return -1;
  trainee_ = 1;
  return 0;
}

void TrainingMode::parkBall(int i) {
  TrainingBall& b = trainingBall(i);
  b.body.place({15.0f, 0.2f, 0.0f}, {0, 0, 0}, 0, 0);
  b.fade = 0;
  effects_->resetTrail(i);
  b.body.active = 0;
}

void TrainingMode::setBallActive(int i, bool active) { trainingBall(i).body.active = active ? 1 : 0; }

// The index is clamped, so -1 reads ball 0 and a number past the end reads the last ball.
Vec3 TrainingMode::ballMetres(int i) const {
  const Vec3d p = balls_[std::size_t(std::clamp(i, 0, kBalls - 1))].body.position();
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

Vec3 TrainingMode::traineeCm() const {
  TennisPlayer* p = player(0);
  return p != nullptr ? p->body.position() : Vec3{0, 0, 0};
}

// --- the flow -----------------------------------------------------------------------------------

int TrainingMode::startPlay() {
  if (!trainee_) return -1;
  setMatchBall(0);
  setServeStruck(1);
  if (TennisPlayer* p = player(0)) p->takeTrainingPosition(contexts_[0], kTrainingX, 0);
  introRunning_ = 0;
  startTvCamera(1, 1, 1);
  // The clock is set afresh here, and pausing stays off until stopIntro() allows it again.
  timeLeft_ = timeLimit();
  setPauseDisabled(1);
  return 0;
}

int TrainingMode::stopPlay() {
  listener_->onTrainingHook();
  return 0;
}

void TrainingMode::onPointOver() {
  // The intro is also run as a held point, so the end of a point counts as a result only once
  // finished_ is set.
  if (!finished_) return;
  const bool passed = isPassed() != 0;
  listener_->onTrainingResult(passed ? 100 : 0, score(), requiredScore());
  if (audio_ != nullptr) audio_->crossFadeMusic(15, passed ? 4 : 3, false);
}

void TrainingMode::afterPoint() {
  if (finished_) stop(0);
}

int TrainingMode::onIntroKey(int) { return 0; }

// Key 0 comes from startIntro() and -1 from stopIntro(); keys in between do nothing here. The base
// onIntroKey() does not call this, so a game that wants these messages must call it from its
// override.
void TrainingMode::introKeyCommon(int key) {
  if (key == 0) {
    listener_->onTrainingBegin();
    listener_->onTrainingBriefing(0);
  } else if (key == -1) {
    listener_->onTrainingPlay();
  }
}

void TrainingMode::startGameMusic() {
  if (audio_ == nullptr) return;
  audio_->stopMusic();
  audio_->playMusic(table_.music, true);
}

int TrainingMode::update(float dt) {
  PlayMode::update(dt);
  // Tested after the base step, so that a game stopped during that step does not run another
  // frame.
  if (!running_) return 0;
  updateFrame(dt);
  if (!pointOver_ && !introOn_ && !finished_) {
    listener_->onTrainingPoints(score());
    // The cast cuts off the fraction: 59.9 s is reported as 59, and the last second as 0.
    listener_->onTrainingTime(static_cast<std::int32_t>(timeLeft_));
  }
  return 0;
}

void TrainingMode::ambienceStep(float dt) {
  if (audio_ != nullptr) audio_->director().updateAmbience(dt);
}

void TrainingMode::runClock(float dt) {
  if (pointOver_ || introOn_ || finished_) return;
  // In games that feed balls, the clock stands still until started_ is set.
  if (table_.feedsBalls && !started_) return;
  timeLeft_ -= dt;
  if (timeLeft_ < 0) {
    timeLeft_ = 0;
    // finished_ has to be set before endPoint(), since onPointOver() and afterPoint() both do
    // nothing without it.
    finished_ = 1;
    endPoint(10, 1);
  }
}

void TrainingMode::updateBallFades(float dt) {
  for (int i = 0; i < kBalls; ++i) {
    TrainingBall& b = balls_[std::size_t(i)];
    if (b.fading) {
      b.fadeTimer += dt;
      // Once fadeDelay has passed, fade drops by fadeRate each second: a rate of 2 takes a full
      // ball out in half a second. Below zero the ball is put 1 m under the court and switched
      // off.
      if (b.fadeTimer > table_.fadeDelay && b.fade > 0) {
        b.fade -= table_.fadeRate * dt;
        effects_->resetTrail(i);
        if (b.fade < 0) {
          b.fade = 0;
          b.body.place({0, -1, 0}, {0, 0, 0}, 0, 0);
          b.body.active = 0;
        }
      }
    }
    // This runs for every ball, fading or not, so a fade set by parkBall() shows too. Alpha stays
    // within 1 to 255: a fade of 0.5 gives 127 and 0 gives 1.
    const auto alpha = static_cast<std::uint8_t>(std::clamp(b.fade * 255, 1.0f, 255.0f));
    if (b.model.model.isValid()) b.model.model.setMaterialColour({255, 255, 255, alpha});
    if (scene_.blobShadows != nullptr && b.blob >= 0) scene_.blobShadows->setCasterAlpha(b.blob, alpha);
  }
}

void TrainingMode::crossFade(float speed) { effects_->crossFade(speed); }

void TrainingMode::playSound(int id, const Vec3& cm, float scale) {
  if (audio_ == nullptr) return;
  const float at[3] = {cm.x, cm.y, cm.z};
  if (scale == 1.0f)
    audio_->playSoundAt(static_cast<std::uint32_t>(id), at);
  else
    audio_->playSoundAtScaled(static_cast<std::uint32_t>(id), at, scale);
}

// --- the intro ----------------------------------------------------------------------------------

void TrainingMode::startIntro(const IntroKey* table) {
  if (audio_ != nullptr) audio_->playMusic(2, false);
  key_ = table;
  // The table is an array closed by an entry whose end is not 0. The null test comes first, so a
  // missing table is not read and, like an empty one, gives no camera flight.
  introOn_ = table != nullptr && table->end == 0 ? 1 : 0;
  keyTime_ = 0;
  setCameraEnabled(0);
  setFov(60);
  clipToWorld();
  if (introOn_) {
    target_ = {key_->target[0], key_->target[1], key_->target[2]};
    eye_ = {key_->eye[0], key_->eye[1], key_->eye[2]};
    eyeVelocity_ = {key_->velocity[0], key_->velocity[1], key_->velocity[2]};
  }
  // Key 0 is reported just below, so the next key that updateIntro() reaches is number 1.
  keyCounter_ = 1;
  onIntroKey(0);
  // The flight lasts only while this point is held over: updateIntro() takes a cleared pointOver_
  // as a skip, and therefore renews the hold at each key.
  endPoint(100, 1);
  setControlsEnabled(0, 0);
  setConnectionCheckDisabled(1);
}

int TrainingMode::updateIntro(float dt) {
  if (!introOn_) return 0;
  if (pointOver_) {
    keyTime_ += dt;
    if (keyTime_ <= key_->duration) {
      eye_ = {eye_.x + dt * eyeVelocity_.x, eye_.y + dt * eyeVelocity_.y, eye_.z + dt * eyeVelocity_.z};
      if (viewCamera_ != nullptr) LookFrom(viewCamera_->handle().frame(), eye_, target_);
      return 1;
    }
    // The overrun goes to the next key so that the intro does not fall behind: a 4 s key left at
    // 4.02 s starts its successor at 0.02 s.
    const float carry = keyTime_ - key_->duration;
    ++key_;
    if (key_->end == 0) {
      onIntroKey(keyCounter_++);
      // Without a view of its own, a key carries on from where the eye is and changes only the
      // velocity.
      if (key_->hasView) {
        target_ = {key_->target[0], key_->target[1], key_->target[2]};
        eye_ = {key_->eye[0], key_->eye[1], key_->eye[2]};
      }
      eyeVelocity_ = {key_->velocity[0], key_->velocity[1], key_->velocity[2]};
      keyTime_ = carry;
      endPoint(100, 1);
      return 1;
    }
    stopIntro(true);
    return 0;
  }
  // The held point ended early: the player skipped the intro.
  stopIntro(false);
  return 0;
}

void TrainingMode::stopIntro(bool tableEnded) {
  // Hands back what startIntro() took: camera, controls, connection check, and pausing as well.
  // The held point is ended only when the table ran out, because after a skip it is already over.
  introOn_ = 0;
  crossFade(2.0f);
  setCameraEnabled(1);
  startTvCamera(1, 1, 1);
  if (tableEnded) endPoint(0, 0);
  updateCamera(1.0f, 1);
  onIntroKey(-1);
  setControlsEnabled(0, 1);
  setConnectionCheckDisabled(0);
  setPauseDisabled(0);
}

// --- the sprite pools ----------------------------------------------------------------------------

void TrainingMode::bindSprites(SpriteBatch3D* sprites) {
  sprites_ = sprites;
  // The pools are cleared even without a batch; markers can then still be spawned and aged, and
  // showSprite() draws nothing.
  for (auto* pool : {&points_, &glows_, &puffs_})
    for (MarkerSprite& m : *pool) m = MarkerSprite{};
  pointsRasters_.fill(nullptr);
  glowRasters_.fill(nullptr);
  if (sprites_ == nullptr) return;
  for (int i = 0; i < kMarkers; ++i) {
    for (int slot : {PointsSprite(i), kFirstGlowSprite + i, kFirstPuffSprite + i}) {
      sprites_->setColour(slot, {255, 255, 255, 255});
      sprites_->setVisible(slot, false);
    }
  }
}

// Takes the first free record, or returns -1 when all are in use; the spawn methods turn that into
// 1 and place nothing.
int TrainingMode::takeMarker(Raster* texture, float spin, float sizeStep) {
  for (int i = 0; i < kMarkers; ++i) {
    MarkerSprite& m = points_[std::size_t(i)];
    if (m.alive) continue;
    // With sizeStep 1 the rate is 24, so the sprite grows from 8 to about 44 units over its 1.5 s.
    m.sizeRate = 8 * sizeStep + 16;
    m.alive = 1;
    m.time = m.age = 0;
    m.colour.alpha = 255;
    // Starting at minus half the spin and turning by two thirds of it per second, the marker ends
    // at plus half after 1.5 s: a spin of 90 runs from -45 to 45.
    m.rotation = -spin / 2;
    m.rotationSpeed = spin * 2 / 3;
    m.velocity = {0.2f, 0.2f, 0};
    pointsRasters_[std::size_t(i)] = texture;
    return i;
  }
  return -1;
}

int TrainingMode::spawnMarkerAt(const Vec3& metres, Raster* texture, float spin, float sizeStep) {
  const int i = takeMarker(texture, spin, sizeStep);
  if (i < 0) return 1;
  // Metres become centimetres, and the marker is moved 50 cm along +x from the given point.
  points_[std::size_t(i)].position = {metres.x * 100 + 50, metres.y * 100, metres.z * 100};
  return 0;
}

int TrainingMode::spawnMarkerAtCm(const Vec3& cm, Raster* texture, float spin, float sizeStep) {
  const int i = takeMarker(texture, spin, sizeStep);
  if (i < 0) return 1;
  points_[std::size_t(i)].position = {cm.x + 0.5f, cm.y, cm.z};
  return 0;
}

int TrainingMode::spawnMovingMarker(const Vec3& metres, Raster* texture, float spin, float sizeStep,
                                    const Vec3& velocity) {
  const int i = takeMarker(texture, spin, sizeStep);
  if (i < 0) return 1;
  points_[std::size_t(i)].position = {metres.x * 100 + 50, metres.y * 100, metres.z * 100};
  points_[std::size_t(i)].velocity = velocity;
  return 0;
}

void TrainingMode::placeGlowMarker(const Vec3& cm, Raster* texture, float spin, int index) {
  if (index < 0 || index >= kMarkers) return;
  MarkerSprite& m = glows_[std::size_t(index)];
  m.alive = 1;
  m.position = cm;
  // A glow is placed invisible and shows only after flashGlowMarker() sets fadeIn.
  m.fade = 0;
  m.colour.alpha = 0;
  m.time = m.age = 0;
  m.rotation = -spin / 2;
  m.rotationSpeed = spin * 2 / 3;
  glowRasters_[std::size_t(index)] = texture;
}

void TrainingMode::flashGlowMarker(int index) {
  if (index >= 0 && index < kMarkers) glows_[std::size_t(index)].fadeIn = 1;
}

// When all puffs are in use, the new one is dropped without notice.
void TrainingMode::spawnPuff(const Vec3& metres) {
  for (MarkerSprite& m : puffs_) {
    if (m.alive) continue;
    m.alive = 1;
    m.position = {metres.x * 100 + 10, metres.y * 100, metres.z * 100};
    m.time = 0;
    m.fade = 1.0f;
    m.colour.alpha = 255;
    m.frame = 0;
    return;
  }
}

void TrainingMode::showSprite(int slot, const MarkerSprite& m, Raster* texture, float size, bool additive) {
  if (sprites_ == nullptr) return;
  sprites_->setVisible(slot, true);
  sprites_->setTexture(slot, texture);
  sprites_->setPosition(slot, m.position);
  sprites_->setColour(slot, m.colour);
  sprites_->setRotation(slot, m.rotation);
  // size is the full width, while the batch is given half of it for each axis.
  sprites_->setSize(slot, size / 2, size / 2);
  sprites_->setAdditive(slot, additive);
}

void TrainingMode::updateSprites(float dt) {
  // points markers: in, hold, out over 1.5 s, growing as they go
  for (int i = 0; i < kMarkers; ++i) {
    MarkerSprite& m = points_[std::size_t(i)];
    const int slot = PointsSprite(i);
    if (!m.alive) {
      if (sprites_ != nullptr) sprites_->setVisible(slot, false);
      continue;
    }
    m.time += dt;
    if (m.time >= 1.5f) {
      m.alive = 0;
      if (sprites_ != nullptr) sprites_->setVisible(slot, false);
      continue;
    }
    // Alpha climbs to full by 0.5 s and then falls evenly to nothing: 128 at 0.25 s, 255 at 0.5 s,
    // 128 at 1.0 s.
    const float a = m.time < 0.5f ? m.time * 512 : (1.5f - m.time) * 256;
    m.colour.alpha = static_cast<std::uint8_t>(std::clamp(a, 0.0f, 255.0f));
    showSprite(slot, m, pointsRasters_[std::size_t(i)], m.sizeRate * m.age + 8, false);
    // Moving after drawing shows the marker first at its spawn point and at its smallest size, 8.
    m.position = {m.position.x + dt * m.velocity.x, m.position.y + dt * m.velocity.y, m.position.z + dt * m.velocity.z};
    m.age += dt;
    m.rotation += dt * m.rotationSpeed;
  }
  // glows: they flash in fast and fade slowly, and never die
  for (int i = 0; i < kMarkers; ++i) {
    MarkerSprite& m = glows_[std::size_t(i)];
    if (!m.alive) continue;
    m.time += dt;
    m.colour.alpha = static_cast<std::uint8_t>(std::clamp(m.fade, 0.0f, 1.0f) * 255);
    showSprite(kFirstGlowSprite + i, m, glowRasters_[std::size_t(i)], 48, true);
    if (m.fadeIn) {
      // At 60 steps a second a flash reaches full in two steps and then loses 0.2 per step, gone
      // after five more.
      m.fade += 32 * dt;
      if (m.fade >= 1) m.fade = 1, m.fadeIn = 0;
    } else {
      m.fade = std::max(m.fade - 12 * dt, 0.0f);
    }
  }
  // puffs: eight frames over 0.3 s
  for (int i = 0; i < kMarkers; ++i) {
    MarkerSprite& m = puffs_[std::size_t(i)];
    const int slot = kFirstPuffSprite + i;
    if (!m.alive) {
      if (sprites_ != nullptr) sprites_->setVisible(slot, false);
      continue;
    }
    m.time += dt;
    m.colour.alpha = static_cast<std::uint8_t>(std::clamp(m.fade, 0.0f, 1.0f) * 96);
    showSprite(slot, m, puffFrames_[std::size_t(m.frame)].raster(), 20, false);
    // The puff has already been drawn in this step; its slot is hidden on the next call, when
    // alive is found to be 0.
    if (m.time >= 0.3f) {
      m.alive = 0;
      continue;
    }
    // time x 8 x 10/3 can round up to 8 just below 0.3 s.
    m.frame = std::min(static_cast<int>(m.time * 8 * 10 / 3), 7);
    // Fade falls from 1 to 0 over the 0.3 s: at 0.15 s it is 0.5, alpha 48, with frame 4 due next.
    m.fade = (0.3f - m.time) * 10 / 3;
  }
}
