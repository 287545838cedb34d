// The generic drawing nodes and their static definitions.
#include "engine/core/pipeline/imm_nodes.h"

#include <cmath>
#include <cstring>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "engine/core/pipeline/render_state_vector.h"

namespace {

// Short names keep each table below in step with its cluster list, column by column. DW, REQ and
// OPT state what a node needs on entry; NC, VA and IN state what an output leaves behind.
constexpr auto DW = kClusterDontWant;
constexpr auto REQ = kClusterRequired;
constexpr auto OPT = kClusterOptional;
constexpr auto NC = kClusterNoChange;
constexpr auto VA = kClusterMadeValid;
constexpr auto IN = kClusterInvalid;

// Shared by the nodes of this file: CopyNodeCameraValues fills it, and ClipCodeOf and
// TransformNode read it. The values are those of the last successful copy, so a change to the
// camera shows only after the next one.
NodeCameraValues s_camera{};

constexpr ClusterOfInterest Of(const ClusterDefinition& c) { return {&c, 0, 0}; }

// ---- definitions ----

const ClusterOfInterest kInstanceClusters[] = {Of(kObjSpace3DVerticesCluster), Of(kMeshStateCluster),
                                               Of(kRenderStateCluster)};
// Entry i speaks for cluster i of the list above, as in all these tables. The instance node wants
// nothing on entry because it fills its three clusters itself.
const ClusterRequirement kInstanceReqs[] = {DW, DW, DW};
const OutputClusterState kInstanceOut[] = {VA, VA, VA};
const NodeOutput kInstanceOutputs[] = {{"ImmInstanceOut", kInstanceOut, NC}};

const ClusterOfInterest kTransformClusters[] = {Of(kObjSpace3DVerticesCluster), Of(kCamSpace3DVerticesCluster),
                                                Of(kScrSpace2DVerticesCluster), Of(kMeshStateCluster)};
const ClusterRequirement kTransformReqs[] = {REQ, DW, DW, REQ};
// Object vertices pass through untouched, while the camera and screen vertices are made here. Both
// outputs share this table because the node does the same work for either; they differ only in
// whether all vertices lie outside one common plane.
const OutputClusterState kTransformOut[] = {NC, VA, VA, VA};
const NodeOutput kTransformOutputs[] = {{"TransformOut", kTransformOut, NC}, {"TransformOut2", kTransformOut, NC}};

const ClusterOfInterest kStashClusters[] = {Of(kObjSpace3DVerticesCluster), Of(kCamSpace3DVerticesCluster),
                                            Of(kScrSpace2DVerticesCluster), Of(kMeshStateCluster),
                                            Of(kRenderStateCluster)};
// Everything is optional, since the stash node stores a null pointer for a cluster the packet
// lacks.
const ClusterRequirement kStashReqs[] = {OPT, OPT, OPT, OPT, OPT};

const ClusterOfInterest kSetupClusters[] = {Of(kObjSpace3DVerticesCluster), Of(kCamSpace3DVerticesCluster),
                                            Of(kScrSpace2DVerticesCluster), Of(kMeshStateCluster),
                                            Of(kRenderStateCluster),        Of(kIndicesCluster)};
const ClusterRequirement kSetupReqs[] = {DW, DW, DW, DW, DW, DW};
const OutputClusterState kSetupOut[] = {VA, VA, VA, VA, VA, VA};
// Differs from the table above only in its last entry: a draw without indices leaves through the
// second output with no index cluster filled.
const OutputClusterState kSetupOutUnindexed[] = {VA, VA, VA, VA, VA, IN};
const NodeOutput kSetupOutputs[] = {{"ImmRenderSetupOut", kSetupOut, IN},
                                    {"ImmRenderSetupOutUnindexed", kSetupOutUnindexed, IN}};

const ClusterOfInterest kMangleClusters[] = {Of(kMeshStateCluster), Of(kIndicesCluster)};
// Indices are optional because the node generates them for a draw that has none.
const ClusterRequirement kMangleReqs[] = {REQ, OPT};
const OutputClusterState kMangleOut[] = {VA, VA};
const NodeOutput kMangleOutputs[] = {{"ImmRenderSetupOut", kMangleOut, NC}};

const ClusterOfInterest kCullClusters[] = {Of(kCamSpace3DVerticesCluster), Of(kScrSpace2DVerticesCluster),
                                           Of(kIndicesCluster), Of(kMeshStateCluster)};
const ClusterRequirement kCullReqs[] = {REQ, REQ, REQ, REQ};
const OutputClusterState kCullOut[] = {NC, NC, VA, VA};
// Used when no triangle survives, so the index cluster no longer holds anything to draw.
const OutputClusterState kCullAllCulled[] = {NC, NC, IN, VA};
const NodeOutput kCullOutputs[] = {{"CullTriangleOut", kCullOut, NC}, {"CullTriangleAllCulled", kCullAllCulled, NC}};

const ClusterOfInterest kClipTriClusters[] = {
    Of(kCamSpace3DVerticesCluster), Of(kScrSpace2DVerticesCluster), Of(kIndicesCluster),
    Of(kMeshStateCluster),          Of(kRenderStateCluster),        Of(kInterpolantsCluster)};
const ClusterRequirement kClipTriReqs[] = {REQ, REQ, REQ, REQ, OPT, OPT};
const OutputClusterState kClipTriOut[] = {VA, VA, VA, VA, NC, VA};
// With everything clipped away, the indices and interpolants are invalid, but the vertices and
// mesh state still count as valid.
const OutputClusterState kClipTriAll[] = {VA, VA, IN, VA, NC, IN};
const NodeOutput kClipTriOutputs[] = {{"ClipOut", kClipTriOut, NC}, {"ClipAllClipped", kClipTriAll, NC}};

const ClusterOfInterest kSubmitClusters[] = {Of(kScrSpace2DVerticesCluster), Of(kIndicesCluster), Of(kMeshStateCluster),
                                             Of(kRenderStateCluster)};
const ClusterRequirement kSubmitReqs[] = {REQ, OPT, REQ, OPT};
const OutputClusterState kSubmitTriOut[] = {VA, NC, VA, NC};
const NodeOutput kSubmitTriOutputs[] = {{"SubmitOut", kSubmitTriOut, NC}};
const OutputClusterState kSubmitLineOut[] = {NC, NC, NC, NC};
const NodeOutput kSubmitLineOutputs[] = {{"SubmitOut", kSubmitLineOut, NC}};

const ClusterOfInterest kClipLineClusters[] = {Of(kCamSpace3DVerticesCluster), Of(kScrSpace2DVerticesCluster),
                                               Of(kIndicesCluster), Of(kMeshStateCluster), Of(kRenderStateCluster)};
const ClusterRequirement kClipLineReqs[] = {REQ, REQ, REQ, REQ, OPT};
const OutputClusterState kClipLineOut[] = {VA, VA, VA, VA, NC};
const OutputClusterState kClipLineAll[] = {VA, VA, IN, VA, NC};
const NodeOutput kClipLineOutputs[] = {{"ClipOut", kClipLineOut, NC}, {"ClipAllClipped", kClipLineAll, NC}};

// C is deduced from both the clusters and the requirements, so tables of different length do not
// compile. The state tables inside the outputs are not covered by that check and must be kept at
// one entry per cluster by hand.
template <std::size_t C, std::size_t O>
constexpr NodeDefinition Def(const char* name, NodeBodyFn body, const ClusterOfInterest (&clusters)[C],
                             const ClusterRequirement (&reqs)[C], const NodeOutput (&outputs)[O]) {
  return {name, body, nullptr, nullptr, nullptr, nullptr, nullptr, C, clusters, reqs, O, outputs, 0, 0, 0};
}
// Needed for a node that ends its pipeline, because an array of length zero cannot be passed to
// Def.
template <std::size_t C>
constexpr NodeDefinition DefNoOutputs(const char* name, NodeBodyFn body, const ClusterOfInterest (&clusters)[C],
                                      const ClusterRequirement (&reqs)[C]) {
  return {name, body, nullptr, nullptr, nullptr, nullptr, nullptr, C, clusters, reqs, 0, nullptr, 0, 0, 0};
}

NodeDefinition s_instanceDef =
    Def("ImmInstance.def", ImmInstanceNode, kInstanceClusters, kInstanceReqs, kInstanceOutputs);
NodeDefinition s_transformDef =
    Def("Transform.def", TransformNode, kTransformClusters, kTransformReqs, kTransformOutputs);
NodeDefinition s_stashDef = DefNoOutputs("ImmStash.def", GenericImmStashNode, kStashClusters, kStashReqs);
NodeDefinition s_setupDef = Def("ImmRenderSetup.def", ImmRenderSetupNode, kSetupClusters, kSetupReqs, kSetupOutputs);
NodeDefinition s_mangleTriDef =
    Def("ImmMangleTriangleIndices.def", ImmMangleTriangleIndicesNode, kMangleClusters, kMangleReqs, kMangleOutputs);
NodeDefinition s_cullDef = Def("CullTriangle.def", CullTriangleNode, kCullClusters, kCullReqs, kCullOutputs);
NodeDefinition s_clipTriDef =
    Def("ClipTriangle.def", ClipTriangleNode, kClipTriClusters, kClipTriReqs, kClipTriOutputs);
NodeDefinition s_submitTriDef =
    Def("SubmitTriangle.def", SubmitTriangleNode, kSubmitClusters, kSubmitReqs, kSubmitTriOutputs);
NodeDefinition s_mangleLineDef =
    Def("ImmMangleLineIndices.def", ImmMangleLineIndicesNode, kMangleClusters, kMangleReqs, kMangleOutputs);
NodeDefinition s_clipLineDef = Def("ClipLine.def", ClipLineNode, kClipLineClusters, kClipLineReqs, kClipLineOutputs);
NodeDefinition s_submitLineDef =
    Def("SubmitLine.def", SubmitLineNode, kSubmitClusters, kSubmitReqs, kSubmitLineOutputs);

// ---- helpers ----

template <typename T>
T* DataOf(Cluster* c) {
  return c != nullptr ? static_cast<T*>(c->data) : nullptr;
}

// Row-vector convention: x scales right, y scales up, z scales at, then pos is added. There is no
// divide here; TransformNode does the perspective divide itself.
Vec3 TransformPoint(const Matrix& m, float x, float y, float z) {
  return {x * m.right.x + y * m.up.x + z * m.at.x + m.pos.x, x * m.right.y + y * m.up.y + z * m.at.y + m.pos.y,
          x * m.right.z + y * m.up.z + z * m.at.z + m.pos.z};
}

// Tests a camera-space point against the view volume and returns one bit for each plane it is
// beyond. Points exactly on a plane count as inside. It reads the near and far planes from
// s_camera, so CopyNodeCameraValues must have run first.
std::uint8_t ClipCodeOf(float x, float y, float z, bool parallel) {
  std::uint8_t code = 0;
  // In perspective the volume widens with depth, so x and y run from 0 to z; in parallel they run
  // from 0 to 1. For example, (3, 1, 2) in perspective gives kClipXHigh because 3 > 2, while y = 1
  // is inside.
  const float limitX = parallel ? 1.0f : z;
  const float limitY = parallel ? 1.0f : z;
  if (x < 0) code |= kClipXLow;
  if (x > limitX) code |= kClipXHigh;
  if (y < 0) code |= kClipYLow;
  if (y > limitY) code |= kClipYHigh;
  if (z < s_camera.nearPlane) code |= kClipNear;
  if (z > s_camera.farPlane) code |= kClipFar;
  return code;
}

// Sets the texture states of a vector: raster, filter, address modes.
void SetTextureStates(const RenderStateVector* v) {
  // Without a raster only the raster state is cleared; filter and address modes keep their last
  // values.
  if (v->textureRaster != nullptr) {
    SetRenderState(kRenderStateTextureRaster, v->textureRaster);
    SetRenderState(kRenderStateTextureFilter, RenderStateValue(v->filter));
    // Equal modes take one combined state instead of two separate ones.
    if (v->addressU == v->addressV) {
      SetRenderState(kRenderStateTextureAddress, RenderStateValue(v->addressU));
    } else {
      SetRenderState(kRenderStateTextureAddressU, RenderStateValue(v->addressU));
      SetRenderState(kRenderStateTextureAddressV, RenderStateValue(v->addressV));
    }
  } else {
    SetRenderState(kRenderStateTextureRaster, nullptr);
  }
}

// Lets the submit nodes draw with the default states when the packet carries no state vector,
// which their optional requirement allows.
const RenderStateVector* VectorOf(Cluster* c) {
  return c != nullptr && c->data != nullptr ? static_cast<const RenderStateVector*>(c->data)
                                            : GetDefaultRenderStateVector();
}

// Turns a strip, fan or polyline into a list; the count of output
// primitives, 0 when there is nothing to draw, -1 for another type.
std::int32_t ExpandTriangles(std::int32_t type, const std::uint16_t* s, std::uint32_t m, std::uint16_t* out) {
  // Also keeps m - 2 from wrapping below. The caller must give out room for 3 * (m - 2) entries
  // and must pass only a fan or a strip, as every type but the fan is expanded as a strip.
  if (m < 3) return 0;
  const std::uint32_t count = m - 2;
  for (std::uint32_t k = 0; k < count; ++k) {
    std::uint16_t* t = out + 3 * k;
    if (type == kPrimitiveTriFan) {
      t[0] = s[0], t[1] = s[k + 1], t[2] = s[k + 2];
    } else if (k % 2 == 0) {
      t[0] = s[k], t[1] = s[k + 1], t[2] = s[k + 2];
    } else {
      // Odd strip triangles swap their first two corners so that all keep the same winding for
      // culling. The strip 0, 1, 2, 3 becomes 0 1 2 and 2 1 3.
      t[0] = s[k + 1], t[1] = s[k], t[2] = s[k + 2];
    }
  }
  return static_cast<std::int32_t>(count);
}

// Rewrites the draw as a plain triangle or line list so that later nodes handle just one layout.
// Indexed strips, fans and polylines are expanded into a new heap block, indexed lists stay as
// they are, and unindexed draws get generated indices. Returning 0 fails the execution; returning
// 1 ends it quietly with nothing drawn.
std::int32_t MangleBody(PipelineNode* node, PipelineParams* params, bool lines) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  auto* m = DataOf<MeshState>(LockCluster(packet, 0, node));
  Cluster* indices = PeekCluster(packet, 1);
  if (m == nullptr) return 0;
  const std::int32_t listType = lines ? kPrimitiveLineList : kPrimitiveTriList;
  const bool handled = lines ? (m->primitiveType == kPrimitiveLineList || m->primitiveType == kPrimitivePolyLine)
                             : (m->primitiveType == kPrimitiveTriList || m->primitiveType == kPrimitiveTriFan ||
                                m->primitiveType == kPrimitiveTriStrip);
  // A type the node does not know fails the execution before anything is drawn.
  if (!handled) return 0;
  // A missing, unfilled or empty index cluster gives 0 and so takes the path that generates
  // indices.
  const std::uint32_t used = indices != nullptr && indices->data != nullptr ? indices->used : 0;
  const std::uint32_t p = m->primitiveCount;
  if (used > 0) {
    const auto* s = static_cast<const std::uint16_t*>(indices->data);
    if (m->primitiveType == kPrimitivePolyLine) {
      if (used < 2) return 1;
      // Each pair of neighbours becomes one segment, so inner points appear twice: 5, 6, 7 becomes
      // 5 6 6 7, which is 2 * (3 - 1) = 4 indices. The allocation doubles the count again because
      // an index takes two bytes.
      const std::uint32_t count = 2 * (used - 1);
      auto* out = static_cast<std::uint16_t*>(AllocHeapBlock(params->heap, count * 2));
      if (out == nullptr) return 0;
      for (std::uint32_t k = 0; k + 1 < used; ++k) out[2 * k] = s[k], out[2 * k + 1] = s[k + 1];
      SetClusterData(indices, out, 2, count);
    } else if (m->primitiveType == kPrimitiveTriFan || m->primitiveType == kPrimitiveTriStrip) {
      // Fewer than three indices form no triangle, and with one index used - 2 would wrap to a
      // huge count.
      if (used < 3) return 1;
      const std::uint32_t count = 3 * (used - 2);
      auto* out = static_cast<std::uint16_t*>(AllocHeapBlock(params->heap, count * 2));
      if (out == nullptr) return 0;
      ExpandTriangles(m->primitiveType, s, used, out);
      SetClusterData(indices, out, 2, count);
    }
  } else {
    Cluster* own = LockCluster(packet, 1, node);
    if (own == nullptr) return 0;
    const std::uint32_t per = lines ? 2 : 3;
    // Sized from the primitive count that ImmRenderSetupNode worked out: four triangles need 12
    // indices of two bytes.
    InitializeCluster(own, per * p, 2);
    auto* out = static_cast<std::uint16_t*>(own->data);
    // A null block is a failure only if there is something to write; with no primitives the loop
    // is skipped.
    if (out == nullptr && p > 0) return 0;
    for (std::uint32_t k = 0; k < p; ++k) {
      std::uint16_t* e = out + per * k;
      // Generated indices number the batch's vertices from 0, and they fit 16 bits as long as the
      // count comes from a batch within kImm3DMaxVertices.
      const auto kk = static_cast<std::uint16_t>(k);
      switch (m->primitiveType) {
        case kPrimitiveLineList:
          e[0] = static_cast<std::uint16_t>(2 * k), e[1] = static_cast<std::uint16_t>(2 * k + 1);
          break;
        case kPrimitivePolyLine: e[0] = kk, e[1] = static_cast<std::uint16_t>(k + 1); break;
        case kPrimitiveTriList:
          // Each triangle takes three fresh vertices: k = 2 gives 6, 7, 8.
          for (std::uint32_t j = 0; j < 3; ++j) e[j] = static_cast<std::uint16_t>(3 * k + j);
          break;
        case kPrimitiveTriFan:
          // Every fan triangle starts at vertex 0: k = 2 gives 0, 3, 4.
          e[0] = 0, e[1] = static_cast<std::uint16_t>(k + 1), e[2] = static_cast<std::uint16_t>(k + 2);
          break;
        default:  // strip
          // Same winding swap as in ExpandTriangles: k = 1 gives 2, 1, 3.
          if (k % 2 == 0) {
            e[0] = kk, e[1] = static_cast<std::uint16_t>(k + 1), e[2] = static_cast<std::uint16_t>(k + 2);
          } else {
            e[0] = static_cast<std::uint16_t>(k + 1), e[1] = kk, e[2] = static_cast<std::uint16_t>(k + 2);
          }
      }
    }
    own->used = per * p;
  }
  // The indices now describe separate primitives, so the type has to follow. primitiveCount needs
  // no change, because it already counts triangles or segments rather than indices.
  m->primitiveType = listType;
  return PassPacketOn(node, params, 0);
}

