/*
 * Loads, places and animates the people and furniture around the court: line judges, seated
 * judges, net judge, umpire, ball kids, chairs, net and court lines. A load reads one model of
 * each kind from the names a layout row picks and clones the repeats. placeParts then sets the
 * models on the court once, binds the heads, measures the animations and ends in resetForPoint,
 * which puts the scene in its starting state. From then on update turns the heads after the ball,
 * steps the judges' key frames and runs the net. Animation times are counted in key frames, and a
 * part that failed to load is passed over through the null checks in the helpers.
 */
#include "game/scene/stadium/court_objects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/frame/frame.h"
#include "engine/core/image/texture.h"
#include "engine/core/maths/vector.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "game/scene/extensions/atomic_owner.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/stadium/render_helpers.h"
#include "handles/handle_utils.h"

namespace {

// Rate of the line judges' and net judge's animations: ten key frames take two seconds. The net
// has a rate of its own.
constexpr float kFramesPerSecond = 5.0f;
// Drawn through the depth-sorted list, like glass.
constexpr std::int32_t kDepthSortedUserId = 0x10000;
constexpr std::uint32_t kGeometryPrelitBit = 8;

const char* const kChairNames[] = {"chair01", "chair02", "chair04", "chair05"};
const char* const kUmpireChairs[] = {"uchair01", "uchair02", "uchair03", "uchair04",
                                     "uchair05", "uchair06", "uchair07"};
// Base names: CourtNet adds _a and _b for its two models. Only the first name is also read as it
// stands, as the collision part of the net-only layout.
const char* const kNets[] = {"net01", "net02", "net03", "net04", "net05", "net06",
                             "net07", "net08", "net09", "net10", "net11", "net12"};
const char* const kNetCollisions[] = {"netcol01", "netcol02", "netcol03"};
const char* const kKidNames[] = {"ballboy1", "ballboy2", "balgirl1", "balgirl2"};
const char* const kUmpires[] = {"mumpire1", "mumpire2", "fumpire1", "fumpire2"};
// The column is the pose number used by setJudgePose. Reactions and idle moves pick 0 or 1,
// startCall picks 2, 3 or 4, so the column order matters.
const char* const kPoseSets[4][5] = {{"mg01l", "mg01r", "mg01s", "mg01sl", "mg01sr"},
                                     {"mg02l", "mg02r", "mg02s", "mg02sl", "mg02sr"},
                                     {"fg01l", "fg01r", "fg01s", "fg01sl", "fg01sr"},
                                     {"fg02l", "fg02r", "fg02s", "fg02sl", "fg02sr"}};
const char* const kSeated[] = {"mguard3", "mguard4", "fguard3", "fguard4"};
const char* const kNetJudges[] = {"mnetg01", "mnetg02", "fnetg01", "fnetg02"};
const char* const kOfficialTextures[] = {"mguard1a", "mguard1b", "mguard1c", "mguard2a", "mguard2b", "mguard2c",
                                         "fguard1a", "fguard1b", "fguard1c", "fguard2a", "fguard2b", "fguard2c"};

// Indices into the name tables above, in the order the rows of kLayouts list them. Moving a field
// shifts the meaning of the values after it. Layout 0 gives chair02, uchair07, net12 for singles
// and net10 for doubles.
struct LayoutRow {
  std::uint8_t chair, umpireChair, netSingles, netDoubles, kids, umpire, poseSet, judgeTexture, seated, seatedTexture,
      netJudge, netTexture;
};
constexpr LayoutRow kLayouts[kOfficialsLayoutCount] = {
    {1, 6, 11, 9, 0, 0, 0, 0, 0, 0, 0, 0},   {0, 1, 2, 0, 0, 0, 0, 1, 0, 1, 0, 1},
    {2, 5, 5, 3, 0, 0, 0, 2, 0, 2, 0, 2},    {1, 6, 10, 9, 1, 1, 1, 3, 1, 3, 1, 3},
    {0, 0, 1, 0, 1, 1, 1, 4, 1, 4, 1, 4},    {2, 5, 7, 6, 1, 1, 1, 5, 1, 5, 1, 5},
    {1, 4, 11, 9, 2, 2, 2, 6, 2, 6, 2, 6},   {0, 0, 8, 6, 2, 2, 2, 7, 2, 7, 2, 7},
    {3, 2, 5, 3, 2, 2, 2, 8, 2, 8, 2, 8},    {1, 4, 10, 9, 3, 3, 3, 9, 3, 9, 3, 9},
    {3, 2, 4, 3, 3, 3, 3, 10, 3, 10, 3, 10}, {0, 3, 7, 6, 3, 3, 3, 11, 3, 11, 3, 11},
};

// Watch boxes of the standing judges, maximum then minimum corner.
struct WatchBox {
  Vec3 max, min;
};
// Indexed by judge, so the order must match placeParts: 0 to 2 at the positive x end, 3 to 5 at
// the negative one, each from positive z to negative. The boxes do not overlap.
constexpr WatchBox kWatchBoxes[CourtObjects::kLineJudges] = {
    {{1190, 150, 430}, {1000, 0, 390}},   {{1190, 150, 20}, {1000, 0, -20}},   {{1190, 150, -390}, {1000, 0, -430}},
    {{-1000, 150, 430}, {-1190, 0, 390}}, {{-1000, 150, 20}, {-1190, 0, -20}}, {{-1000, 150, -390}, {-1190, 0, -430}},
};

// Both corners count as inside. The maximum comes first, as in WatchBox; swapped corners would
// reject nearly all points.
bool Inside(const Vec3& p, const Vec3& max, const Vec3& min) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

const Vec3 kXAxis{1, 0, 0};
const Vec3 kYAxis{0, 1, 0};

// Turned about y, then moved, after the upright turn the loaders gave.
void PlaceGroup(AtomicGroup* group, float yawDegrees, const Vec3& position) {
  // Both turns below are added to what the frame already holds, so placing a group twice moves it
  // twice. A new load starts over, because it replaces the frame's transform with the upright
  // turn.
  if (group == nullptr) return;
  Frame* frame = GetGroupFrame(group);
  if (frame == nullptr) return;
  RotateFrame(frame, &kYAxis, yawDegrees, kCombinePostConcat);
  TranslateFrame(frame, &position, kCombinePostConcat);
}

void PlaceHolder(const ModelHolder& holder, float yawDegrees, const Vec3& position) {
  PlaceGroup(holder.model.group(), yawDegrees, position);
}

Atomic* LargestMorphCount(Atomic* atomic, void* data) {
  float& count = *static_cast<float*>(data);
  if (atomic->geometry != nullptr) count = std::max(count, float(atomic->geometry->morphTargetCount));
  return atomic;
}

// The largest number of morph targets among the atomics, and 1 for a null group or a model without
// key frames. Being a count, it lies one past the last key frame's index.
float AnimationLength(AtomicGroup* group) {
  float count = 1;
  if (group != nullptr) ForEachAtomic(group, LargestMorphCount, &count);
  return count;
}

// Key frame int(time) blended towards the next by the fraction.
Atomic* ShowMorphTime(Atomic* atomic, void* data) {
  const float time = *static_cast<const float*>(data);
  const Geometry* g = atomic->geometry;
  if (g == nullptr || g->morphTargetCount <= 1) return atomic;
  // With 10 targets, time 2.25 blends frame 2 towards 3 by 0.25. Times from 9 up, the animation
  // length included, hold frame 9, and negative times show frame 0.
  const int last = g->morphTargetCount - 1;
  const float whole = std::floor(std::max(time, 0.0f));
  const int from = std::clamp(int(whole), 0, last);
  const int to = std::clamp(from + 1, 0, last);
  Interpolator& in = atomic->interpolator;
  in.startTarget = std::int16_t(from);
  in.endTarget = std::int16_t(to);
  // An interval of length 1 lets position be the blend fraction itself.
  in.time = 1;
  in.recipTime = 1;
  in.position = from == to ? 0.0f : std::clamp(time - whole, 0.0f, 1.0f);
  // The vertices and the bounding sphere both depend on the blend just changed, so both are marked
  // for rebuilding.
  in.flags |= kInterpolatorInstanceStale | kInterpolatorSphereStale;
  return atomic;
}

void ShowGroupTime(AtomicGroup* group, float time) {
  if (group != nullptr) ForEachAtomic(group, ShowMorphTime, &time);
}

// Changes the render flag alone; the atomics stay in the world and keep their other flags.
void SetShown(AtomicGroup* group, bool shown) {
  if (group == nullptr) return;
  std::uint8_t bits = kAtomicRender;
  ForEachAtomic(group, shown ? SetAtomicFlagCallback : ClearAtomicFlagCallback, &bits);
}

// Only ever writes true, so a single drawn atomic is enough. The caller must start from false.
Atomic* FirstRenderFlag(Atomic* atomic, void* data) {
  if (atomic->header.flags & kAtomicRender) *static_cast<bool*>(data) = true;
  return atomic;
}

Atomic* SetUserIdCallback(Atomic* atomic, void* id) {
  AtomicUserId::set(atomic, *static_cast<std::int32_t*>(id));
  return atomic;
}

Atomic* SetMaterialColourOf(Atomic* atomic, void* colour) {
  if (atomic->geometry != nullptr) SetMaterialValueCallback(atomic->geometry, *static_cast<RGBA*>(colour));
  return atomic;
}

}  // namespace

