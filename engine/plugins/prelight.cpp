/*
 * Copies the packed 32-bit colour of each object-space vertex into the four float channels of the
 * matching camera-space vertex, then hands the packet on. The static definition binds the node's
 * body to its clusters, and the body finds them by the enum's positions, so the enum and the
 * cluster, requirement and output state lists must keep one order. A mesh with a non-zero clipAnd
 * skips the copy, yet its packet still goes on. An optional step list narrows the copy to selected
 * vertices.
 */
#include "engine/plugins/prelight.h"

#include <cstddef>

#include "engine/core/pipeline/imm_vertex.h"

namespace {

// Clusters of interest, in this order.
enum : std::uint32_t { kMesh, kObjects, kCamera, kSteps };

const ClusterOfInterest kClusters[] = {{&kMeshStateCluster, 0, 0},
                                       {&kObjSpace3DVerticesCluster, 0, 0},
                                       {&kCamSpace3DVerticesCluster, 0, 0},
                                       {&kVStepsCluster, 0, 0}};
const ClusterRequirement kRequirements[] = {kClusterRequired, kClusterRequired, kClusterRequired, kClusterOptional};
const OutputClusterState kOutputStates[] = {kClusterMadeValid, kClusterMadeValid, kClusterMadeValid, kClusterNoChange};
const NodeOutput kOutputs[] = {{"Output", kOutputStates, kClusterNoChange}};

NodeDefinition s_preLightDef = {"PreLight.def", PreLightNode,  nullptr, nullptr,  nullptr, nullptr, nullptr, 4,
                                kClusters,      kRequirements, 1,       kOutputs, 0,       0,       0};

// The channels stay in 0..255 rather than 0..1: a colour of 0x80FF4000 gives r 255, g 64, b 0 and
// a 128.
void CopyColour(const std::uint8_t* object, std::uint8_t* camera) {
  const std::uint32_t k = reinterpret_cast<const Imm3DVertex*>(object)->colour;
  auto* c = reinterpret_cast<CameraVertex*>(camera);
  c->r = static_cast<float>((k >> 16) & 255);
  c->g = static_cast<float>((k >> 8) & 255);
  c->b = static_cast<float>(k & 255);
  c->a = static_cast<float>(k >> 24);
}

}  // namespace

NodeDefinition* GetPreLightNodeDefinition() { return &s_preLightDef; }

std::int32_t PreLightNode(PipelineNode* node, PipelineParams* params) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  const Cluster* meshCluster = PeekCluster(packet, kMesh);
  const auto* mesh = meshCluster ? static_cast<const MeshState*>(meshCluster->data) : nullptr;
  if (mesh == nullptr) return 0;
  // Nothing of a mesh wholly outside one clip plane is seen.
  if (mesh->clipAnd == 0) {
    const Cluster* objects = PeekCluster(packet, kObjects);
    Cluster* camera = LockCluster(packet, kCamera, node);
    if (objects == nullptr || camera == nullptr || objects->data == nullptr || camera->data == nullptr) return 0;
    // Never past the vertices both sides hold.
    std::uint32_t count = mesh->vertexCount;
    if (objects->used < count) count = objects->used;
    if (camera->used < count) count = camera->used;
    const auto* in = static_cast<const std::uint8_t*>(objects->data);
    auto* out = static_cast<std::uint8_t*>(camera->data);
    const std::size_t inStride = objects->stride, outStride = camera->stride;
    const Cluster* steps = PeekCluster(packet, kSteps);
    if (steps != nullptr && steps->data != nullptr && steps->used != 0) {
      // The first byte skips to the first selected vertex; each selected one
      // is followed by the distance to the next.
      const auto* step = static_cast<const std::uint8_t*>(steps->data);
      // With steps {2, 3, 1} the loop visits vertices 2, 5 and 6; with a count of 6 it stops after
      // vertex 5.
      std::uint32_t at = step[0];
      for (std::uint32_t i = 0; i < steps->used && at < count; ++i) {
        CopyColour(in + at * inStride, out + at * outStride);
        // No distance follows the last selected vertex, so the test keeps the read inside the used
        // bytes.
        if (i + 1 < steps->used) at += step[1 + i];
      }
    } else {
      for (std::uint32_t i = 0; i < count; ++i) CopyColour(in + i * inStride, out + i * outStride);
    }
  }
  return PassPacketOn(node, params, 0);
}
