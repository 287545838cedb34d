// The heads-up display's pictures in "menu\textures\" (32-bit DDS with alpha),
// each at the size its element draws it: the score box's row pieces (row 1
// reddish, row 0 bluish), set strip and serve ball; the game counters' bar,
// digits and captions; the training clock's bar and clock; the serve bar, its
// fill and maximum mark and the speed board; and the lettered announcements
// (AD, DEUCE, TIE BREAK, P1..P4, TEAM 1..4, COM, WIN, COURT, CHANGE, the
// digits and the dash); the boards of the pause and game-over menus and of the
// result and training pages. Lettering is rendered with FreeType from DejaVu Sans
// Bold: light letters with a dark outline, so that they read over grass, clay
// and crowd alike.
#pragma once

#include <string>
#include <vector>

#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

// The texture names, in the order written.
const std::vector<std::string>& HudPictureNames();
// Every picture, in that order; false (with a message on stderr) when the font
// cannot be read.
bool HudPictures(std::vector<ddswriter::Picture>& out);
bool AddHudPictures(PackFiles& files);

}  // namespace makedata
