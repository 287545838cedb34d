/*
 * Builds a posed tennis rally inside a loaded venue, steps it, and draws the chosen parts of a
 * frame through a camera the caller owns. All state sits in one Parts object: build() fills it in
 * order of dependence, update() advances it and release() takes it down again. For a frame,
 * renderShadowTextures() comes first, then render(), which lays those shadows on the court. A
 * failed build() may leave Parts half filled; release() copes with that, and both the next build()
 * and the destructor call it. The camera must stay alive until release().
 */
#include "tools/makedata/match_frame_scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/world/atomic.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/effects/ball_mark_effect.h"
#include "game/scene/effects/dust_effect.h"
#include "game/scene/effects/footprint_effect.h"
#include "game/scene/effects/model_effects.h"
#include "game/scene/effects/screen_fade.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/player/player_model.h"
#include "game/scene/shadow/blob_shadows.h"
#include "game/scene/shadow/projected_shadows.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/scene/stadium/environment_maps.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "game/scene/stadium_table.h"
#include "handles/handle_utils.h"

namespace makedata {

namespace {

class PackData : public DataPathSource {
 public:
  // Returns 0 for success and only forms the path; whether the file exists shows when a loader
  // opens it.
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

// Both feet up at (x, z), or one of them down there.
FeetSample Feet(int downFoot, float x, float z) {
  FeetSample s;
  s.animation = 0;
  for (int f = 0; f < 2; ++f) {
    // Any downFoot other than 0 or 1, such as the -1 used below, leaves both feet up.
    s.feet[f].down = f == downFoot;
    // The feet stand 24 apart across z: for z = -300, foot 0 is at -312 and foot 1 at -288.
    s.feet[f].position = Vec3{x, 2.0f, z + (f == 1 ? 12.0f : -12.0f)};
    s.feet[f].angle = 90.0f;
    s.feet[f].hasDirection = true;
    s.feet[f].direction = Vec3{1, 0, 0};
  }
  return s;
}

// Where a player stands, and the animation id and time at which build() starts him.
struct Pose {
  float x, z, yaw;
  int id;
  float t;
};
// The far pair at the net and the baseline, the near pair waiting.
constexpr Pose kPoses[4] = {
    {-1150, 250, 90, 3, 0.3f}, {-450, -300, 90, 11, 0.2f}, {1150, -220, 270, 37, 0.35f}, {500, 280, 270, 3, 0.5f}};

// Atomics hidden for one frame, with the flags they had.
class HiddenAtomics {
 public:
  void hide(AtomicGroup* group) {
    if (group == nullptr) return;
    ForEachAtomic(
        group,
        [](Atomic* atomic, void* data) {
          // The whole flag byte is saved, not just the render bit, so an atomic that was already
          // switched off stays off after the restore. The lambda captures nothing, as a plain
          // callback must, and gets the object through `data`.
          static_cast<HiddenAtomics*>(data)->saved_.push_back({atomic, atomic->header.flags});
          atomic->header.flags = std::uint8_t(atomic->header.flags & ~kAtomicRender);
          return atomic;
        },
        this);
  }
  // Flags go back in the order saved, so an atomic may be saved only once per object: a second
  // entry would hold the cleared render bit and win. The atomics must outlive this object.
  ~HiddenAtomics() {
    for (const auto& [atomic, flags] : saved_) atomic->header.flags = flags;
  }