void DressCourtLines(const AtomicGroupHandle& lines, const RGBA& edgeColour) {
  if (!lines.isValid()) return;
  // A copy, because the callback below takes its data through a pointer that is not const.
  RGBA colour = edgeColour;
  lines.clearAtomicFlags(kAtomicCollisionTest);
  lines.clearGeometryFlags(kGeometryLighting | kGeometryModulate);
  lines.setGeometryFlags(kGeometryPrelitBit);
  lines.setColour(colour);
  ForEachAtomic(lines.group(), SetMaterialColourOf, &colour);
  lines.setRenderCallback(RenderWithEdgeLines);
}

// ---- CourtPerson ------------------------------------------------------------------------------

int CourtPerson::load(World* world, DataPathSource& source, const char* name, const char* texture) {
  // A null name is refused before the release, so the model held so far survives it.
  if (name == nullptr) return -1;
  release();
  std::string path;
  // A file that is missing or unreadable still gives 0, and the person is simply left empty.
  // Callers that need to know must ask isEmpty.
  if (SetTexturePath(path, source, "npc", name, ".dff") != 0) return 0;
  // The file's own textures are read only when no replacement is named.
  if (holder_.model.readFile(path.c_str(), texture == nullptr) != 0) return 0;
  // The tag carries this object's address, so the person must not be moved in memory while its
  // model is loaded.
  AtomicOwner::tagGroup(holder_.model.group(), kAtomicOwnerCourtPerson, this);
  if (texture != nullptr) {
    TextureHandle picture;
    if (picture.read(texture, nullptr) == 0) {
      picture.setFilter(2);
      holder_.model.setTexture(picture.texture());
    }
  }
  holder_.model.addToWorld(world);
  holder_.model.rotateUpright(kCombineReplace);
  return 0;
}