// Twice the signed area on screen; only a positive one is kept, so triangles of zero area go too.
// (0,0), (0,1), (1,0) gives 1 and stays, while swapping the last two corners gives -1 and is
// culled.
bool CullScreen(const Imm2DVertex& p0, const Imm2DVertex& p1, const Imm2DVertex& p2) {
  const float area = (p2.y - p1.y) * (p0.x - p1.x) - (p2.x - p1.x) * (p0.y - p1.y);
  return area <= 0.0f;
}

// Facing test without projection, for triangles that have corners with no screen position. It
// takes the normal from two edges and its dot product with p0, the camera being at the origin. At
// z = 1, the corners (0,0), (0,1), (1,0) give +1 and stay, in agreement with CullScreen.
bool CullCamera(const CameraVertex& p0, const CameraVertex& p1, const CameraVertex& p2) {
  const float ax = p0.x - p1.x, ay = p0.y - p1.y, az = p0.z - p1.z;
  const float bx = p2.x - p1.x, by = p2.y - p1.y, bz = p2.z - p1.z;
  const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  return p0.x * nx + p0.y * ny + p0.z * nz <= 0.0f;
}

// All view rays are parallel, so x and y alone decide the facing. The formula is that of
// CullScreen, but the sign bit is tested: an area of +0 is kept here, whereas CullScreen drops it.
bool CullParallel(const CameraVertex& p0, const CameraVertex& p1, const CameraVertex& p2) {
  const float cross = (p0.x - p1.x) * (p2.y - p1.y) - (p0.y - p1.y) * (p2.x - p1.x);
  return std::signbit(cross);
}

}  // namespace