 private:
  std::vector<std::pair<Atomic*, std::uint8_t>> saved_;
};

}  // namespace

struct MatchFrameScene::Parts {
  PackData data;
  Camera* camera = nullptr;
  // The world the camera was in before build(), null if it had none; release() puts the camera
  // back there.
  World* home = nullptr;
  Stadium stadium;
  BlobShadows blobs;
  EnvironmentMaps maps;
  AnimationSet set;
  std::vector<std::unique_ptr<PlayerModel>> players;
  ModelHolder rackets[4];
  ProjectedShadows shadows;
  AtomicGroupHandle ball;
  BallTrail trail;
  FootprintEffect prints;
  DustEffect dust;
  BallMarkEffect marks;
  SplashSprite splash;
  AfterImage ghosts;
  ScreenFade fade;
  // The venue's own groups apart from its model and crowd, taken before the
  // players and the ball join the world.
  std::vector<AtomicGroup*> dressing;
  // True only while the camera is in the venue's world with its clip planes changed, which tells
  // release() whether there is anything to put back.
  bool built = false;
  float farClip = 0.0f, nearClip = 0.0f;
};

MatchFrameScene::MatchFrameScene() : parts_(new Parts) {}

MatchFrameScene::~MatchFrameScene() {
  release();
  delete parts_;
}

World* MatchFrameScene::world() const { return parts_->stadium.world(); }

bool MatchFrameScene::build(Camera* camera, const char* venue) {
  // Must come before p.camera is overwritten, since release() hands the previous camera back to
  // its own world.
  release();
  Parts& p = *parts_;
  p.camera = camera;
  if (camera == nullptr || p.blobs.load(p.data) != 0) return false;
  p.stadium.setBlobShadows(&p.blobs);
  StadiumLoadParams params;
  params.doubles = 1;
  params.menOnly = 1;
  const StadiumInfo* info = Stadium::findInfo(venue);
  if (info == nullptr) return false;
  params.courtType = info->defaultCourt;
  // The loaders report differently: some fail on any nonzero result, while loadSky and
  // loadCrowdTextures fail only below zero. Keep each test with its own call.
  if (p.stadium.createShadowTextures(32, 32, 4) != 0 || p.stadium.loadSky(p.data) < 0 ||
      p.stadium.loadCrowdTextures(p.data) < 0 || p.stadium.load(p.data, info, &params) != 0)
    return false;
  // A full house, seated as every match seats it.
  p.stadium.setupCrowd(info->crowdStyle == 1 ? 1 : 0, 0xDEADBABE, 1.0f, info->crowdStyle == 1 ? 1.0f : 0.2f);
  p.stadium.renderShadowTextures();
  World* world = p.stadium.world();
  ForEachAtomicGroupInWorld(
      world,
      [](AtomicGroup* group, void* data) {
        auto& q = *static_cast<Parts*>(data);
        // The model and the crowd are left out because render() hides them by part bits of their
        // own.
        if (group != q.stadium.model() && group != q.stadium.crowd().model().group()) q.dressing.push_back(group);
        return group;
      },
      &p);
  if (DepthSortedDrawList::setupWorld(100, world, IsDepthSortedAtomic) != 0) return false;
  // Read before the camera moves below, or the way back would be lost.
  p.home = GetCameraWorld(camera);
  // The whole venue in view, as the match's camera sees it.
  p.farClip = camera->farPlane;
  p.nearClip = camera->nearPlane;
  SetCameraFarClipPlane(camera, 30000);
  SetCameraNearClipPlane(camera, 100);
  if (p.home != nullptr) RemoveCameraFromWorld(p.home, camera);
  AddCameraToWorld(world, camera);
  // Set as soon as the camera has moved, not at the end, so that release() still returns the
  // camera when a later load fails.
  p.built = true;
  Frame* eye = GetCameraFrame(camera);
  Light* sun = FindDirectionalLight(world);
  // Without a directional light, the camera's frame serves as the light's frame too.
  p.maps.setFrames(eye, sun != nullptr ? GetLightFrame(sun) : eye);
  p.maps.bindWorld(world);

  if (p.set.loadGroupPacked(p.data, "anims1", AnimationSet::kGroupPlay) != 0) return false;
  PlayerModel* models[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Each model is held by pointer, so its address stays the same as the vector grows and the
    // entries in models[] remain valid.
    p.players.push_back(std::make_unique<PlayerModel>());
    PlayerModel* m = p.players.back().get();
    if (m->buildFromFiles(p.data, "maleh", i % 2 == 0 ? "maleh01" : "maleh02", nullptr, -1, true) != 0 ||
        m->setup(&p.set) != 0 || m->loadShadowBody(p.data, "males") != 0)
      return false;
    // Only the first racket is read from file; the other three share it, so index 0 has to be
    // loaded first.
    if ((i == 0 ? LoadAccessoryModel(p.rackets[0], p.data, "rck01", true)
                : ShareAccessoryModel(p.rackets[i], p.rackets[0])) != 0)
      return false;
    m->setRacketSlot(0, &p.rackets[i]);
    m->selectRacket(0, true);
    m->place(kPoses[i].x, kPoses[i].z, kPoses[i].yaw, 0);
    if (!m->playAnimation(kPoses[i].id, kPoses[i].t, 1, true, false)) return false;
    m->pose();
    m->addToWorld(world);
    // As the match loads them: the world's own render and queries skip the
    // bodies and rackets, which the frame draws atomic by atomic.
    std::uint8_t hiddenFromWorld = kAtomicCollisionTest | kAtomicRender;
    ForEachAtomic(m->body(), ClearAtomicFlagCallback, &hiddenFromWorld);
    p.rackets[i].model.clearAtomicFlags(hiddenFromWorld);
    models[i] = m;
  }
  if (p.shadows.create(128, 128) != 0 || RegisterPlayerShadows(p.shadows, p.stadium, models, 4) < 0) return false;

  // The ball on its way to the near pair, with its blob and trail.
  if (p.ball.readFile("data\\accessor\\ball.dff", true) != 0) return false;
  AddGroupToWorld(world, p.ball.group());
  if (p.blobs.addCaster(p.ball.group(), nullptr, 8.0f) < 0) return false;
  p.trail.init(p.ball, 1.0f);
  p.trail.setEnabled(true);
  // Six positions along the flight give the trail a path to follow; the ball ends at i = 5, at
  // (25, 110, 40).
  for (int i = 0; i < 6; ++i) {
    const Vec3 at{-200.0f + 45.0f * float(i), 140.0f - 6.0f * float(i), 20.0f + 4.0f * float(i)};
    TranslateFrame(GetGroupFrame(p.ball.group()), &at, kCombineReplace);
    p.trail.setStrength(BallTrail::StrengthForSpeed(28.0f));
    p.trail.update(0.02f);
  }

  // The clay remembers the rally: prints, spots, a plop, dust and a splash.
  if (p.prints.load(p.data) != 0 || p.dust.load(p.data) != 0 || p.marks.load(p.data) != 0 ||
      p.splash.load(p.data) != 0 || p.fade.create(camera) != 0)
    return false;
  p.prints.bind(&p.stadium.courtSurface(), nullptr);
  p.dust.bind(&p.stadium.courtSurface());
  if (!p.prints.enabled()) {
    // A venue without a court model of its own still takes the clay's marks.
    p.prints.bind(kCourtClay, RGBA{150, 75, 50, 255}, nullptr, nullptr);
    p.dust.bind(kCourtClay, RGBA{190, 120, 80, 255});
  }
  // Each pass reports both feet up and then one down at the same spot, so every step arrives as a
  // new landing: foot 1 on even passes, foot 0 on odd ones, with x going from -700 to -475.
  for (int i = 0; i < 6; ++i) {
    p.prints.updatePlayer(1, Feet(-1, -700.0f + 45.0f * float(i), -300));
    p.prints.updatePlayer(1, Feet(i % 2 == 0 ? 1 : 0, -700.0f + 45.0f * float(i), -300));
    p.prints.advance(0.1f);
  }
  p.dust.updatePlayer(3, Feet(-1, 480, 280));
  p.dust.updatePlayer(3, Feet(1, 480, 280));
  // The same height change from 40 to 4 is given to the dust and, below, to the prints, so both
  // see the ball come down at (300, 150), where the mark is added.
  p.dust.updateBall(Vec3{300, 40, 150}, Vec3{6, -3, 1});
  p.dust.updateBall(Vec3{300, 4, 150}, Vec3{6, -3, 1});
  for (int i = 0; i < 8; ++i) p.dust.update(0.02f);
  p.prints.trackBall(Vec3{300, 40, 150});
  p.prints.trackBall(Vec3{300, 4, 150});
  p.marks.addMark(0, 300, 150);
  for (int i = 0; i < 3; ++i) p.marks.update(0.02f);
  // With no racket frame the splash is not started, and the build still succeeds.
  if (Frame* racket = p.players[2]->racketFrame()) p.splash.start(GetFrameWorldMatrix(racket)->pos + Vec3{0, 40, 0});
  p.splash.update(0.08f);
  p.ghosts.bind(p.rackets[2].model);
  p.ghosts.setEnabled(true);
  return true;
}

// Works on a scene that is empty, half built or complete. Whatever sits in the venue's world
// leaves it before stadium.unload(), and the players go before the rackets and the animation set
// they were given pointers to.
void MatchFrameScene::release() {
  Parts& p = *parts_;
  p.fade.release();
  p.shadows.destroy();
  for (auto& m : p.players) m->removeFromWorld();
  if (p.ball.isValid() && p.stadium.world() != nullptr) RemoveGroupFromWorld(p.stadium.world(), p.ball.group());
  p.ball.destroy();
  p.players.clear();
  for (ModelHolder& r : p.rackets) r.model.destroy();
  p.set.unloadGroup(AnimationSet::kGroupPlay);
  // The camera has to leave the venue's world while that world still exists, and gets back the
  // clip planes saved by build().
  if (p.built) {
    RemoveCameraFromWorld(p.stadium.world(), p.camera);
    if (p.home != nullptr) AddCameraToWorld(p.home, p.camera);
    SetCameraFarClipPlane(p.camera, p.farClip);
    SetCameraNearClipPlane(p.camera, p.nearClip);
    p.built = false;
  }
  p.maps.release();
  p.prints.unload();
  p.dust.unload();
  p.marks.unload();
  p.splash.unload();
  p.stadium.unload();
  p.stadium.unloadSky();
  p.stadium.releaseCrowdTextures();
  p.stadium.releaseShadowTextures();
  p.blobs.unload();
  p.dressing.clear();
  p.home = nullptr;
}

void MatchFrameScene::update(float dt) {
  Parts& p = *parts_;
  p.stadium.update(dt);
  for (auto& m : p.players) {
    m->advanceClock(dt);
    m->update();
  }
  p.dust.update(dt);
  p.marks.update(dt);
  // The splash gets a step of zero instead of dt, unlike the dust and the marks.
  p.splash.update(0.0f);
}

void MatchFrameScene::renderShadowTextures(unsigned parts, bool everyCaster) {
  if ((parts & kCasters) != 0) parts_->shadows.renderTexture(parts_->camera, everyCaster);
}

void MatchFrameScene::render(unsigned parts) {
  Parts& p = *parts_;
  World* world = p.stadium.world();
  // Lives until the function returns, so the hidden atomics stay hidden through the depth-sorted
  // flush as well.
  HiddenAtomics hidden;
  if ((parts & kSky) == 0) hidden.hide(p.stadium.sky().model().group());
  if ((parts & kStands) == 0) hidden.hide(p.stadium.model());
  if ((parts & kCrowd) == 0) hidden.hide(p.stadium.crowd().model().group());
  if ((parts & kDressing) == 0)
    for (AtomicGroup* group : p.dressing) hidden.hide(group);
  // The ball is drawn in the world's pass, as in the match.
  if ((parts & kPlayers) == 0) hidden.hide(p.ball.group());
  // Both switches are remembered here and put back at the end, so leaving a part out affects this
  // frame only.
  const bool fogOn = p.stadium.fog().enabled(), venueShadows = p.stadium.shadowsDrawn();
  if ((parts & kFogSpot) == 0) p.stadium.fog().setEnabled(false);
  if ((parts & kVenueShadows) == 0) p.stadium.setShadowsDrawn(false);
  // One venue bit is enough to run the stadium's pass: kCrowd alone is 4, and 4 & 127 is nonzero,
  // so the pass runs with the other venue groups hidden.
  const bool venue = (parts & kVenue) != 0;
  if (venue) {
    p.maps.update();
    p.stadium.render();
  }
  if ((parts & kBlobs) != 0) p.blobs.render();
  if ((parts & kProjection) != 0) p.shadows.render();
  if ((parts & kPlayers) != 0) {
    for (auto& m : p.players) {
      // build() cleared the render flag on bodies and rackets, so the stadium's pass leaves them
      // out and they are drawn here.
      m->render(false);
      if (ModelHolder* r = m->currentRacketHolder(); r != nullptr) r->model.render(false, false);
    }
  }
  if ((parts & kEffects) != 0) p.ghosts.render();
  if ((parts & kFlares) != 0 && p.stadium.flares().hasFlares()) p.stadium.flares().render();
  p.stadium.fog().enable(p.camera);
  // Comes after the passes above, whose deferred atomics it draws, with the fog switched on just
  // around it.
  DepthSortedDrawList::flush(world);
  p.stadium.fog().disable();
  if ((parts & kFogSpot) != 0 && p.stadium.spotEffect().hasTexture()) p.stadium.spotEffect().render();
  if ((parts & kEffects) != 0) {
    p.splash.render();
    p.trail.render();
    p.prints.render();
    p.marks.render();
    p.dust.render();
  }
  // The fade belongs to no part bit, so it advances and draws on every call, after everything
  // else.
  p.fade.setStep(0.02f);
  p.fade.render();
  p.stadium.fog().setEnabled(fogOn);
  p.stadium.setShadowsDrawn(venueShadows);
}

}  // namespace makedata
