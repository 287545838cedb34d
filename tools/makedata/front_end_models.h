// The front end's own models of the menu folder: the globe behind every
// screen ("globe", an earth, and "glober", a cage of rings around it), the
// title's backing plate "logobox" and its mask "logover" (24 morph targets
// that sweep it open from the left), 24 small stadiums "stad01".."stad24" in
// each venue's surface and colours, four cups "trophy01".."trophy04", and the
// career end screen's "trophy07" (a lost career) and "trophy08" (a won one).
// The stadiums and cups are authored lying down (height along +z, front to
// -y) like the menu's other symbols; globe and title stand as they are drawn.
// All are coloured per vertex and need no texture.
#pragma once

#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

inline constexpr int kFrontEndStadiumModels = 24;
inline constexpr int kFrontEndTrophies = 4;
inline constexpr int kLogoMaskTargets = 24;

chunkwriter::AtomicGroupRecord GlobeModel();
chunkwriter::AtomicGroupRecord GlobeRingsModel();
chunkwriter::AtomicGroupRecord LogoBoxModel();
chunkwriter::AtomicGroupRecord LogoMaskModel();
// Stadium 0..23 of the stadium table.
chunkwriter::AtomicGroupRecord StadiumCardModel(int stadium);
// Cup 0..3.
chunkwriter::AtomicGroupRecord TrophyCardModel(int cup);
chunkwriter::AtomicGroupRecord CareerTrophyModel(bool won);

void AddFrontEndModels(PackFiles& files);

}  // namespace makedata