// Each getter returns the address of one static definition, the same on every call, so callers
// share it and must not free it.
NodeDefinition* GetImmInstanceNodeDefinition() { return &s_instanceDef; }
NodeDefinition* GetTransformNodeDefinition() { return &s_transformDef; }
NodeDefinition* GetImmStashNodeDefinition() { return &s_stashDef; }
NodeDefinition* GetImmRenderSetupNodeDefinition() { return &s_setupDef; }
NodeDefinition* GetImmMangleTriangleIndicesNodeDefinition() { return &s_mangleTriDef; }
NodeDefinition* GetCullTriangleNodeDefinition() { return &s_cullDef; }
NodeDefinition* GetSubmitTriangleNodeDefinition() { return &s_submitTriDef; }
NodeDefinition* GetImmMangleLineIndicesNodeDefinition() { return &s_mangleLineDef; }
NodeDefinition* GetSubmitLineNodeDefinition() { return &s_submitLineDef; }
NodeDefinition* GetClipTriangleNodeDefinition() { return &s_clipTriDef; }
NodeDefinition* GetClipLineNodeDefinition() { return &s_clipLineDef; }

// Takes a snapshot of the current camera and its frame buffer. The check comes before any write,
// so a failed call leaves the earlier values in place.
bool CopyNodeCameraValues() {
  const Camera* camera = GetEngineInstance()->currentCamera;
  if (camera == nullptr || camera->frameBuffer == nullptr) {
    return SetError(ErrNoCurrentCamera);
  }
  const Raster* fb = camera->frameBuffer;
  s_camera.width = static_cast<float>(fb->width);
  s_camera.height = static_cast<float>(fb->height);
  s_camera.xOffset = static_cast<float>(fb->xOffset);
  s_camera.yOffset = static_cast<float>(fb->yOffset);
  s_camera.nearPlane = camera->nearPlane;
  s_camera.farPlane = camera->farPlane;
  s_camera.zScale = camera->zScale;
  s_camera.zShift = camera->zShift;
  s_camera.nearScreenZ = GetNearScreenZ();
  s_camera.farScreenZ = GetFarScreenZ();
  // Every projection other than perspective is handled as parallel.
  s_camera.parallel = camera->projection != kCameraPerspective;
  return true;
}

