// The venue a match or a training is played in: its world, stadium model,
// lights, camera points and paths, playfield and collision world, loaded
// from the venue's files under "stadium\" and released again when the match
// ends. The game holds exactly one.
#pragma once

#include <cstdint>

#include "game/scene/shadow/stadium_shadow_projectors.h"
#include "game/scene/stadium/camera_paths.h"
#include "game/scene/stadium/cloud_layer.h"
#include "game/scene/stadium/court_objects.h"
#include "game/scene/stadium/court_surface.h"
#include "game/scene/stadium/crowd.h"
#include "game/scene/stadium/flare_pool.h"
#include "game/scene/stadium/spot_effect.h"
#include "game/scene/stadium/stadium_fog.h"
#include "game/scene/stadium/stadium_props.h"
#include "game/scene/stadium/static_dressing.h"
#include "game/scene/stadium_table.h"
#include "handles/engine_handles.h"

class BlobShadows;
class DataPathSource;

struct StadiumLoadParams {
  std::int32_t unused = 0;
  std::int32_t doubles = 0;    // 1: doubles or mixed doubles
  std::int32_t menOnly = 0;    // 1: every player of the match is male
  std::int32_t courtType = 0;  // CourtType
};

class Stadium {
 public:
  static constexpr int kMaxLights = 8;
  static constexpr int kMaxSplines = 8;
  static constexpr int kMaxCameraPoints = 8;
  static constexpr int kDefaultCameraPoints = 6;
  static constexpr float kDefaultCameraRadius = 1000.0f;

  Stadium() = default;
  Stadium(const Stadium&) = delete;
  Stadium& operator=(const Stadium&) = delete;
  ~Stadium() { unload(); }

  static const StadiumInfo* info(int index) { return GetStadiumInfo(index); }
  static const StadiumInfo* findInfo(const char* folder) { return FindStadiumInfo(folder); }

  // 0, or the world reader's non-zero result when the venue's world cannot be
  // read (nothing else is then loaded). A venue already held is released
  // first. params may be null (all four words 0).
  int load(DataPathSource& source, const StadiumInfo* info, const StadiumLoadParams* params = nullptr);
  // The same venue from its packed form ("stadium\<folder>.vpk"): -1, with
  // nothing held, when the stream is missing, truncated or damaged; else
  // what load gives.
  int loadPacked(DataPathSource& source, const StadiumInfo* info, const StadiumLoadParams* params = nullptr);
  // Releases what load made; a stadium that never loaded only forgets the
  // light editor's arrays and its light count.
  void unload();
  // The crowd and the court dressing move unless paused.
  void update(float dt);
  // The ball met the net at contact (centimetres): the net shakes.
  void shakeNet(const Vec3& contact) {
    if (courtObjects_.net().isLoaded()) courtObjects_.net().hit(contact, 1.0f);
  }
  // Fills the crowd's seats (the loading states pass the seed 0xDEADBABE, so
  // every match fills the same seats).
  void setupCrowd(int style, std::uint32_t seed, float fill, float spread) { crowd_.setup(style, seed, fill, spread); }
  // -1 for a group outside 0..3 or a kind outside 0..2.
  int setCrowdReaction(int group, int kind, float phase, float rate) {
    return crowd_.setReaction(group, kind, phase, rate);
  }
  // The crowd's clapping pictures, loaded once at boot and kept.
  int loadCrowdTextures(DataPathSource& source) { return crowd_.loadTextures(source); }
  void releaseCrowdTextures() { crowd_.releaseTextures(); }
  // Draws the venue into the camera the caller has begun; 1.
  int render();
  void setPaused(bool paused) { paused_ = paused ? 1 : 0; }
  bool isPaused() const { return paused_ != 0; }
  bool isLoaded() const { return world_.isValid(); }

