/*
 * Gathers the groups of the court's furniture and figures and hands them one by one to the object
 * shadow projector.
 */
#include "game/scene/shadow/stadium_casters.h"

#include "game/scene/shadow/stadium_shadow_projectors.h"
#include "game/scene/stadium/court_objects.h"

int AddShadowCaster(ObjectShadowProjector& projector, AtomicGroup* group) {
  if (group == nullptr) return 0;
  return projector.addCaster(group);
}

int AddCourtShadowCasters(ObjectShadowProjector& projector, CourtObjects& dressing) {
  // One slot per holder gathered below, 5 + 1 + 1 + 6 + 4 + 1 + 1 + 2 = 21; raising a CourtObjects
  // count needs a larger array.
  AtomicGroup* groups[21] = {};
  int n = 0;
  for (int i = 0; i < CourtObjects::kChairs; ++i) groups[n++] = dressing.chair(i).model.group();
  groups[n++] = dressing.umpireChair().model.group();
  groups[n++] = dressing.net().modelA();
  for (int j = 0; j < CourtObjects::kLineJudges; ++j) groups[n++] = dressing.linePose(j, 0).group();
  for (int i = 0; i < CourtObjects::kSeatedJudges; ++i) groups[n++] = dressing.seated(i).group();
  groups[n++] = dressing.netJudge().group();
  groups[n++] = dressing.umpire().group();
  for (int i = 0; i < CourtObjects::kBallKids; ++i) groups[n++] = dressing.ballKid(i).group();
  int added = 0;
  // AddShadowCaster returns 0 for null too, so null is tested first to keep empty holders
  // uncounted.
  for (AtomicGroup* group : groups)
    if (group != nullptr && AddShadowCaster(projector, group) == 0) ++added;
  return added;
}
