// The full-screen pictures of the boot and the front end, 640 x 480, drawn in
// code: the legal page (text lines set in the fonts the game's own fonts are
// rendered from) and three logos, each a word and a shape in its own colours.
#pragma once

#include "tools/makedata/pack_contents.h"

namespace makedata {

// "legal", "vrmlogo", "knlogo" and "zevalogo" in "effects\textures\" (BMP);
// needs a started engine for the BMP writer. False with a message on stderr.
bool AddBootPictures(PackFiles& files);

}  // namespace makedata