// The reference is to the live snapshot, so its contents change with the next
// CopyNodeCameraValues.
const NodeCameraValues& GetNodeCameraValues() { return s_camera; }

// First step of a batch: builds a packet from the Imm3DBatch in params->data, with the vertices,
// one MeshState and, if that cluster is there, one state vector. TransformNode depends on the
// matrix, flags and vertex count set here.
std::int32_t ImmInstanceNode(PipelineNode* node, PipelineParams* params) {
  auto* batch = static_cast<Imm3DBatch*>(params->data);
  const Camera* camera = GetEngineInstance()->currentCamera;
  if (camera == nullptr) {
    SetError(ErrNoCurrentCamera);
    return 0;
  }
  Packet* packet = CreatePacket(node);
  Cluster* objects = LockCluster(packet, 0, node);
  Cluster* meshCluster = LockCluster(packet, 1, node);
  Cluster* stateCluster = LockCluster(packet, 2, node);
  if (meshCluster == nullptr) return 0;
  InitializeCluster(meshCluster, 1, sizeof(MeshState));
  auto* m = static_cast<MeshState*>(meshCluster->data);
  if (m == nullptr) return 0;
  if (stateCluster != nullptr && InitializeCluster(stateCluster, 1, sizeof(RenderStateVector))->data == nullptr) {
    return 0;
  }
  // The batch's own stride goes along, and TransformNode uses it to step from vertex to vertex.
  SetClusterExternalData(objects, batch->vertices, batch->stride, batch->vertexCount);

  // Clears the fields not set below, among them the clip masks and the primitive type, which later
  // nodes fill.
  std::memset(m, 0, sizeof *m);
  m->flags = kMeshVertexColours | ((batch->render.flags & kImm3DTextured) != 0 ? kMeshTextured : 0);
  m->source = batch;
  // The view matrix is applied after the batch matrix, so vertices go from object to world to
  // camera space. Without a batch matrix they are taken as world space already, and the view
  // matrix is enough.
  if (batch->render.matrix != nullptr) {
    m->objectToWorld = *batch->render.matrix;
    m->objectToCamera = *batch->render.matrix;
    TransformMatrix(&m->objectToCamera, &camera->viewMatrix, kCombinePostConcat);
  } else {
    m->objectToCamera = camera->viewMatrix;
    SetMatrixIdentity(&m->objectToWorld);
  }
  m->ambient = m->specular = m->diffuse = 1.0f;
  std::memset(m->colour, 0xFF, sizeof m->colour);
  m->vertexCount = batch->vertexCount;
  meshCluster->used = 1;

  if (stateCluster != nullptr) {
    auto* v = static_cast<RenderStateVector*>(stateCluster->data);
    *v = *GetDefaultRenderStateVector();
    // Vertex alpha is on unless the batch declined it. This bit is the one part of the vector that
    // ImmRenderSetupNode keeps for each draw.
    if ((batch->render.flags & kImm3DNoVertexAlpha) == 0) v->flags |= kRsvVertexAlpha;
    stateCluster->used = 1;
  }
  return PassPacketOn(node, params, 0);
}

