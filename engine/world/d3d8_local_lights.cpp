// Local lights reach an object through the sectors both are tied to.
#include "engine/core/frame/frame.h"
#include "engine/world/atomic.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"

// The flag is only ever raised, so a true from the global lights survives. The |= evaluates its
// right side even when the flag is already set; a short-circuit would leave out the remaining
// lights.
void LightSectorLocalLights(WorldSector* sector, bool* any) {
  ForEachLightInSector(
      sector,
      [](Light* light, void* any) {
        if (light->header.flags & kLightLightsSectors) *static_cast<bool*>(any) |= SetLocalD3D8Light(light);
        return light;
      },
      any);
}

namespace {
struct AtomicWalk {
  Atomic* atomic;
  // Needs a value no light carries from an earlier walk, or ConsiderLight skips that light as
  // already seen.
  std::uint16_t stamp;
  bool* any;
};

Light* ConsiderLight(Light* light, void* data) {
  auto* w = static_cast<AtomicWalk*>(data);
  // A light tied to several of the atomic's sectors is looked at once.
  if (light->lastLightStamp == w->stamp || !(light->header.flags & kLightLightsAtomics)) return light;
  light->lastLightStamp = w->stamp;
  const BoundingSphere* s = GetAtomicWorldBoundingSphere(w->atomic);
  const Vec3 d = GetLightWorldMatrix(light)->pos - s->centre;
  const float reach = s->radius + light->radius;
  // Compares squares to avoid a root. With radii 2 and 3 the reach is 5: centres 4 apart give 25 >
  // 16 and the light is set, while spheres that just touch are left out.
  if (reach * reach > DotVec3(d, d)) *w->any |= SetLocalD3D8Light(light);
  return light;
}
}  // namespace

void LightAtomicLocalLights(Atomic* atomic, std::uint16_t stamp, bool* any) {
  AtomicWalk walk{atomic, stamp, any};
  ForEachSectorOfAtomic(
      atomic,
      [](WorldSector* sector, void* data) {
        ForEachLightInSector(sector, ConsiderLight, data);
        return sector;
      },
      &walk);
}
