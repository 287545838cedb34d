// The venue's static shadow casters, added to the object shadow projector
// when the stadium loads: the props (all but the lines) first, then the
// court dressing.
#pragma once

class CourtObjects;
class ObjectShadowProjector;
struct AtomicGroup;

// Empty holders (null groups) are skipped; -1 when the projector is full.
int AddShadowCaster(ObjectShadowProjector& projector, AtomicGroup* group);
// The five chairs, the umpire chair, net model a, the first pose of each of
// the six standing line judges, the four seated judges, the net judge, the
// umpire and the two ball kids; the number added.
int AddCourtShadowCasters(ObjectShadowProjector& projector, CourtObjects& dressing);
