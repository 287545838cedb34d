// The menu's frame and button pictures in "menu\textures\": the list arrows
// "xbarowu" and "xbarowd" (26 x 11), the rounded box in three pieces "xoutlt",
// "xoutlm", "xoutlb" (237 x 24, 32, 24; white, so that the box tints them),
// the same pieces as an outline with a transparent inside ("xoutlct",
// "xoutlcm", "xoutlcb"), and the round answer buttons "xcbuta" and "xcbutb"
// (32 x 32, lettered A and B). 32-bit DDS files with alpha.
#pragma once

#include <string>
#include <vector>

#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

// The texture names, in the order written.
const std::vector<std::string>& MenuFrameNames();
// The picture of one of them; an empty picture for any other name.
ddswriter::Picture MenuFramePicture(const std::string& name);
void AddMenuFramePictures(PackFiles& files);

}  // namespace makedata
