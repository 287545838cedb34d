/*
 * Loads a venue, draws it and releases it again. load reads the world first and fails without it;
 * the other models and the script are optional, and a missing one is skipped. resetVenueState puts
 * defaults in place before the script's commands overwrite them, and the steps after the script
 * use the result: lights, court textures, court dressing, shadow casters and merged drawing. A
 * valid world_ marks a venue as held, so release tests it first and drops it last.
 * renderShadowTextures belongs after load, since it needs the casters and the net.
 */
#include "game/scene/stadium/stadium.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/frame/frame.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/plugins/collision.h"
#include "engine/world/atomic.h"
#include "engine/world/world.h"
#include "game/scene/shadow/blob_shadows.h"
#include "game/scene/shadow/stadium_casters.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/script_commands.h"
#include "game/scene/stadium/stadium_script.h"
#include "handles/handle_utils.h"

namespace {

// Points 0..2 serve the ends with positive x, 3..5 those with negative x.
constexpr CameraPoint kDefaultPoints[Stadium::kDefaultCameraPoints] = {
    {1600, 100, -800, 130, 13},  {1600, 100, 800, 130, 13},  {-500, 100, -600, 130, 11},
    {-1600, 100, -800, 130, 13}, {-1600, 100, 800, 130, 13}, {500, 100, -600, 130, 11},
};
// Maximum corner first, then minimum: a box 3200 by 800 by 1800 around the origin.
constexpr float kDefaultPlayfield[6] = {1600, 400, 900, -1600, -400, -900};

// The name is cut to leave room for a terminator, which the zero fill supplies. The table's size
// is not checked here, so a new command needs a larger array in load.
void AddEntry(ScriptCommandEntry* table, int& count, const char* name, ScriptCommand* command) {
  ScriptCommandEntry& e = table[count++];
  std::fill(std::begin(e.name), std::end(e.name), '\0');
  std::copy(name, name + std::min<std::size_t>(std::char_traits<char>::length(name), sizeof e.name - 1), e.name);
  e.command = command;
}

}  // namespace

const CameraPoint* Stadium::cameraPoint(int i) const {
  return i >= 0 && i < cameraPointCount_ ? &cameraPoints_[i] : nullptr;
}

// The count includes incomplete entries, so an index below cameraSplineCount() can still give null
// and callers must test for it.
const CameraSplineEntry* Stadium::cameraSpline(int i) const {
  // An entry missing either path would give the camera director nothing to fly.
  return i >= 0 && i < kMaxSplines && i < splineCount_ && splines_[i].isComplete() ? &splines_[i] : nullptr;
}

std::int32_t Stadium::courtSlot(int courtType) const {
  return courtType >= 0 && courtType < 4 ? courtSlots_[courtType] : -1;
}

// load passes these pointers to AddLight, so they must be set before it and stay alive while it
// runs. They survive a change of venue, but unload forgets them.
void Stadium::setLightEditArrays(float* modulators, float* colours) {
  lightModulators_ = modulators;
  lightColours_ = colours;
}

// Runs after the world is read, because the flares are reset with it, and before the script, whose
// lines would otherwise be wiped out.
void Stadium::resetVenueState() {
  fog_.setEnabled(false);
  std::fill(std::begin(courtSlots_), std::end(courtSlots_), -1);
  lightCount_ = 0;
  cameraRadius_ = kDefaultCameraRadius;
  cameraPointCount_ = 0;
  std::copy(std::begin(kDefaultPoints), std::end(kDefaultPoints), cameraPoints_);
  // The script's CamPoint command is bound to a count that starts at 6, with room for 8.
  cameraPointCount_ = kDefaultCameraPoints;
  flares_.reset(world_.world());
  if (blobShadows_ != nullptr) blobShadows_->resetSources();
  std::copy(std::begin(kDefaultPlayfield), std::end(kDefaultPlayfield), playfield_);
}