// Clones the other person's model instead of reading the file again. What was held goes first, so
// on -1 this person is empty. Only the model is taken over: the head binding, time and length
// start fresh.
int CourtPerson::share(World* world, const CourtPerson& other) {
  release();
  if (other.isEmpty() || holder_.model.clone(other.holder_.model) != 0) return -1;
  // The clone belongs to this person, not to the one it was copied from.
  AtomicOwner::tagGroup(holder_.model.group(), kAtomicOwnerCourtPerson, this);
  holder_.model.addToWorld(world);
  holder_.model.rotateUpright(kCombineReplace);
  return 0;
}

void CourtPerson::release() {
  holder_.model.release();
  headFrame_ = nullptr;
  time_ = 0;
  length_ = 1;
  blend_ = 0;
}

void CourtPerson::place(float yawDegrees, const Vec3& position) const { PlaceHolder(holder_, yawDegrees, position); }

void CourtPerson::setVisible(bool shown) const { SetShown(group(), shown); }

bool CourtPerson::isVisible() const {
  bool shown = false;
  if (!isEmpty()) ForEachAtomic(group(), FirstRenderFlag, &shown);
  return shown;
}

// Records the head's world position, the inverse of its parent's world matrix and its rest matrix.
// All three are taken once, so this must follow place; moving the person afterwards would leave
// the head aiming from the old spot.
void CourtPerson::bindHead() {
  headFrame_ = nullptr;
  if (isEmpty()) return;
  Atomic* head = FindAtomicById(group(), kPersonHeadId);
  if (head == nullptr || GetAtomicFrame(head) == nullptr) return;
  headFrame_ = GetAtomicFrame(head);
  headPosition_ = GetFrameWorldMatrix(headFrame_)->pos;
  if (Frame* parent = GetFrameParent(headFrame_); parent != nullptr)
    InvertMatrix(&parentInverse_, GetFrameWorldMatrix(parent));
  else
    SetMatrixIdentity(&parentInverse_);
  headRest_ = headFrame_->model;
}