// Turns object vertices into camera vertices with clip codes, and into screen vertices where the
// point is inside the view. The combined clip masks go into the MeshState, where CullTriangleNode
// uses them to pick its test.
std::int32_t TransformNode(PipelineNode* node, PipelineParams* params) {
  // Has to come first, since the clip tests and the projection below read s_camera.
  if (!CopyNodeCameraValues()) return 0;
  const bool parallel = s_camera.parallel;
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  Cluster* objects = PeekCluster(packet, 0);
  Cluster* cam = LockCluster(packet, 1, node);
  Cluster* scr = LockCluster(packet, 2, node);
  auto* m = DataOf<MeshState>(LockCluster(packet, 3, node));
  if (objects == nullptr || cam == nullptr || scr == nullptr || m == nullptr) return 0;
  const std::uint32_t n = m->vertexCount;
  if (n == 0) return 1;
  // The loop reads n vertices, so the cluster must hold at least that many.
  if (objects->data == nullptr || objects->used < n) return 0;
  InitializeCluster(cam, n, sizeof(CameraVertex));
  InitializeCluster(scr, n, sizeof(Imm2DVertex));
  if (cam->data == nullptr || scr->data == nullptr) return 0;

  const Matrix& toCamera = m->objectToCamera;
  const bool vertexColours = (m->flags & (kMeshPrelit | kMeshVertexColours)) != 0;
  const bool textured = (m->flags & kMeshTextured) != 0;
  // Packs the mesh colour, stored as red, green, blue, alpha, with alpha in the top byte: 11 22 33
  // 44 in hex becomes 0x44112233. The vertex colours unpacked below have the same layout.
  const std::uint32_t meshColour = std::uint32_t{m->colour[3]} << 24 | std::uint32_t{m->colour[0]} << 16 |
                                   std::uint32_t{m->colour[1]} << 8 | m->colour[2];
  const auto* in = static_cast<const std::uint8_t*>(objects->data);
  auto* cv = static_cast<CameraVertex*>(cam->data);
  auto* sv = static_cast<Imm2DVertex*>(scr->data);
  // clipOr stays 0 only if every vertex is inside. clipAnd starts with all bits set and ends
  // nonzero only if all vertices are beyond one common plane, so a single inside vertex clears it.
  std::uint32_t clipOr = 0, clipAnd = 0xFF;
  for (std::uint32_t i = 0; i < n; ++i, in += objects->stride) {
    const auto* v = reinterpret_cast<const Imm3DVertex*>(in);
    CameraVertex& c = cv[i];
    Imm2DVertex& s = sv[i];
    const Vec3 p = TransformPoint(toCamera, v->x, v->y, v->z);
    c.x = p.x, c.y = p.y, c.z = p.z;
    if (vertexColours) {
      const std::uint32_t k = v->colour;
      c.r = static_cast<float>((k >> 16) & 255), c.g = static_cast<float>((k >> 8) & 255);
      c.b = static_cast<float>(k & 255), c.a = static_cast<float>(k >> 24);
      s.colour = k;
    } else {
      c.r = c.g = c.b = 0, c.a = 255;
      s.colour = meshColour;
    }
    const std::uint8_t code = ClipCodeOf(p.x, p.y, p.z, parallel);
    c.clipCode = code;
    clipOr |= code;
    clipAnd &= code;
    // Only inside vertices are projected. In perspective, x = 1 at z = 2 on a 640 wide frame
    // buffer with no offset gives w = 0.5 and a screen x of 320.
    if (code == 0) {
      if (parallel) {
        s.x = p.x * s_camera.width + s_camera.xOffset;
        s.y = p.y * s_camera.height + s_camera.yOffset;
        s.z = p.z * s_camera.zScale + s_camera.zShift;
        s.rhw = 1.0f;
      } else {
        const float w = 1.0f / p.z;
        s.x = p.x * w * s_camera.width + s_camera.xOffset;
        s.y = p.y * w * s_camera.height + s_camera.yOffset;
        s.z = w * s_camera.zScale + s_camera.zShift;
        s.rhw = w;
      }
    } else {
      // Screen x and y are not written for an outside vertex, so nothing may use its screen
      // position before clipping; CullTriangleNode checks the clip codes for that reason.
      s.z = 0, s.rhw = 0;
    }
    if (textured) {
      c.u = v->u, c.v = v->v;
      if (code == 0) s.u = v->u, s.v = v->v;
    }
  }
  cam->used = scr->used = n;
  m->clipOr = clipOr;
  m->clipAnd = clipAnd;
  // The second output is taken when the whole batch lies beyond one plane and nothing of it can be
  // visible.
  return PassPacketOn(node, params, clipAnd == 0 ? 0 : 1);
}

