/*
 * Fills the stands with spectators by giving each seat quad either the empty-seat material or one
 * of four group materials, and animates a whole group by changing the texture on its one material.
 * The model and the textures are loaded first, then setup decides which seats are taken and resets
 * the groups, and after that reactions are set and update advances them. Because the seats hold
 * the materials made by loadTextures, loading the textures again calls for another setup. The
 * texture shifts given to the seats are remembered so that a second setup can undo them.
 */
#include "game/scene/stadium/crowd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Include/data_path_source.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/maths/vector.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/extensions/geometry_quad_list.h"

namespace {

// These three tables depend on each other: 1 + 7 + 11 = 19 and 1 + 8 + 12 = 21 frames per group,
// and set 1 starts after the 4 x 19 = 76 frames of set 0. A changed frame count has to be carried
// through all of them.
constexpr int kFrames[2][Crowd::kKinds] = {{1, 7, 11}, {1, 8, 12}};
constexpr int kFramesPerGroup[2] = {19, 21};
constexpr int kSetStart[2] = {0, 76};
constexpr int kSeatTexture = Crowd::kClapFrames;
constexpr int kEmptySeat = Crowd::kGroups;

std::vector<Atomic*> AtomicsOf(AtomicGroup* group) {
  std::vector<Atomic*> atomics;
  ForEachAtomic(
      group,
      [](Atomic* a, void* data) {
        static_cast<std::vector<Atomic*>*>(data)->push_back(a);
        return a;
      },
      &atomics);
  return atomics;
}

const Vec3* Positions(const Geometry* g) {
  // Only the first morph target is used, and a geometry lacking any piece gives null, so callers
  // have a single pointer to test.
  return g != nullptr && g->morphTargetCount > 0 && g->morphTargets != nullptr ? g->morphTargets[0].positions : nullptr;
}

// A quad names two triangles of its geometry; a list made in code is not
// checked by the reader, so both are checked here before they are used.
bool QuadInRange(const Geometry* g, const QuadEntry& e) {
  if (g->triangles == nullptr || e.first >= g->triangleCount || e.second >= g->triangleCount) return false;
  for (std::uint16_t t : {e.first, e.second})
    for (std::uint16_t v : g->triangles[t].vertex)
      if (v >= g->vertexCount) return false;
  return true;
}

bool SetImageFolder(DataPathSource& source, const char* folder) {
  std::string path;
  return source.dataPath(path, folder) == 0 && SetImagePath(path.c_str()) != nullptr;
}

}  // namespace

int Crowd::frameCount(int set, int kind) {
  return set >= 0 && set < 2 && kind >= 0 && kind < kKinds ? kFrames[set][kind] : 0;
}

int Crowd::textureIndex(int set, int group, int kind, int frame) {
  if (set < 0 || set > 1 || group < 0 || group >= kGroups || kind < 0 || kind >= kKinds || frame < 0 ||
      frame >= kFrames[set][kind])
    return -1;
  int before = 0;
  for (int k = 0; k < kind; ++k) before += kFrames[set][k];
  // Set 1, group 2, kind 1, frame 3 gives 76 + 21 x 2 + 1 + 3 = 122.
  return kSetStart[set] + kFramesPerGroup[set] * group + before + frame;
}

void Crowd::frameName(char (&out)[24], int set, int group, int kind, int frame) {
  // The letter runs from 'a' to 'd' for set 0 and from 'e' to 'h' for set 1, so set 1, group 2,
  // kind 1, frame 3 is "g1clap03".
  std::snprintf(out, sizeof out, "%c%dclap%02d", char(97 + 4 * set + group), kind, frame);
}

void Crowd::AppendFileNames(std::vector<std::string>& out) {
  out.push_back("spect\\textures\\seat00.bmp");
  char name[24];
  for (int s = 0; s < 2; ++s)
    for (int g = 0; g < kGroups; ++g)
      for (int k = 0; k < kKinds; ++k)
        for (int f = 0; f < kFrames[s][k]; ++f) {
          frameName(name, s, g, k, f);
          out.push_back(std::string("spect\\textures\\") + name + ".bmp");
        }
}

int Crowd::load(const char* path) {
  release();
  if (path == nullptr || model_.readFile(path, false) != 0) return -1;
  model_.rotateUpright(kCombineReplace);
  return 0;
}