// Aims the head at a mix of the ball and the resting look target. Does nothing until bindHead has
// found a head.
void CourtPerson::turnHead(const Vec3& ball, float dt) {
  if (headFrame_ == nullptr) return;
  if (length_ > 1 && time_ > 0) {
    // the key frames move the head themselves
    headFrame_->model = headRest_;
    MarkFrameDirty(headFrame_);
    return;
  }
  const bool inside = Inside(ball, Vec3{1400, 600, 700}, Vec3{-1400, -100, -700});
  // A full change takes a third of a second: dt 0.1 moves the blend by 0.3. A dt of 0 leaves it as
  // it is.
  blend_ = std::clamp(blend_ + (inside ? 3 * dt : -3 * dt), 0.0f, 1.0f);
  // Once the ball has left the box, the head swings back from the last point seen inside it, so
  // there is no jump.
  const Vec3 followed = inside ? ball : lastBall_;
  const Vec3 target = followed * blend_ + lookTarget_ * (1 - blend_);
  if (inside) lastBall_ = ball;
  // A target exactly at the head gives no direction to look in, so the head keeps its present
  // pose.
  if (target.x == headPosition_.x && target.y == headPosition_.y && target.z == headPosition_.z) return;
  Matrix look{};
  BuildLookAtMatrix(&look, &headPosition_, &kYAxis, &target);
  look.pos = headPosition_;
  Matrix local{};
  // The look-at is in world space, while the frame's own matrix is relative to its parent; the
  // inverse taken in bindHead converts it. The quarter turn that follows is applied first, in the
  // head model's own axes.
  MultiplyMatrix(&local, &look, &parentInverse_);
  RotateMatrix(&local, &kXAxis, -90.0f, kCombinePreConcat);
  headFrame_->model = local;
  MarkFrameDirty(headFrame_);
}

void CourtPerson::restartAnimation() {
  time_ = 0;
  showTime();
}

// Sets the length that the steps run against. Until it is called the length is 1, which also means
// that turnHead never gives way to key frames.
void CourtPerson::measureAnimation() {
  restartAnimation();
  length_ = AnimationLength(group());
}

void CourtPerson::showTime() const { ShowGroupTime(group(), time_); }

// False once the end is reached. The time is then held at the length, which shows the last key
// frame: with length 10, a step of 0.5 from 9.8 stops at 10.
bool CourtPerson::stepForward(float frames) {
  time_ += frames;
  const bool going = time_ < length_;
  if (!going) time_ = length_;
  showTime();
  return going;
}

// False only when the step passes below 0, which shows the first key frame. Landing exactly on 0
// still returns true, and the next step ends it.
bool CourtPerson::stepBack(float frames) {
  time_ -= frames;
  if (time_ < 0) {
    restartAnimation();
    return false;
  }
  showTime();
  return true;
}

// ---- CourtNet ---------------------------------------------------------------------------------

int CourtNet::load(World* world, DataPathSource& source, const char* name) {
  release();
  if (name == nullptr) return -1;
  const std::string base(name);
  if (LoadAccessoryModel(a_, source, (base + "_a").c_str(), true) != 0 ||
      LoadAccessoryModel(b_, source, (base + "_b").c_str(), true) != 0) {
    release();
    return -1;
  }
  for (ModelHolder* h : {&a_, &b_}) {
    h->model.clearAtomicFlags(kAtomicCollisionTest);
    h->model.addToWorld(world);
    std::int32_t id = kDepthSortedUserId;
    ForEachAtomic(h->model.group(), SetUserIdCallback, &id);
    h->model.rotateUpright(kCombineReplace);
  }
  // Measured on the first model and used for both; if the second has fewer key frames it just
  // holds its last one.
  length_ = AnimationLength(a_.model.group());
  time_ = 0;
  rate_ = 1;
  reset();
  return 0;
}