// Ends the transform pipeline by saving the packet's storage pointers in the batch, so that many
// draws can reuse one transform. It resets the whole render record, including flags and matrix, so
// anything needed from those must be read earlier.
std::int32_t GenericImmStashNode(PipelineNode*, PipelineParams* params) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  auto* batch = static_cast<Imm3DBatch*>(params->data);
  Imm3DRenderData& r = batch->render;
  r = Imm3DRenderData{};
  void* pointers[5] = {};
  // The index order is that of kStashClusters, and the casts below rely on it. An absent cluster
  // leaves its pointer null.
  for (std::uint32_t i = 0; i < 5; ++i) {
    Cluster* c = PeekCluster(packet, i);
    if (c == nullptr) continue;
    pointers[i] = c->data;
    c->flags |= kClusterExternal;  // the storage stays for the batch until the next heap reset
  }
  r.objectVertices = static_cast<Imm3DVertex*>(pointers[0]);
  r.cameraVertices = static_cast<CameraVertex*>(pointers[1]);
  r.screenVertices = static_cast<Imm2DVertex*>(pointers[2]);
  r.meshState = static_cast<MeshState*>(pointers[3]);
  r.renderState = static_cast<RenderStateVector*>(pointers[4]);
  r.vertexCount = r.meshState != nullptr ? r.meshState->vertexCount : 0;
  // Must follow the loop, which marks the storage as external before the packet goes away.
  DestroyPacket(packet);
  return 1;
}

