#include "ui/widgets/quad_batch.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/pipeline/imm3d.h"

namespace ui::quad {

namespace {

// The states the toolkit's draws set and a group puts back before it draws.
constexpr std::array<std::int32_t, 10> kGroupStates = {
    kRenderStateTextureRaster,     kRenderStateTextureAddressU, kRenderStateTextureAddressV, kRenderStateZTestEnable,
    kRenderStateZWriteEnable,      kRenderStateTextureFilter,   kRenderStateSrcBlend,        kRenderStateDestBlend,
    kRenderStateVertexAlphaEnable, kRenderStateCullMode};
// States the toolkit never sets: held runs must agree on them, else what is held goes first.
constexpr std::array<std::int32_t, 14> kSharedStates = {
    kRenderStateShadeMode,    kRenderStateBorderColour,    kRenderStateFogEnable,       kRenderStateFogColour,
    kRenderStateFogType,      kRenderStateFogDensity,      kRenderStateStencilEnable,   kRenderStateStencilFail,
    kRenderStateStencilZFail, kRenderStateStencilPass,     kRenderStateStencilFunction, kRenderStateStencilReference,
    kRenderStateStencilMask,  kRenderStateStencilWriteMask};

// A group's vertex count stays within 16-bit indices.
constexpr std::uint32_t kGroupVertexLimit = 16384;

template <std::size_t N>
std::array<void*, N> Read(const std::array<std::int32_t, N>& codes) {
  std::array<void*, N> words{};
  for (std::size_t i = 0; i < N; ++i) {
    void* w = nullptr;
    if (GetRenderState(codes[i], &w)) words[i] = w;
  }
  return words;
}

void Put(const std::array<void*, kGroupStates.size()>& words) {
  for (std::size_t i = 0; i < kGroupStates.size(); ++i) SetRenderState(kGroupStates[i], words[i]);
}

struct Box {
  float left, right, bottom, top;
  // Quads that only share an edge cover no pixel twice (the fill rule gives an edge's pixels to one
  // side); a sliver of float rounding along such an edge, far under a pixel, counts as apart.
  static constexpr float kSliver = 0.01f;
  bool meets(const Box& o) const {
    return std::min(right, o.right) - std::max(left, o.left) > kSliver &&
           std::min(top, o.top) - std::max(bottom, o.bottom) > kSliver;
  }
  void add(const Box& o) {
    left = std::min(left, o.left);
    right = std::max(right, o.right);
    bottom = std::min(bottom, o.bottom);
    top = std::max(top, o.top);
  }
};

struct Run {
  std::uint32_t firstVertex, vertexCount, firstIndex, indexCount;
  Box box;
};

struct Group {
  std::array<void*, kGroupStates.size()> states;
  std::uint32_t flags;
  std::vector<std::uint32_t> runs;
  std::uint32_t vertexCount = 0;
  Box box;
};

struct Held {
  int depth = 0;
  bool enabled = true;
  bool flushing = false;
  bool sharedKnown = false;
  std::array<void*, kSharedStates.size()> shared{};
  std::vector<Imm3DVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<Run> runs;
  std::vector<Group> groups;  // kept with their vectors' room from frame to frame
  std::size_t groupCount = 0;
  std::vector<Imm3DVertex> sendVertices;
  std::vector<std::uint16_t> sendIndices;
  BatchCounts totals;
};

Held& State() {
  static Held held;
  return held;
}

bool DrawNow(Imm3DVertex* vertices, std::uint32_t count, std::uint16_t* indices, std::uint32_t indexCount,
             std::uint32_t flags) {
  Matrix identity;
  SetMatrixIdentity(&identity);
  if (TransformImm3DVertices(vertices, count, &identity, flags) == nullptr) return false;
  RenderImm3DIndexedPrimitive(kPrimitiveTriList, indices, indexCount);
  EndImm3D();
  return true;
}

// A run drawn at once, after whatever is held.
void SendNow(Held& h, Imm3DVertex* vertices, std::uint32_t count, const std::uint16_t* indices,
             std::uint32_t indexCount, std::uint32_t flags) {
  Flush();
  ++h.totals.runs;
  if (DrawNow(vertices, count, const_cast<std::uint16_t*>(indices), indexCount, flags)) {
    ++h.totals.draws;
    h.totals.triangles += indexCount / 3;
  }
}

// Whether a run of group g covers the box: a later run over it may not be drawn before group g.
bool Covers(const Held& h, std::size_t g, const Box& box) {
  const Group& group = h.groups[g];
  if (!group.box.meets(box)) return false;
  for (std::uint32_t r : group.runs)
    if (h.runs[r].box.meets(box)) return true;
  return false;
}

}  // namespace

void SetBatching(bool on) {
  Flush();
  State().enabled = on;
}

bool Batching() { return State().enabled; }

BatchCounts Totals() { return State().totals; }

BatchScope::BatchScope() {
  Held& h = State();
  if (h.depth++ == 0) SetDrawBarrier(Flush);
}

BatchScope::~BatchScope() {
  Held& h = State();
  if (--h.depth > 0) return;
  Flush();
  SetDrawBarrier(nullptr);
}

void Submit(Imm3DVertex* vertices, std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount,
            std::uint32_t flags) {
  Held& h = State();
  if (vertices == nullptr || indices == nullptr || count == 0 || indexCount == 0) return;
  // An index past the vertices would reach another run's: drawn as the immediate path would draw it.
  if (h.depth == 0 || !h.enabled || h.flushing || count > kGroupVertexLimit ||
      std::any_of(indices, indices + indexCount, [count](std::uint16_t i) { return i >= count; })) {
    SendNow(h, vertices, count, indices, indexCount, flags);
    return;
  }
  const auto shared = Read(kSharedStates);
  if (h.sharedKnown && shared != h.shared) Flush();
  h.shared = shared;
  h.sharedKnown = true;

  Run run{static_cast<std::uint32_t>(h.vertices.size()), count, static_cast<std::uint32_t>(h.indices.size()),
          indexCount, Box{vertices[0].x, vertices[0].x, vertices[0].y, vertices[0].y}};
  for (std::uint32_t i = 0; i < count; ++i) {
    const Imm3DVertex& v = vertices[i];
    run.box.add(Box{v.x, v.x, v.y, v.y});
  }
  h.vertices.insert(h.vertices.end(), vertices, vertices + count);
  h.indices.insert(h.indices.end(), indices, indices + indexCount);
  const auto states = Read(kGroupStates);

  // The latest group of the same states that nothing gathered after it covers.
  std::size_t target = h.groupCount;
  for (std::size_t g = h.groupCount; g-- > 0;) {
    const Group& group = h.groups[g];
    if (group.flags == flags && group.states == states && group.vertexCount + count <= kGroupVertexLimit) {
      target = g;
      break;
    }
    if (Covers(h, g, run.box)) break;
  }
  if (target == h.groupCount) {
    if (h.groups.size() == h.groupCount) h.groups.emplace_back();
    Group& group = h.groups[h.groupCount++];
    group.states = states;
    group.flags = flags;
    group.runs.clear();
    group.vertexCount = 0;
    group.box = run.box;
  }
  Group& group = h.groups[target];
  group.runs.push_back(static_cast<std::uint32_t>(h.runs.size()));
  group.vertexCount += count;
  group.box.add(run.box);
  h.runs.push_back(run);
}

void Flush() {
  Held& h = State();
  if (h.flushing || h.groupCount == 0) return;
  h.flushing = true;
  const auto now = Read(kGroupStates);
  for (std::size_t g = 0; g < h.groupCount; ++g) {
    const Group& group = h.groups[g];
    h.sendVertices.clear();
    h.sendIndices.clear();
    for (std::uint32_t r : group.runs) {
      const Run& run = h.runs[r];
      const auto base = static_cast<std::uint16_t>(h.sendVertices.size());
      h.sendVertices.insert(h.sendVertices.end(), h.vertices.begin() + run.firstVertex,
                            h.vertices.begin() + run.firstVertex + run.vertexCount);
      for (std::uint32_t i = 0; i < run.indexCount; ++i)
        h.sendIndices.push_back(static_cast<std::uint16_t>(base + h.indices[run.firstIndex + i]));
    }
    h.totals.runs += group.runs.size();
    Put(group.states);
    if (DrawNow(h.sendVertices.data(), static_cast<std::uint32_t>(h.sendVertices.size()), h.sendIndices.data(),
                static_cast<std::uint32_t>(h.sendIndices.size()), group.flags)) {
      ++h.totals.draws;
      h.totals.triangles += h.sendIndices.size() / 3;
    }
  }
  Put(now);
  h.groupCount = 0;
  h.vertices.clear();
  h.indices.clear();
  h.runs.clear();
  h.sharedKnown = false;
  h.flushing = false;
}

}  // namespace ui::quad