int Stadium::load(DataPathSource& source, const StadiumInfo* info, const StadiumLoadParams* params) {
  // A venue still held would keep its world (the handle is full, so the new
  // one could not be read) with its models and lights.
  release();
  const StadiumLoadParams none{};
  if (params == nullptr) params = &none;
  if (info == nullptr || info->folder == nullptr) return -1;

  const std::uint8_t* edge = info->edgeColour;
  // Set before the court dressing is placed, which reads this colour back through EdgeLineColour.
  SetEdgeLineColour(RGBA{edge[0], edge[1], edge[2], edge[3]});

  // world
  std::string path;
  if (SetTexturePath(path, source, "stadium", info->folder, ".bsp") != 0) return -1;
  // Remembered before the world and stadium model are read and made current again after them, so
  // the later models load with the same dictionary as before.
  TextureDictionary* dictionary = GetCurrentTextureDictionary();
  if (const int result = world_.readFile(path.c_str()); result != 0) return result;
  // Clears the lighting bit and keeps the other flags, so the world's geometry is drawn without
  // the lights.
  world_.setFlags(world_.flags() & ~std::uint32_t(kWorldLighting));
  World* world = world_.world();

  // stadium model, authored z up
  if (BuildDataPath(path, source, "stadium", info->folder, ".dff") == 0 && model_.readFile(path.c_str(), true) == 0) {
    // Replace drops the matrix the file gave; the move to the world's origin is added after the
    // turn, so the offset itself is not rotated.
    model_.rotateUpright(kCombineReplace);
    TranslateFrame(GetGroupFrame(model_.group()), &world->origin, kCombinePostConcat);
    model_.clearGeometryFlags(kGeometryLighting);
    // The stadium model takes no part in collision tests; a separate collision world is read
    // below.
    model_.clearAtomicFlags(kAtomicCollisionTest);
    model_.addToWorld(world);
  }
  SetCurrentTextureDictionary(dictionary);

  // the crowd, authored z up; its pictures are set seat by seat
  if (BuildDataPath(path, source, "stadium", info->folder, ".sea") == 0 && crowd_.load(path.c_str()) == 0) {
    crowd_.model().addToWorld(world);
    crowd_.model().clearGeometryFlags(kGeometryLighting);
    crowd_.model().clearAtomicFlags(kAtomicCollisionTest);
  }

  // the court, authored z up; its surface textures follow the court type
  if (BuildDataPath(path, source, "stadium", info->folder, ".ct") == 0 && courtSurface_.loadModel(path.c_str()) == 0) {
    AtomicGroupHandle& court = courtSurface_.model();
    // Unlike the stadium model, the court keeps the matrix it has and the turn is added to it.
    court.rotateUpright(kCombinePostConcat);
    court.addToWorld(world);
    court.clearGeometryFlags(kGeometryLighting);
    court.clearAtomicFlags(kAtomicCollisionTest);
  }

  // collision world
  if (BuildDataPath(path, source, "stadium", info->folder, ".col") == 0 &&
      collisionWorld_.readFile(path.c_str()) == 0 && !WorldHasCollision(collisionWorld_.world()))
    BuildWorldCollision(collisionWorld_.world(), nullptr);

  // props at the markers of the venue's marker model
  if (BuildDataPath(path, source, "stadium", info->folder, ".spw") == 0) {
    AtomicGroupHandle markers;
    if (markers.readFile(path.c_str(), false) == 0) {
      // The marker model only supplies places and is not added to the world itself. Counting comes
      // first, then loading, then placing.
      props_.countMarkers(markers.group());
      props_.loadModels(source);
      props_.placeAtMarkers(markers.group());
      props_.addToWorld(world);
    }
  }

  resetVenueState();

  // the script
  AddLightCommand addLight;
  // The handlers are locals holding pointers into this object, so all must be bound before parse
  // and outlive it.
  addLight.bind(world, lights_, kMaxLights, lightModulators_, lightColours_, &lightCount_);
  CamSplineCommand camSpline;
  camSpline.bind(&source, splines_, kMaxSplines, &splineCount_);
  CamRadiusCommand camRadius;
  camRadius.bind(&cameraRadius_);
  AddShadowSourceCommand addShadowSource;
  addShadowSource.bind(&objectShadows_, &worldShadows_, blobShadows_);
  ShadowParmsCommand shadowParms;
  shadowParms.bind(&objectShadows_, &worldShadows_, blobShadows_);
  FogParmsCommand fogParms;
  fogParms.bind(&fog_);
  CloudTextureCommand cloudTexture;
  cloudTexture.bind(&sky_, &source);
  SetCourtsCommand setCourts;
  setCourts.bind(courtSlots_);
  PlayfieldCommand playfield;
  playfield.bind(playfield_);
  SpotEffectCommand spotEffect;
  spotEffect.bind(&source, &spot_);
  FlareCommand flare;
  flare.bind(&source, &flares_);
  CamPointCommand camPoint;
  camPoint.bind(cameraPoints_, &cameraPointCount_, kMaxCameraPoints);
  ScriptCommandEntry table[12];
  int count = 0;
  AddEntry(table, count, "AddLight", &addLight);
  AddEntry(table, count, "CamSpline", &camSpline);
  AddEntry(table, count, "CamRadius", &camRadius);
  AddEntry(table, count, "AddShadowSource", &addShadowSource);
  AddEntry(table, count, "ShadowParms", &shadowParms);
  AddEntry(table, count, "FogParms", &fogParms);
  AddEntry(table, count, "CloudTexture", &cloudTexture);
  AddEntry(table, count, "SetCourts", &setCourts);
  AddEntry(table, count, "Playfield", &playfield);
  AddEntry(table, count, "SpotEffect", &spotEffect);
  AddEntry(table, count, "Flare", &flare);
  AddEntry(table, count, "CamPoint", &camPoint);
  // Without a script the venue keeps the values resetVenueState gave it.
  if (BuildDataPath(path, source, "stadium", info->folder, ".sct") == 0) {
    StadiumScript script;
    if (script.open(path.c_str()) == 0) {
      script.parse(table, count);
      script.close();
    }
  }

  sky_.showFirstAtomic(info->skyFirstAtomic != 0);
  // The lights join the world only now, when the script has settled how many there are.
  for (int i = 0; i < lightCount_; ++i) lights_[i].addToWorld(world);

  // Must follow the script, since courtSlot reads the slots bound to SetCourts; a type without a
  // slot passes -1.
  courtSurface_.apply(source, params->courtType, courtSlot(params->courtType));

  // court dressing: men's matches get the men's officials
  const int layout = params->menOnly != 0 ? info->layoutMen : info->layoutOther;
  // Also after the script, because the parts are placed by the playfield, which a Playfield line
  // can change.
  if (courtObjects_.load(world, source, layout, params->doubles != 0) == 0)
    courtObjects_.placeParts(playfield_, false, EdgeLineColour());

  // the static shadow casters: the props but the lines go first, then the
  // court dressing
  for (int i = 0; i < props_.count(); ++i)
    if (const ModelHolder* prop = props_.model(i); prop->kind != kPropLinesKind)
      AddShadowCaster(objectShadows_, prop->model.group());
  AddCourtShadowCasters(objectShadows_, courtObjects_);

  // What never moves nor hides in a match draws merged; the lines (outlined,
  // and dressed again by the trainings), the net, the officials and the
  // court (its textures follow the court type) draw themselves.
  std::vector<AtomicGroup*> fixed;
  for (int i = 0; i < CourtObjects::kChairs; ++i) fixed.push_back(courtObjects_.chair(i).model.group());
  fixed.push_back(courtObjects_.umpireChair().model.group());
  for (int i = 0; i < props_.count(); ++i)
    if (const ModelHolder* prop = props_.model(i); prop->kind != kPropLinesKind) fixed.push_back(prop->model.group());
  staticDressing_.build(world, fixed);
  // A new venue starts unpaused, even if the last one was left paused.
  paused_ = 0;
  return 0;
}

