// The pictures and models of the quick game and the arcade in "menu\" and
// "menu\textures\": the settings rows' icons ("eicon01".."eicon04",
// "eicon10") and bars ("ebarf01", "ebart01" and their selected "a" forms),
// one 233 x 116 picture per match venue ("ec1".."ec24": its display name over
// its default court's colour), the draw screen's cursor, portrait frame,
// versus plate and rounds icon ("ecur", "etcel", "etvs", "eticon"), the
// arcade's numbered discs ("acircle1".."acircle5"), and the models
// "suricon1".."suricon4" (a tile of clay, grass, synthetic and carpet) and
// "ballmenu" (a ball). Lettering is DejaVu Sans Bold through FreeType.
#pragma once

#include <string>
#include <vector>

#include "tools/makedata/pack_contents.h"

namespace makedata {

// Every pack name written, "menu\textures\ec1.dds" and so on.
const std::vector<std::string>& QuickGameFileNames();
// False (with a message on stderr) when the font cannot be read.
bool AddQuickGamePictures(PackFiles& files);

}  // namespace makedata
