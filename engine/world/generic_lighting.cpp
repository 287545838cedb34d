// Software lighting of the generic material pipeline: each light's share
// added to the camera-space colour accumulators in the object's own space,
// then the colours clamped, modulated by the material and packed.
#include <cmath>

#include "engine/core/frame/frame.h"
#include "engine/core/maths/matrix.h"
#include "engine/world/generic_world.h"
#include "engine/world/light.h"

namespace {

// Two pipeline stages work in turn on a packet. LightNode takes each light through the inverse of
// the object's matrix, unless that matrix is the identity, and ApplyLightToVertices sums its share
// as unclamped floats on a 0 to 255 scale. PostLightNode has to run afterwards, since it turns
// those sums into the integer colours of the screen vertices. Both return 0 when a cluster they
// need is absent, but pass the packet on unchanged when clipAnd is not zero or the vertex array
// they read is shorter than vertexCount.
constexpr std::uint32_t kModulateFlag = 0x40;

template <typename T>
T* DataOf(Cluster* c) {
  return c != nullptr ? static_cast<T*>(c->data) : nullptr;
}

Vec3 ApplyPoint(const Matrix& m, Vec3 p) { return m.right * p.x + m.up * p.y + m.at * p.z + m.pos; }
// Leaves out the translation, so moving the object does not bend a light's direction.
Vec3 ApplyVector(const Matrix& m, Vec3 v) { return m.right * v.x + m.up * v.y + m.at * v.z; }

Vec3 Normalised(Vec3 v) {
  const float l = std::sqrt(DotVec3(v, v));
  return l > 0 ? v * (1.0f / l) : v;
}

// The per-vertex advance of an optional steps cluster.
std::uint32_t StepAt(const std::uint8_t* steps, std::uint32_t i) {
  // A stored 0 counts as 1, otherwise the vertex loops would never advance.
  return steps == nullptr || steps[i] == 0 ? 1 : steps[i];
}

const std::uint8_t* StepsOf(Cluster* c, std::uint32_t count) {
  // StepAt reads the list without a bounds check, so one shorter than the vertex count is ignored
  // and every vertex is visited.
  return c != nullptr && c->data != nullptr && c->used >= count ? static_cast<const std::uint8_t*>(c->data) : nullptr;
}

// NaN fails both comparisons and gives 0, so the later conversion to an integer stays in range.
float Clamp255(float x) { return x > 255.0f ? 255.0f : x >= 0.0f ? x : 0.0f; }

std::uint32_t Round(float x) { return std::uint32_t(x + 0.5f); }

}  // namespace

void ApplyLightToVertices(const ObjectSpaceLight& light, float ambient, float diffuse, const Imm3DVertex* objects,
                          std::uint32_t objectStride, CameraVertex* cameras, std::uint32_t count,
                          const std::uint8_t* steps) {
  const auto* base = reinterpret_cast<const std::uint8_t*>(objects);
  const bool local = light.type == kLightPoint || light.type == kLightSpot || light.type == kLightSoftSpot;
  if (!local && light.type != kLightAmbient && light.type != kLightDirectional) return;
  const Vec3 towardLight = light.at * -1.0f;
  const float r2 = light.radius * light.radius;
  const float recipRadius = light.radius > 0 ? 1.0f / light.radius : 0.0f;
  for (std::uint32_t i = 0; i < count; i += StepAt(steps, i)) {
    const auto* v = reinterpret_cast<const Imm3DVertex*>(base + std::size_t(i) * objectStride);
    const Vec3 n{v->nx, v->ny, v->nz};
    float k = 0;
    if (light.type == kLightAmbient) {
      k = 255.0f * ambient;
    } else if (light.type == kLightDirectional) {
      const float dot = DotVec3(n, towardLight);
      if (dot > 0) k = 255.0f * diffuse * dot;
    } else {
      const Vec3 d = light.position - Vec3{v->x, v->y, v->z};
      const float nd = DotVec3(n, d);
      const float d2 = DotVec3(d, d);
      // Vertices that face away, or lie at the radius or beyond, get nothing; the loop header
      // still takes the step.
      if (nd <= 0 || d2 >= r2) continue;
      const float len = std::sqrt(d2);
      const float recipLen = len > 0 ? 1.0f / len : 0.0f;
      const float da = DotVec3(d, light.at);
      // d points from the vertex to the light, so da is minus len times the cosine off the axis.
      // With cone -0.5 and len 2, a vertex on the axis has da -2, below -1, and is lit.
      if (light.type != kLightPoint && !(da < len * light.cone)) continue;
      // nd still holds the length of d, so this is the cosine times (1 - len / radius). With len
      // 5, radius 10 and a unit normal straight at the light, 5 * (0.2 - 0.1) gives 0.5.
      k = 255.0f * diffuse * nd * (recipLen - recipRadius);
      if (light.type == kLightSoftSpot) {
        const float denominator = len * light.cone + len;
        if (denominator > 0) {
          // u runs from 0 on the axis to 1 at the cone's edge, where the light fades out. With
          // cone -0.5, len 2 and da -1.5, u is 0.5 and k keeps 0.75 of its value.
          const float u = (da + len) / denominator;
          k *= 1.0f - u * u;
        }
      }
    }
    CameraVertex& c = cameras[i];
    // Sums may pass 255 here, as PostLightNode clamps them once the lights are in. Alpha is not
    // touched.
    c.r += k * light.red;
    c.g += k * light.green;
    c.b += k * light.blue;
  }
}