// Starts each draw from the stashed batch: it counts the primitives, wraps the saved arrays in a
// new packet and refreshes the render states. Its params->data is the Imm3DRenderData, not the
// batch that the transform nodes receive.
std::int32_t ImmRenderSetupNode(PipelineNode* node, PipelineParams* params) {
  auto* r = static_cast<Imm3DRenderData*>(params->data);
  if (r->objectVertices == nullptr || r->meshState == nullptr) return 1;
  const std::uint32_t n = r->indexCount;
  // Signed and wider than n, so that a strip with n = 1 gives -1 and is caught below instead of
  // wrapping.
  std::int64_t count = 0;
  switch (r->primitiveType) {
    // Division drops an incomplete last primitive: 7 indices make 3 lines, or 2 triangles in a
    // triangle list.
    case kPrimitiveLineList: count = n / 2; break;
    case kPrimitivePolyLine: count = std::int64_t{n} - 1; break;
    case kPrimitiveTriList: count = n / 3; break;
    case kPrimitiveTriStrip:
    case kPrimitiveTriFan: count = std::int64_t{n} - 2; break;
    case kPrimitivePointList: count = n; break;
    default: return 0;
  }
  // Too few vertices or indices for one primitive: nothing to draw.
  if (count <= 0) return 1;
  // This temporary vector has to be destroyed on every way out from here on.
  RenderStateVector* q = CreateRenderStateVector(1);
  if (q == nullptr) return 0;
  Packet* packet = CreatePacket(node);
  const std::uint32_t v = r->vertexCount;
  SetClusterExternalData(LockCluster(packet, 0, node), r->objectVertices, sizeof(Imm3DVertex), v);
  if (r->cameraVertices != nullptr) {
    SetClusterExternalData(LockCluster(packet, 1, node), r->cameraVertices, sizeof(CameraVertex), v);
  }
  if (r->screenVertices != nullptr) {
    SetClusterExternalData(LockCluster(packet, 2, node), r->screenVertices, sizeof(Imm2DVertex), v);
  }
  SetClusterExternalData(LockCluster(packet, 3, node), r->meshState, sizeof(MeshState), 1);
  // Set anew on every draw, because one batch can be drawn several times with different types and
  // counts.
  r->meshState->primitiveType = r->primitiveType;
  r->meshState->primitiveCount = static_cast<std::uint32_t>(count);

  Cluster* state = LockCluster(packet, 4, node);
  if (state != nullptr) {
    // With no stashed vector the packet gets its own copy of the current states, vertex alpha
    // included.
    if (r->renderState == nullptr) {
      InitializeCluster(state, 1, sizeof(RenderStateVector));
      if (state->data == nullptr) {
        DestroyRenderStateVector(q);
        return 0;
      }
      *static_cast<RenderStateVector*>(state->data) = *q;
      state->used = 1;
    } else {
      // The device's states, but vertex alpha as the batch asked for it.
      const std::uint32_t alpha = r->renderState->flags & kRsvVertexAlpha;
      *r->renderState = *q;
      // The batch's alpha bit had to be read before the assignment above overwrote it. The mask
      // then removes the bit found in q, so the batch's choice holds whether q had it set or not.
      r->renderState->flags = (q->flags & ~kRsvVertexAlpha) | alpha;
      SetClusterExternalData(state, r->renderState, sizeof(RenderStateVector), 1);
    }
  }
  DestroyRenderStateVector(q);
  // The two outputs match the two state tables: the first promises valid indices, the second none.
  if (r->indices != nullptr) {
    SetClusterExternalData(LockCluster(packet, 5, node), r->indices, 2, n);
    return PassPacketOn(node, params, 0);
  }
  return PassPacketOn(node, params, 1);
}

std::int32_t ImmMangleTriangleIndicesNode(PipelineNode* node, PipelineParams* params) {
  return MangleBody(node, params, false);
}

std::int32_t ImmMangleLineIndicesNode(PipelineNode* node, PipelineParams* params) {
  return MangleBody(node, params, true);
}