// With no world held there is nothing to do, so repeated calls are harmless. The merged dressing,
// built from the props' and chairs' groups, goes before them, and the world goes last, after all
// that was added to it.
void Stadium::release() {
  if (!world_.isValid()) return;
  staticDressing_.release();
  courtObjects_.unload();
  courtSurface_.releaseTextures();
  flares_.release();
  spot_.release();
  worldShadows_.releaseBuffers();
  objectShadows_.releaseBuffers();
  shadowsDrawn_ = 0;
  collisionWorld_.release();
  for (CameraSplineEntry& entry : splines_) entry.release();
  splineCount_ = 0;
  // Goes through all 8 handles, not just the first lightCount_.
  for (LightHandle& light : lights_) light.release();
  props_.release();
  crowd_.release();
  model_.release();
  // the sky model stays for the next venue
  sky_.releaseTexture();
  fog_.setEnabled(false);
  world_.release();
}

void Stadium::unload() {
  release();
  lightModulators_ = nullptr;
  lightColours_ = nullptr;
  lightCount_ = 0;
}

void Stadium::update(float dt) {
  if (paused_ != 0) return;
  crowd_.update(dt);
  courtObjects_.update(dt);
}

// Without a current camera the world is still drawn, but the spot is not moved and the sky is left
// out. The spot is only positioned here, not drawn.
int Stadium::render() {
  Camera* camera = GetEngineInstance()->currentCamera;
  Frame* cameraFrame = camera != nullptr ? GetCameraFrame(camera) : nullptr;
  if (spot_.hasTexture() && cameraFrame != nullptr) spot_.update(cameraFrame);
  // Kept so the caller's alpha test comes back unchanged after the world pass.
  const std::uint32_t alphaTest = GetAlphaTestEnable(), alphaRef = GetAlphaRef(), alphaFunc = GetAlphaFunc();
  // cut-out textures (fences, leaves, banners) keep their holes
  SetAlphaTestEnable(1);
  // With the greater-or-equal test a texel of alpha 191 is dropped and one of 192 is kept.
  SetAlphaRef(192);
  SetAlphaFuncGreaterEqual();
  // Fog covers the world pass only; the sky and the shadows are drawn after it is off.
  fog_.enable(camera);
  staticDressing_.beginWorldPass();
  world_.render();
  fog_.disable();
  SetAlphaTestEnable(alphaTest);
  SetAlphaRef(alphaRef);
  SetAlphaFunc(alphaFunc);
  // The sky after the world's opaque and cut-out parts and before anything
  // blended over it: it lies behind everything and fills only what they left.
  if (sky_.hasModel() && cameraFrame != nullptr) sky_.render(GetFrameWorldMatrix(cameraFrame)->pos);
  if (shadowsDrawn_ != 0) {
    objectShadows_.draw();
    worldShadows_.draw();
  }
  return 1;
}

// If only the second projector fails, the first stays created; releaseShadowTextures destroys
// both.
int Stadium::createShadowTextures(int width, int height, int blurPasses) {
  if (objectShadows_.create(width, height, blurPasses) != 0) return -1;
  return worldShadows_.create(256, 256, 4) != 0 ? -1 : 0;
}

void Stadium::releaseShadowTextures() {
  objectShadows_.destroy();
  worldShadows_.destroy();
}

// A failure of the object shadows shows only in the drawn flag, not in the result. That one flag
// also decides whether render draws the net's shadow.
int Stadium::renderShadowTextures() {
  if (objectShadows_.prepare() != 0) {
    shadowsDrawn_ = 0;
  } else {
    objectShadows_.renderTextures();
    shadowsDrawn_ = 1;
  }
  AtomicGroup* net = courtObjects_.net().modelA();
  if (net == nullptr) return 0;
  const int result = worldShadows_.prepare();
  if (result == 0) worldShadows_.renderTextures(net);
  return result;
}
