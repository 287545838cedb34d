/*
 * Turns a venue's marker atomics into placed models in steps that build on each other.
 * countMarkers tallies the markers per kind, loadModels fills one run of holders per kind from
 * those tallies, placeAtMarkers hands a kind's holders out marker by marker, and addToWorld shifts
 * the models by the world's origin. All kinds share one array of 100 holders, and nextModel_ and
 * received_ carry a kind's place in it from loading to placing. release() sets the counters back
 * to zero for the next venue.
 */
#include "game/scene/stadium/stadium_props.h"

#include "engine/core/frame/frame.h"
#include "engine/core/maths/matrix.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "engine/world/world.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/stadium/court_objects.h"

namespace {

struct Kind {
  std::int32_t id;
  const char* name;  // only the first name of a kind is ever loaded
};
// The ids are even because bit 0 of a marker's id is the random flag: id 7 masks to 6, which is
// row 2 with a random offset. Row order is also the order in which the kinds claim holders.
constexpr Kind kKinds[StadiumProps::kKinds] = {
    {2, "chair01"},   {4, "chair02"}, {6, "chair03"},  {8, "chair07"},  {10, "bench02"},
    {12, "uchair01"}, {14, "bmac01"}, {16, "shade01"}, {18, "shade02"}, {20, "shade05"},
    {22, "cbox01"},   {24, "wbot01"}, {26, "netp01"},  {28, "bboy"},    {30, "bgirl"},
    {32, "umpire"},   {34, "sbag01"}, {36, "sbag03"},  {1000, "net01"}, {kPropLinesKind, "lines01"},
};

// A marker's id: the low 16 bits of its user id, non-zero.
std::int32_t MarkerId(const Atomic* atomic) { return AtomicUserId::get(atomic) & 0xFFFF; }

// Carries the visitor and its arguments through the one data pointer of ForEachAtomic. It lives on
// ForEachMarker's stack, for the length of that walk.
struct Walk {
  StadiumProps* props;
  void (*visit)(StadiumProps&, Atomic*, int kind, bool random, void*);
  void* data;
};

Atomic* VisitMarker(Atomic* atomic, void* data) {
  Walk& walk = *static_cast<Walk*>(data);
  const std::int32_t id = MarkerId(atomic);
  if (id == 0) return atomic;
  const int kind = StadiumProps::kindIndex(id);
  if (kind >= 0) walk.visit(*walk.props, atomic, kind, (id & 1) != 0, walk.data);
  return atomic;
}

void ForEachMarker(AtomicGroup* markers, StadiumProps& props, void (*visit)(StadiumProps&, Atomic*, int, bool, void*),
                   void* data) {
  if (markers == nullptr) return;
  Walk walk{&props, visit, data};
  ForEachAtomic(markers, VisitMarker, &walk);
}

// The marker's place, turned upright, onto the model; the random bit moves
// it up to 0.7 of the marker's radius towards +x and +z.
void PlacePropAtMarker(const ModelHolder& holder, Atomic* marker, bool random) {
  Frame* frame = GetGroupFrame(holder.model.group());
  Frame* markerFrame = GetAtomicFrame(marker);
  if (frame == nullptr || markerFrame == nullptr) return;
  // A copy, so that the turn below leaves the marker's own frame as it is.
  Matrix place = *GetFrameModelMatrix(markerFrame);
  const Vec3 xAxis{1, 0, 0};
  RotateMatrix(&place, &xAxis, -90.0f, kCombinePostConcat);
  TransformFrame(frame, &place, kCombinePostConcat);
  if (!random) return;
  if ((marker->interpolator.flags & kInterpolatorSphereStale) != 0) UpdateAtomicBoundingSphere(marker);
  // With a radius of 2, d is 1.4, and a draw of 32768 gives 0.5 and so a shift of 0.7. The factors
  // stay below 1, as the largest draw is 65535 of 65536.
  const float d = 0.7f * marker->sphere.radius;
  const float u1 = float(NextRandom() & 0xFFFF) / 65536.0f;
  const float u2 = float(NextRandom() & 0xFFFF) / 65536.0f;
  const Vec3 offset{u1 * d, 0, u2 * d};
  TranslateFrame(frame, &offset, kCombinePostConcat);
}

}  // namespace