std::int32_t LightNode(PipelineNode* node, PipelineParams* params) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  const auto* m = DataOf<MeshState>(PeekCluster(packet, 0));
  Cluster* objects = PeekCluster(packet, 1);
  auto* cameras = DataOf<CameraVertex>(LockCluster(packet, 2, node));
  Cluster* lights = PeekCluster(packet, 3);
  if (m == nullptr || objects == nullptr || objects->data == nullptr || cameras == nullptr) return 0;
  const std::uint32_t count = m->vertexCount;
  if (m->clipAnd == 0 && lights != nullptr && lights->data != nullptr && lights->used > 0 && objects->used >= count) {
    // Lights are brought into the object's space, so that its normals and
    // positions are used as they are.
    const bool identity = (m->objectToWorld.flags & kMatrixIdentity) != 0;
    Matrix inverse;
    float radiusScale = 1.0f;
    if (!identity) {
      if (InvertMatrix(&inverse, &m->objectToWorld) == nullptr) return PassPacketOn(node, params, 0);
      // The radius shrinks as the object grows: scaled evenly by 2, the inverse's axis is 0.5 long
      // and a radius of 10 becomes 5.
      radiusScale = std::sqrt(DotVec3(inverse.at, inverse.at));
    }
    const std::uint8_t* steps = StepsOf(PeekCluster(packet, 4), count);
    auto* const* list = static_cast<Light* const*>(lights->data);
    for (std::uint32_t l = 0; l < lights->used; ++l) {
      const Light* light = list[l];
      const Matrix* lm = GetLightWorldMatrix(light);
      Vec3 position = lm->pos, at = lm->at;
      if (!identity) {
        position = ApplyPoint(inverse, position);
        at = ApplyVector(inverse, at);
      }
      // The inverse may carry a scale, so at is made a unit vector again for the directional and
      // cone tests.
      const ObjectSpaceLight o{light->header.subType,       light->color.red, light->color.green,
                               light->color.blue,           position,         Normalised(at),
                               light->radius * radiusScale, light->cone};
      ApplyLightToVertices(o, m->ambient, m->diffuse, static_cast<const Imm3DVertex*>(objects->data), objects->stride,
                           cameras, count, steps);
    }
  }
  return PassPacketOn(node, params, 0);
}

std::int32_t PostLightNode(PipelineNode* node, PipelineParams* params) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  const auto* m = DataOf<MeshState>(PeekCluster(packet, 0));
  Cluster* cameraCluster = PeekCluster(packet, 1);
  auto* screens = DataOf<Imm2DVertex>(LockCluster(packet, 2, node));
  if (m == nullptr || cameraCluster == nullptr || cameraCluster->data == nullptr || screens == nullptr) return 0;
  const std::uint32_t count = m->vertexCount;
  if (m->clipAnd == 0 && cameraCluster->used >= count) {
    const auto* cameras = static_cast<const CameraVertex*>(cameraCluster->data);
    const std::uint8_t* steps = StepsOf(PeekCluster(packet, 3), count);
    const bool white = m->colour[0] == 255 && m->colour[1] == 255 && m->colour[2] == 255 && m->colour[3] == 255;
    const bool modulate = (m->flags & kModulateFlag) != 0 && !white;
    constexpr float k = 0.003921569f;
    for (std::uint32_t i = 0; i < count; i += StepAt(steps, i)) {
      const CameraVertex& c = cameras[i];
      float r = Clamp255(c.r), g = Clamp255(c.g), b = Clamp255(c.b), a = Clamp255(c.a);
      if (modulate) {
        // k is about 1/255: a sum of 200 under a material value of 128 gives 100.39, stored as
        // 100.
        r *= m->colour[0] * k, g *= m->colour[1] * k, b *= m->colour[2] * k;
        a = Clamp255(a * m->colour[3] * k);
      }
      screens[i].colour = Round(a) << 24 | Round(r) << 16 | Round(g) << 8 | Round(b);
    }
  }
  return PassPacketOn(node, params, 0);
}
