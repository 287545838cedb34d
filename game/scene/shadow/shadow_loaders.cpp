/*
 * Hands the stadium's set light sources to the shadow objects and registers a caster per model and
 * source. For props, the sources must be copied first, as the remembered count drives the caster
 * loop.
 */
#include "game/scene/shadow/shadow_loaders.h"

#include "game/scene/shadow/projected_shadows.h"
#include "game/scene/stadium/stadium.h"

int CopyStadiumShadowSources(PropShadows& shadows, const Stadium& stadium) {
  const ObjectShadowProjector& projector = stadium.objectShadows();
  int n = 0;
  for (int s = 0; s < shadow::kMaxSources; ++s) {
    if (!projector.isSourceSet(s)) continue;
    // Gaps close up: sources 1 and 3 land in slots 0 and 1.
    shadows.setSource(n++, projector.sourceMatrix(s), projector.intensity(s));
  }
  shadows.setCopiedSourceCount(n);
  return n;
}

int AddPropShadowCaster(PropShadows& shadows, const AtomicGroupHandle* model) {
  int added = 0;
  for (int s = 0; s < shadows.copiedSourceCount(); ++s) {
    if (shadows.addCaster(model, s) != 0) return -1;
    ++added;
  }
  return added;
}

int RegisterPlayerShadows(ProjectedShadows& shadows, const Stadium& stadium, PlayerModel* const* models, int count) {
  const ObjectShadowProjector& projector = stadium.objectShadows();
  int active = 0;
  for (int s = 0; s < shadow::kMaxSources; ++s) {
    if (!projector.isSourceSet(s)) continue;
    // Here the index is kept, so addCaster below can use s directly.
    shadows.setSource(s, projector.sourceMatrix(s), projector.intensity(s));
    ++active;
  }
  int added = 0;
  for (int p = 0; p < count; ++p) {
    if (models == nullptr || models[p] == nullptr) continue;
    for (int s = 0; s < shadow::kMaxSources; ++s) {
      if (!projector.isSourceSet(s)) continue;
      if (shadows.addCaster(models[p], p, s) != 0) return -1;
      ++added;
    }
  }
  shadows.setAlternateFrames(active > 1);
  // Any value AND 0 is 0, which equals the match, so every caster passes.
  shadows.setFilter(0, 0);
  return added;
}