// Removes triangles that face away or cannot be seen, compacting the index list in place. It needs
// a triangle list, so the mangle node has to run before it.
std::int32_t CullTriangleNode(PipelineNode* node, PipelineParams* params) {
  const Camera* camera = GetEngineInstance()->currentCamera;
  const bool parallel = camera != nullptr && camera->projection != kCameraPerspective;
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  auto* cv = DataOf<CameraVertex>(PeekCluster(packet, 0));
  auto* sv = DataOf<Imm2DVertex>(PeekCluster(packet, 1));
  Cluster* indices = LockCluster(packet, 2, node);
  auto* m = DataOf<MeshState>(LockCluster(packet, 3, node));
  if (cv == nullptr || sv == nullptr || indices == nullptr || indices->data == nullptr || m == nullptr) return 0;
  auto* idx = static_cast<std::uint16_t*>(indices->data);
  std::uint32_t n = m->primitiveCount;
  // Trusts the shorter of the two counts: 10 indices hold 3 whole triangles even if primitiveCount
  // says 4.
  if (n > indices->used / 3) n = indices->used / 3;
  const std::uint32_t vertices = m->vertexCount;
  for (std::uint32_t t = 0; t < n;) {
    std::uint16_t* tri = idx + 3 * t;
    bool culled;
    // Comes before the facing tests because they use the indices to read the vertex arrays.
    if (tri[0] >= vertices || tri[1] >= vertices || tri[2] >= vertices) {
      culled = true;  // an index past the batch draws nothing
    } else if (parallel) {
      // In parallel projection only the facing is tested here; clip codes are not looked at.
      culled = CullParallel(cv[tri[0]], cv[tri[1]], cv[tri[2]]);
    } else if (m->clipOr == 0) {
      // No vertex of the batch is outside, so all have screen positions and the codes of each
      // triangle need no check.
      culled = CullScreen(sv[tri[0]], sv[tri[1]], sv[tri[2]]);
    } else {
      const std::uint8_t c0 = cv[tri[0]].clipCode, c1 = cv[tri[1]].clipCode, c2 = cv[tri[2]].clipCode;
      // All three corners are beyond one common plane, so no part can be visible. Corners beyond
      // different planes do not qualify, as the triangle may still cross the view.
      if ((c0 & c1 & c2) != 0) {
        culled = true;
      } else if ((c0 | c1 | c2) == 0) {
        culled = CullScreen(sv[tri[0]], sv[tri[1]], sv[tri[2]]);
      } else {
        // At least one corner has no screen position, so the facing is worked out in camera space.
        culled = CullCamera(cv[tri[0]], cv[tri[1]], cv[tri[2]]);
      }
    }
    if (culled) {
      // The last triangle fills the gap and t stays put, so the moved one is tested next. Dropping
      // A from A, B, C leaves C, B: the drawing order is not preserved.
      std::memcpy(tri, idx + 3 * (n - 1), 3 * sizeof *idx);
      --n;
    } else {
      ++t;
    }
  }
  m->primitiveCount = n;
  // Both counts must agree, because SubmitBody takes its triangle index count from used.
  indices->used = 3 * n;
  return PassPacketOn(node, params, n != 0 ? 0 : 1);
}

namespace {

// Last step of a draw: sets the render states and hands the screen vertices to the 2D
// immediate-mode calls. Lines set shading, blending and depth states as well, while triangles set
// only texture and vertex alpha and leave the rest as it stands.
std::int32_t SubmitBody(PipelineNode* node, PipelineParams* params, bool lines) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  Cluster* screen = PeekCluster(packet, 0);
  Cluster* indices = PeekCluster(packet, 1);
  auto* m = DataOf<MeshState>(PeekCluster(packet, 2));
  const RenderStateVector* v = VectorOf(PeekCluster(packet, 3));
  if (screen == nullptr || screen->data == nullptr || m == nullptr) return 0;
  SetTextureStates(v);
  if (lines) {
    SetRenderState(kRenderStateShadeMode, RenderStateValue(v->shadeMode));
    SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue((v->flags & kRsvVertexAlpha) != 0));
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(v->srcBlend));
    SetRenderState(kRenderStateDestBlend, RenderStateValue(v->destBlend));
    SetRenderState(kRenderStateZTestEnable, RenderStateValue((v->flags & kRsvZTest) != 0));
    SetRenderState(kRenderStateZWriteEnable, RenderStateValue((v->flags & kRsvZWrite) != 0));
  } else {
    SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue((v->flags & kRsvVertexAlpha) != 0));
  }
  auto* vertices = static_cast<Imm2DVertex*>(screen->data);
  const auto vertexCount = static_cast<std::int32_t>(m->vertexCount);
  const std::int32_t type = lines ? kPrimitiveLineList : kPrimitiveTriList;
  // For triangles an allocated but empty index cluster still counts as indexed, so a fully culled
  // list is submitted with 0 indices instead of drawing all vertices in order. For lines an empty
  // cluster means an unindexed draw.
  const bool indexed =
      indices != nullptr && indices->data != nullptr && (lines ? indices->used != 0 : indices->allocated != 0);
  if (indexed) {
    // Lines count two indices for each primitive; triangles use the filled length that culling
    // left.
    const std::uint32_t count = lines ? 2 * m->primitiveCount : indices->used;
    RenderImm2DIndexedPrimitive(type, vertices, vertexCount, static_cast<const std::uint16_t*>(indices->data),
                                static_cast<std::int32_t>(count));
  } else {
    RenderImm2DPrimitive(type, vertices, vertexCount);
  }
  return PassPacketOn(node, params, 0);
}

}  // namespace

std::int32_t SubmitTriangleNode(PipelineNode* node, PipelineParams* params) { return SubmitBody(node, params, false); }
std::int32_t SubmitLineNode(PipelineNode* node, PipelineParams* params) { return SubmitBody(node, params, true); }