void CourtNet::release() {
  a_.model.release();
  b_.model.release();
  running_ = 0;
  time_ = 0;
  length_ = 1;
}

void CourtNet::place(float yawDegrees, const Vec3& position) const {
  PlaceHolder(a_, yawDegrees, position);
  PlaceHolder(b_, yawDegrees, position);
}

void CourtNet::showTime(float time) const {
  ShowGroupTime(a_.model.group(), time);
  ShowGroupTime(b_.model.group(), time);
}

void CourtNet::update(float dt) {
  if (running_ == 0) return;
  // The rate is in whole runs per second, whatever the length: with 20 key frames, rate 2 and dt
  // 0.1 advance 4 frames, and the run takes half a second. It must be positive for the run to end.
  time_ += rate_ * length_ * dt;
  showTime(time_);
  if (time_ > length_) running_ = 0;
}

// Shows the model for the side the contact lies on and starts its run from the first key frame,
// even if one is in progress. A contact at z 0 counts as the negative side.
void CourtNet::hit(const Vec3& contact, float rate) {
  const bool fromFront = contact.z > 0;
  SetShown(a_.model.group(), !fromFront);
  SetShown(b_.model.group(), fromFront);
  time_ = 0;
  rate_ = rate;
  running_ = 1;
  showTime(time_);
}

void CourtNet::reset() {
  running_ = 0;
  // The net at rest is the last key frame, the same state in which a finished run leaves it.
  showTime(length_);
  SetShown(a_.model.group(), true);
  SetShown(b_.model.group(), false);
}

// ---- CourtObjects -----------------------------------------------------------------------------

int CourtObjects::loadPart(ModelHolder& holder, World* world, DataPathSource& source, const char* name) {
  if (name == nullptr) return -1;
  if (LoadAccessoryModel(holder, source, name, true) != 0) return -1;
  holder.model.addToWorld(world);
  holder.model.rotateUpright(kCombineReplace);
  return 0;
}

// What was loaded before goes first, so an unknown layout returns -1 with nothing loaded. A 0
// means that the layout was known, not that each file was found.
int CourtObjects::load(World* world, DataPathSource& source, int layout, bool doubles) {
  unload();
  if (layout == kNetOnlyLayout) {
    loadPart(netCollision_, world, source, kNets[0]);
    net_.load(world, source, kNets[0]);
    netOnly_ = 1;
  } else if (layout >= 0 && layout < kOfficialsLayoutCount) {
    loadLayout(world, source, layout, doubles);
    shareParts(world);
  } else {
    return -1;
  }
  loaded_ = 1;
  return 0;
}

void CourtObjects::loadLayout(World* world, DataPathSource& source, int layout, bool doubles) {
  const LayoutRow& row = kLayouts[layout];
  loadPart(lines_, world, source, "lines01");
  loadPart(chairs_[0], world, source, kChairNames[row.chair]);
  loadPart(umpireChair_, world, source, kUmpireChairs[row.umpireChair]);
  const int net = doubles ? row.netDoubles : row.netSingles;
  // The twelve nets share three collision models in turn: net 11 takes netcol03, net 9 takes
  // netcol01.
  loadPart(netCollision_, world, source, kNetCollisions[net % 3]);
  net_.load(world, source, kNets[net]);
  for (int p = 0; p < kPoses; ++p)
    pose(0, p).load(world, source, kPoseSets[row.poseSet][p], kOfficialTextures[row.judgeTexture]);
  // both kids wear the same model: the second is a copy of the first, so the
  // name is read once
  kids_[0].load(world, source, kKidNames[row.kids], nullptr);
  seated_[0].load(world, source, kSeated[row.seated], kOfficialTextures[row.seatedTexture]);
  netJudge_.load(world, source, kNetJudges[row.netJudge], kOfficialTextures[row.netTexture]);
  umpire_.load(world, source, kUmpires[row.umpire], nullptr);
}