void Crowd::release() {
  model_.release();
  // The offsets belong to the released model's texture coordinates; kept, they would be subtracted
  // from the next model's seats.
  offsets_.clear();
  taken_ = 0;
}

int Crowd::loadTextures(DataPathSource& source) {
  releaseTextures();
  SetImageFolder(source, "spect\\textures\\");
  if (textures_[kSeatTexture].read("seat00", nullptr) == 0) textures_[kSeatTexture].setFilter(2);
  char name[24];
  for (int s = 0; s < 2; ++s)
    for (int g = 0; g < kGroups; ++g)
      for (int k = 0; k < kKinds; ++k)
        for (int f = 0; f < kFrames[s][k]; ++f) {
          TextureHandle& t = textures_[textureIndex(s, g, k, f)];
          frameName(name, s, g, k, f);
          // A missing picture only leaves its slot empty and loading goes on; failing to create a
          // material is what makes the whole call give -1.
          if (t.read(name, nullptr) == 0) t.setFilter(2);
        }
  for (Material*& m : materials_) {
    m = CreateMaterial();
    if (m == nullptr) {
      releaseTextures();
      return -1;
    }
  }
  SetMaterialTexture(materials_[kEmptySeat], textures_[kSeatTexture].texture());
  style_ = 0;
  return 0;
}

void Crowd::releaseTextures() {
  for (Material*& m : materials_) {
    if (m != nullptr) DestroyMaterial(m);
    m = nullptr;
  }
  for (TextureHandle& t : textures_) t.release();
}

// Works in two passes, since the seat test needs the size of the whole stand before the first seat
// is judged. The same seed, model and settings give the same crowd. The style is stored even when
// no model is loaded.
void Crowd::setup(int style, std::uint32_t seed, float fill, float spread) {
  style_ = std::clamp(style, 0, 1);
  if (!model_.isValid()) return;
  fill_ = fill;
  spread_ = spread;
  SeedRandom(seed);
  const std::vector<Atomic*> atomics = AtomicsOf(model_.group());

  bounds_ = BoundingBox{{1, 0, 1}, {-1, 0, -1}};
  for (Atomic* a : atomics) {
    const Geometry* g = a->geometry;
    const Vec3* p = Positions(g);
    Frame* frame = GetAtomicFrame(a);
    if (p == nullptr || frame == nullptr) continue;
    const Matrix* m = GetFrameWorldMatrix(frame);
    for (std::int32_t v = 0; v < g->vertexCount; ++v) {
      Vec3 w;
      TransformPoints(&w, &p[v], 1, m);
      bounds_.max = {std::max(bounds_.max.x, w.x), std::max(bounds_.max.y, w.y), std::max(bounds_.max.z, w.z)};
      bounds_.min = {std::min(bounds_.min.x, w.x), std::min(bounds_.min.y, w.y), std::min(bounds_.min.z, w.z)};
    }
  }
  // Measured in world space, as the seat centres are below, so the frames' placement is included
  // in both.
  const float depth = bounds_.max.z - bounds_.min.z, width = bounds_.max.x - bounds_.min.x;
  const float reach = std::sqrt(2 * depth * depth);

  const std::vector<float> previous = std::move(offsets_);
  offsets_.clear();
  taken_ = 0;
  std::size_t seat = 0;
  for (Atomic* a : atomics) {
    Geometry* g = a->geometry;
    const Vec3* p = Positions(g);
    Frame* frame = GetAtomicFrame(a);
    const std::int32_t quads = GeometryQuadList::count(g);
    const QuadEntry* entries = GeometryQuadList::entries(g);
    // Tested before the lock, so every locked geometry reaches its unlock.
    if (p == nullptr || frame == nullptr || quads <= 0 || entries == nullptr) continue;
    const Matrix* m = GetFrameWorldMatrix(frame);
    LockGeometry(g, kGeometryLockAll);
    for (std::int32_t q = 0; q < quads; ++q) {
      // Drawn before the range check, so a skipped quad still uses up its number and the quads
      // after it keep theirs.
      const std::uint32_t r = NextRandom();
      if (!QuadInRange(g, entries[q])) continue;
      // the seat's earlier picture offset is taken back first
      if (seat < previous.size() && previous[seat] != 0)
        GeometryQuadList::offsetQuadTexCoords(g, q, -previous[seat], 0);
      // Counts only quads that pass the check, matching the one offset stored for each of them;
      // the two must stay in step for the next setup to undo the right shift.
      ++seat;
      Vec3 sum{0, 0, 0};
      for (std::uint16_t t : {entries[q].first, entries[q].second})
        for (std::uint16_t v : g->triangles[t].vertex) sum = {sum.x + p[v].x, sum.y + p[v].y, sum.z + p[v].z};
      // Two triangles have six corners. The two on the shared diagonal count twice, which still
      // gives the middle of a parallelogram.
      const Vec3 local{sum.x / 6, sum.y / 6, sum.z / 6};
      Vec3 centre;
      TransformPoints(&centre, &local, 1, m);
      centre.y = 0;
      // Stretches x to the same extent as z, so the limit follows the stand's proportions instead
      // of a circle.
      centre.x *= depth / width;
      const float distance = std::sqrt(centre.x * centre.x + centre.z * centre.z);
      // The seat's relative distance, less a random amount from 0 to spread, must be under fill.
      // In a stand centred on the origin a corner seat has 0.5; with fill and spread both 0.4 it
      // is taken when the random amount exceeds 0.1, about three times in four. Seats nearer than
      // fill are always taken when spread is positive.
      const bool takenSeat = distance / reach - float(r & 0xFFFF) / (65535.0f / spread) < fill;
      float offset = 0;
      if (takenSeat) {
        // Shifts the picture by 0, 1/3 or 2/3, so seats sharing a material don't all look alike.
        offset = float((r + std::uint32_t(q)) % 3) / 3.0f;
        if (offset != 0) GeometryQuadList::offsetQuadTexCoords(g, q, offset, 0);
        // Neighbours in the quad list go to different groups, which mixes the four groups through
        // the stand.
        GeometryQuadList::setQuadMaterial(g, q, materials_[q & 3]);
        ++taken_;
      } else {
        GeometryQuadList::setQuadMaterial(g, q, materials_[kEmptySeat]);
      }
      offsets_.push_back(offset);
    }
    UnlockGeometry(g);
  }
  // Clears any reaction set earlier, so setReaction has to come after setup.
  for (int i = 0; i < kGroups; ++i) {
    rate_[i] = phase_[i] = 0;
    kind_[i] = 0;
  }
  // the still picture until the first update
  showFrames();
}