  const CameraPoint* cameraPoint(int i) const;
  int cameraPointCount() const { return cameraPointCount_; }
  // Only entries with both paths loaded; the count counts every entry read.
  const CameraSplineEntry* cameraSpline(int i) const;
  int cameraSplineCount() const { return splineCount_; }
  // Maximum x, y, z, then minimum x, y, z.
  const float* playfield() const { return playfield_; }
  // The texture-set slot of the court type, -1 outside 0..3 or when not given.
  std::int32_t courtSlot(int courtType) const;
  float cameraRadius() const { return cameraRadius_; }

  // The developer viewer's light editor: AddLight fills these (8 modulators,
  // 8 x 4 colour floats) while they are bound.
  void setLightEditArrays(float* modulators, float* colours);

  // The shared sky model "stadium\sky.dff", loaded once at boot and kept
  // across venues; 0, -1 when it cannot be read, 1 when held already.
  int loadSky(DataPathSource& source) { return sky_.loadModel(source, "sky"); }
  void unloadSky() { sky_.releaseModel(); }
  // The developer viewer's choice; venues set theirs with CloudTexture.
  int setSkyTexture(DataPathSource& source, const char* name) { return sky_.setTexture(source, name); }
  void setShadowsDrawn(bool drawn) { shadowsDrawn_ = drawn ? 1 : 0; }
  bool shadowsDrawn() const { return shadowsDrawn_ != 0; }
  // The shadow projectors' cameras, made once at boot: the object projector
  // with the size and blur passes given, the net's with 256 x 256 and 4
  // passes. 0, or -1 when either fails.
  int createShadowTextures(int width, int height, int blurPasses);
  void releaseShadowTextures();
  // After a load: the object shadows prepared and rendered (the drawn flag
  // follows), then the net's. The world projector's preparation result; 0
  // for a venue without a net, which has nothing to shadow.
  int renderShadowTextures();
  ObjectShadowProjector& objectShadows() { return objectShadows_; }
  const ObjectShadowProjector& objectShadows() const { return objectShadows_; }
  WorldShadowProjector& worldShadows() { return worldShadows_; }
  // Bound once when the game aggregate is built.
  void setBlobShadows(BlobShadows* shadows) { blobShadows_ = shadows; }

  World* world() const { return world_.world(); }
  const WorldHandle& worldHandle() const { return world_; }
  World* collisionWorld() const { return collisionWorld_.world(); }
  AtomicGroup* model() const { return model_.group(); }
  LightHandle* lights() { return lights_; }
  CloudLayer& sky() { return sky_; }
  StadiumFog& fog() { return fog_; }
  SpotEffectSprite& spotEffect() { return spot_; }
  FlarePool& flares() { return flares_; }
  CourtObjects& courtObjects() { return courtObjects_; }
  CourtSurface& courtSurface() { return courtSurface_; }
  Crowd& crowd() { return crowd_; }
  StadiumProps& props() { return props_; }
  const StaticDressing& staticDressing() const { return staticDressing_; }
  int lightCount() const { return lightCount_; }

 private:
  void release();
  void resetVenueState();

  // In the order of the game's data model.
  WorldHandle world_;
  AtomicGroupHandle model_;
  CloudLayer sky_;
  LightHandle lights_[kMaxLights];
  float* lightModulators_ = nullptr;
  float* lightColours_ = nullptr;
  int lightCount_ = 0;
  CameraSplineEntry splines_[kMaxSplines];
  int splineCount_ = 0;
  float cameraRadius_ = kDefaultCameraRadius;
  int cameraPointCount_ = 0;
  CameraPoint cameraPoints_[kMaxCameraPoints]{};
  float playfield_[6]{};
  StadiumFog fog_;
  SpotEffectSprite spot_;
  FlarePool flares_;
  std::int32_t shadowsDrawn_ = 0;
  ObjectShadowProjector objectShadows_;
  WorldShadowProjector worldShadows_;
  BlobShadows* blobShadows_ = nullptr;
  WorldHandle collisionWorld_;
  std::int32_t courtSlots_[4]{-1, -1, -1, -1};
  CourtSurface courtSurface_;
  CourtObjects courtObjects_;
  Crowd crowd_;
  StadiumProps props_;
  StaticDressing staticDressing_;
  std::int32_t paused_ = 0;
};