// Must follow loadLayout, which fills only element 0 of each group. A source that stayed empty
// leaves its copies empty too.
void CourtObjects::shareParts(World* world) {
  for (int c = 1; c < kChairs; ++c) {
    if (chairs_[0].model.isValid() && ShareAccessoryModel(chairs_[c], chairs_[0]) == 0) {
      chairs_[c].model.addToWorld(world);
      chairs_[c].model.rotateUpright(kCombineReplace);
    }
  }
  for (int j = 1; j < kLineJudges; ++j)
    for (int p = 0; p < kPoses; ++p) pose(j, p).share(world, pose(0, p));
  for (int s = 1; s < kSeatedJudges; ++s) seated_[s].share(world, seated_[0]);
  kids_[1].share(world, kids_[0]);
}

// Lists the files for all layouts, not just the loaded one, and adds to what the list already
// holds. Names built differently in the loaders must be changed here as well.
void CourtObjects::AppendFileNames(std::vector<std::string>& out) {
  auto model = [&](const char* folder, const std::string& name) {
    out.push_back(std::string(folder) + "\\" + name + ".dff");
  };
  model("accessor", "lines01");
  model("accessor", kNets[0]);
  for (const char* n : kChairNames) model("accessor", n);
  for (const char* n : kUmpireChairs) model("accessor", n);
  for (const char* n : kNets) {
    model("accessor", std::string(n) + "_a");
    model("accessor", std::string(n) + "_b");
  }
  for (const char* n : kNetCollisions) model("accessor", n);
  // These four tables must keep the same number of names, since the list holds pointers to arrays
  // of one type.
  for (const auto* names : {&kKidNames, &kUmpires, &kSeated, &kNetJudges})
    for (const char* n : *names) model("npc", n);
  for (const auto& set : kPoseSets)
    for (const char* n : set) model("npc", n);
  for (const char* t : kOfficialTextures) out.push_back(std::string("npc\\textures\\") + t + ".bmp");
}

void CourtObjects::unload() {
  loaded_ = 0;
  netOnly_ = 0;
  // The outline is bound to the lines' group, so it is let go before that group is released.
  linesOutline_.release();
  lines_.model.release();
  for (ModelHolder& c : chairs_) c.model.release();
  umpireChair_.model.release();
  net_.release();
  netCollision_.model.release();
  netCollision_.kind = 0;
  for (CourtPerson& p : kids_) p.release();
  for (CourtPerson& p : poses_) p.release();
  for (CourtPerson& p : seated_) p.release();
  netJudge_.release();
  umpire_.release();
}

// The people whose heads follow the ball; the standing line judges are not among them.
template <typename F>
void CourtObjects::forEachHeadPerson(F f) {
  for (CourtPerson& p : seated_) f(p);
  f(netJudge_);
  f(umpire_);
  for (CourtPerson& p : kids_) f(p);
}