const char* StadiumProps::modelName(int index) {
  // Inside the class a plain kKinds is the number of rows, so the table needs the leading colons.
  return index >= 0 && index < kKinds ? ::kKinds[index].name : "chair01";
}

std::int32_t StadiumProps::kindId(int index) { return index >= 0 && index < kKinds ? ::kKinds[index].id : 0; }

int StadiumProps::kindIndex(std::int32_t id) {
  const std::int32_t kind = id & 0xFFFE;
  for (int i = 0; i < kKinds; ++i)
    if (::kKinds[i].id == kind) return i;
  return -1;
}

void StadiumProps::AppendFileNames(std::vector<std::string>& out) {
  for (const Kind& k : ::kKinds) out.push_back(std::string("accessor\\") + k.name + ".dff");
}

void StadiumProps::countMarkers(AtomicGroup* markers) {
  for (std::int32_t& c : markerCounts_) c = 0;
  totalMarkers_ = 0;
  ForEachMarker(
      markers, *this,
      [](StadiumProps& props, Atomic*, int kind, bool, void*) {
        ++props.markerCounts_[kind];
        ++props.totalMarkers_;
      },
      nullptr);
}

void StadiumProps::loadModels(DataPathSource& source) {
  for (int k = 0; k < kKinds; ++k) {
    // The start of the kind's run: the source of its clones here, the cursor of placeAtMarkers
    // later.
    nextModel_[k] = modelCount_;
    received_[k] = 0;
    if (markerCounts_[k] <= 0) continue;
    // Holders go first come, first served: with 60 markers in row 0 and 50 in row 1, row 1
    // receives 40 and ten of its markers stay without a model.
    for (int m = 0; m < markerCounts_[k] && modelCount_ < kMaxModels; ++m) {
      ModelHolder& holder = models_[modelCount_++];
      ++received_[k];
      const bool first = m == 0;
      // a first model that failed leaves the kind's holders empty
      if (first ? LoadAccessoryModel(holder, source, ::kKinds[k].name, true) == 0
                : models_[nextModel_[k]].model.isValid() && ShareAccessoryModel(holder, models_[nextModel_[k]]) == 0)
        holder.kind = ::kKinds[k].id;
    }
  }
}

void StadiumProps::placeAtMarkers(AtomicGroup* markers) {
  ForEachMarker(
      markers, *this,
      [](StadiumProps& props, Atomic* marker, int kind, bool random, void*) {
        if (props.received_[kind] <= 0) return;
        // The cursor and the count move together, past empty holders too, so placing uses up what
        // loadModels handed out; placing again needs a new load.
        const ModelHolder& holder = props.models_[props.nextModel_[kind]++];
        --props.received_[kind];
        if (holder.model.isValid()) PlacePropAtMarker(holder, marker, random);
      },
      nullptr);
}

void StadiumProps::addToWorld(World* world) {
  if (world == nullptr) return;
  for (int i = 0; i < modelCount_; ++i) {
    ModelHolder& holder = models_[i];
    if (!holder.model.isValid()) continue;
    // The shift is added to where the model stands, so a second call would move it again.
    TranslateFrame(GetGroupFrame(holder.model.group()), &world->origin, kCombinePostConcat);
    holder.model.addToWorld(world);
  }
}

void StadiumProps::release() {
  for (int i = 0; i < modelCount_; ++i) {
    models_[i].model.release();
    models_[i].kind = 0;
    models_[i].extra = nullptr;
  }
  modelCount_ = 0;
  for (int k = 0; k < kKinds; ++k) nextModel_[k] = received_[k] = markerCounts_[k] = 0;
  totalMarkers_ = 0;
}

void StadiumProps::dressLines(const RGBA& edgeColour) const {
  for (int i = 0; i < modelCount_; ++i)
    if (models_[i].kind == kPropLinesKind) DressCourtLines(models_[i].model, edgeColour);
}

bool StadiumProps::hasModels() const {
  for (int i = 0; i < modelCount_; ++i)
    if (models_[i].model.isValid()) return true;
  return false;
}
