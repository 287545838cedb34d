// The options hub's drawn pictures in "menu\textures\" (32-bit DDS with
// alpha), each at the size its widget shows: the tabs' backs "xbut" (normal)
// and "xbuta" (current), light so that the hub tints them, and their rim
// "xbuto"; the rows' bars "obart01" and "obart01a" (a setting, normal and
// selected) and "obarf01" and "obarf01a" (done and defaults); the rows' 64 x 64
// icons "oicon01".."oicon06", "oicon08" and "oicon10".."oicon14"; and the
// volume bar's filled and empty steps "xvolon" and "xvoloff".
#pragma once

#include <vector>

#include "tools/makedata/pack_contents.h"

namespace makedata {

// The icon numbers drawn, "oicon%02d".
inline constexpr int kOptionIcons[] = {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14};

void AddOptionsPictures(PackFiles& files);

}  // namespace makedata