// The phase isn't checked here and the picture doesn't change yet; the next update brings the
// phase into range and shows it.
int Crowd::setReaction(int group, int kind, float phase, float rate) {
  if (group < 0 || group >= kGroups || kind < 0 || kind >= kKinds) return -1;
  kind_[group] = kind;
  phase_[group] = phase;
  rate_[group] = rate;
  return 0;
}

void Crowd::update(float dt) {
  if (!model_.isValid()) return;
  for (int g = 0; g < kGroups; ++g) {
    phase_[g] += dt * rate_[g];
    const float n = float(kFrames[style_][kind_[g]]);
    // With 7 frames a phase of 15.5 becomes 8.5, then 1.5. The limit of ten turns ends the loop
    // for an infinite or huge phase, which subtraction would hardly move. A phase of exactly n
    // leaves the loop and is set to 0 below, as is a negative one.
    for (int wraps = 0; phase_[g] > n; ++wraps) {
      if (wraps == 10) {
        phase_[g] = 0;
        break;
      }
      phase_[g] -= n;
    }
    // also a phase that is not a number
    if (!(phase_[g] >= 0 && phase_[g] < n)) phase_[g] = 0;
  }
  showFrames();
}

void Crowd::showFrames() {
  for (int g = 0; g < kGroups; ++g) {
    if (materials_[g] == nullptr) continue;
    const int index = textureIndex(style_, g, kind_[g], int(std::floor(phase_[g])));
    Texture* t = index >= 0 ? textures_[index].texture() : nullptr;
    // A frame without a texture leaves the group's last picture in place, so a missing file
    // doesn't blank the seats.
    if (t != nullptr) SetMaterialTexture(materials_[g], t);
  }
}