// Call once after each load, because placing adds to the transforms already there. The playfield
// holds the maximum corner followed by the minimum one, hence index 3 for the minimum x.
void CourtObjects::placeParts(const float* playfield, bool wide, const RGBA& edgeColour) {
  const float maxX = playfield[0], maxZ = playfield[2], minX = playfield[3];
  const float side = wide ? 450.0f : 410.0f;
  const float judgeZ[3] = {side, 0, -side};
  for (int j = 0; j < kLineJudges; ++j) {
    const bool far = j < 3;
    const Vec3 at{far ? maxX + 100 : minX - 100, 0, judgeZ[j % 3]};
    // All poses of a judge stand on the same spot, and setJudgePose shows one of them.
    for (int p = 0; p < kPoses; ++p) pose(j, p).place(far ? 90.0f : 270.0f, at);
  }
  const float seatX[kSeatedJudges] = {1190, 640, -640, -1190};
  for (int k = 0; k < kSeatedJudges; ++k) {
    const Vec3 at{seatX[k], 0, maxZ + 100};
    seated_[k].place(180, at);
    PlaceHolder(chairs_[k], 180, at);
  }
  Vec3 netJudgeAt{0, 0, wide ? 800.0f : 700.0f};
  if (net_.isLoaded()) {
    BoundingBox box{};
    float top = 0;
    bool any = false;
    // Walks the net's atomics by number until none is found. The largest y of their vertex boxes
    // plus 60 becomes the net judge's z, so 640 gives 700; without a net the fixed distance stays.
    // The flag lets the first box count even when its y is negative.
    for (int i = 0;; ++i) {
      NthAtomicSearch search{i, nullptr};
      ForEachAtomic(net_.modelA(), FindNthAtomic, &search);
      if (search.found == nullptr) break;
      AtomicVertexBox(search.found, &box);
      top = any ? std::max(top, box.max.y) : box.max.y;
      any = true;
    }
    if (any) netJudgeAt.z = top + 60;
  }
  netJudge_.place(180, netJudgeAt);
  PlaceHolder(chairs_[4], 180, netJudgeAt);
  const Vec3 umpireAt{0, 0, wide ? -900.0f : -800.0f};
  umpire_.place(0, umpireAt);
  PlaceHolder(umpireChair_, 0, umpireAt);
  kids_[0].place(0, Vec3{80, 0, wide ? -740.0f : -640.0f});
  kids_[1].place(180, Vec3{-80, 0, wide ? 740.0f : 640.0f});

  DressCourtLines(lines_.model, edgeColour);
  linesOutline_.bind(lines_.model.group());
  auto noCollision = [](CourtPerson& p) {
    if (!p.isEmpty()) {
      std::uint8_t bits = kAtomicCollisionTest;
      ForEachAtomic(p.group(), ClearAtomicFlagCallback, &bits);
    }
  };
  for (CourtPerson& p : poses_) noCollision(p);
  forEachHeadPerson(noCollision);

  // The people must already stand in their places, since bindHead records world positions. Of
  // those with bound heads only the net judge is measured, so the others' heads are never held by
  // an animation.
  forEachHeadPerson([](CourtPerson& p) { p.bindHead(); });
  for (CourtPerson& p : poses_) p.measureAnimation();
  netJudge_.measureAnimation();
  reactionTimer_ = -1;
  resetForPoint();
}

void CourtObjects::resetForPoint() {
  for (int j = 0; j < kLineJudges; ++j) setJudgePose(j, 0);
  reactionTimer_ = -1;
  netJudgeAnimating_ = netJudgeForward_ = 0;
  ball_ = Vec3{0, 0, 0};
  forEachHeadPerson([](CourtPerson& p) {
    p.setLookTarget(Vec3{0, 0, 0});
    p.setLastBallPoint(Vec3{0, 0, 0});
  });
  // Ball and look target are both the origin here, so the heads turn to it at once whatever their
  // blend is, although no time passes.
  turnHeads(0);
  judgesReact_ = 1;
  // Already run out, so the first update makes an idle pick without waiting.
  idleCallTime_ = idleInterval_ = -1;
  idleJudge_ = -1;
  callEnded_ = 0;
  net_.reset();
  // the ball meets this copy; it is never drawn
  netCollision_.kind = kNetCollisionKind;
  netCollision_.model.clearAtomicFlags(kAtomicRender);
}

void CourtObjects::setLookTarget(const Vec3& point) {
  forEachHeadPerson([&point](CourtPerson& p) { p.setLookTarget(point); });
}

// Shows one pose at its first key frame and stops the judge. Start a call after this, not before,
// or it is cancelled. Numbers out of range change nothing.
int CourtObjects::setJudgePose(int judge, int p) {
  if (judge < 0 || judge >= kLineJudges || p < 0 || p >= kPoses) return -1;
  for (int i = 0; i < kPoses; ++i) pose(judge, i).setVisible(false);
  pose(judge, p).setVisible(true);
  pose(judge, p).restartAnimation();
  judges_[judge].pose = p;
  judges_[judge].animating = 0;
  return 0;
}

// Plays the current pose forward. With returnAtEnd it then runs back by itself; otherwise it holds
// the last key frame until stopJudgeCall.
void CourtObjects::startJudgeCall(int judge, bool returnAtEnd) {
  if (judge < 0 || judge >= kLineJudges) return;
  judges_[judge].animating = 1;
  judges_[judge].forward = 1;
  judges_[judge].returnAtEnd = returnAtEnd ? 1 : 0;
}

void CourtObjects::stopJudgeCall(int judge) {
  if (judge < 0 || judge >= kLineJudges) return;
  // A pose held at its end is no longer animating, so it has to be set going again to run back.
  judges_[judge].animating = 1;
  judges_[judge].forward = 0;
}

