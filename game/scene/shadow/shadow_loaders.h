// What the match and training loaders do with the shadows once the stadium
// and the players are loaded: the stadium's sources to the player and prop
// shadows, the players and props as their casters.
#pragma once

class AtomicGroupHandle;
class PlayerModel;
class ProjectedShadows;
class PropShadows;
class Stadium;

// The stadium's active sources to the prop shadows in order (slots 0..n-1),
// remembering n; n.
int CopyStadiumShadowSources(PropShadows& shadows, const Stadium& stadium);
// The model once per remembered source; the number of casters added, -1
// when one was refused.
int AddPropShadowCaster(PropShadows& shadows, const AtomicGroupHandle* model);

// The stadium's active sources at their own slot index, each model once per
// active source with its player index (its place in models) as value,
// alternate frames when more than one source is active, every caster drawn.
// Null models are skipped. The number of casters added, -1 when one was
// refused (the casters added stay).
int RegisterPlayerShadows(ProjectedShadows& shadows, const Stadium& stadium, PlayerModel* const* models, int count);