void CourtObjects::startCall(bool lean, bool a, bool b) {
  // The first index picks the end of the court, the second the side: 0 and 2 stand at positive x,
  // 3 and 5 at negative x. With lean and a set and b clear, judge 0 takes pose 3.
  static constexpr int kCallJudge[2][2] = {{3, 5}, {0, 2}};
  const int judge = kCallJudge[a ? 1 : 0][b ? 1 : 0];
  const int p = lean ? (b ? 4 : 3) : 2;
  // Kept so that endCall can send the same judge back.
  callJudge_ = judge;
  setJudgePose(judge, p);
  startJudgeCall(judge, false);
  netJudge_.restartAnimation();
  netJudgeAnimating_ = 1;
  netJudgeForward_ = 1;
}

void CourtObjects::endCall() {
  stopJudgeCall(callJudge_);
  netJudgeAnimating_ = 1;
  netJudgeForward_ = 0;
  callEnded_ = 1;
}

void CourtObjects::turnHeads(float dt) {
  const Vec3 ball = ball_;
  forEachHeadPerson([&ball, dt](CourtPerson& p) { p.turnHead(ball, dt); });
}

void CourtObjects::updateJudges(float dt) {
  bool reacted = false;
  // A negative timer means the judges are ready to react. As the boxes do not overlap, at most one
  // judge reacts in a pass, and the timer then blocks the next reaction.
  if (reactionTimer_ < 0 && judgesReact_ != 0) {
    for (int j = 0; j < kLineJudges; ++j) {
      if (judges_[j].animating != 0 || !Inside(ball_, kWatchBoxes[j].max, kWatchBoxes[j].min)) continue;
      setJudgePose(j, int(NextRandom() % 2));
      startJudgeCall(j, true);
      reactionTimer_ = kReactionTime;
      reacted = true;
    }
  }
  // The timer does not run in the pass that set it, so the full reaction time is kept. Once
  // expired it is pinned at -1.
  if (!reacted) {
    reactionTimer_ -= dt;
    if (reactionTimer_ < 0) reactionTimer_ = -1;
  }

  idleCallTime_ -= dt;
  idleInterval_ -= dt;
  if (idleInterval_ < 0) {
    idleInterval_ = 5.0f;
    // With six line judges, picks 6 and 7 mean that nobody moves in this round.
    const int pick = int(NextRandom() % 8);
    idleJudge_ = pick < kLineJudges ? pick : -1;
    // At five key frames a second, 0.2 seconds is about one key frame: a small movement, then
    // back.
    idleCallTime_ = 0.2f;
    if (idleJudge_ >= 0) {
      if (judges_[idleJudge_].animating != 0) {
        idleJudge_ = -1;
      } else {
        setJudgePose(idleJudge_, int(NextRandom() % 2));
        startJudgeCall(idleJudge_, false);
      }
    }
  }
  // Clearing the judge right after makes sure that the return is started only once.
  if (idleCallTime_ < 0 && idleJudge_ >= 0) {
    stopJudgeCall(idleJudge_);
    idleJudge_ = -1;
  }

  const float frames = kFramesPerSecond * dt;
  for (int j = 0; j < kLineJudges; ++j) {
    JudgeState& s = judges_[j];
    if (s.animating == 0) continue;
    CourtPerson& model = pose(j, s.pose);
    if (s.forward != 0) {
      if (!model.stepForward(frames)) {
        // At the end of the forward run the judge either turns round or stops on the last key
        // frame.
        if (s.returnAtEnd != 0)
          s.forward = 0;
        else
          s.animating = 0;
      }
    } else if (!model.stepBack(frames)) {
      s.animating = 0;
    }
  }
  if (netJudgeAnimating_ != 0) {
    // Either direction ends by stopping. After a forward run the net judge holds the last key
    // frame until endCall starts the way back.
    if (netJudgeForward_ != 0 ? !netJudge_.stepForward(frames) : !netJudge_.stepBack(frames)) netJudgeAnimating_ = 0;
  }
}

void CourtObjects::update(float dt) {
  if (loaded_ == 0) return;
  if (netOnly_ == 0) {
    // Heads come before the judges' steps, so the net judge's head goes by the animation time of
    // the previous update. The net-only layout has no people and runs just the net.
    turnHeads(dt);
    updateJudges(dt);
  }
  net_.update(dt);
}
