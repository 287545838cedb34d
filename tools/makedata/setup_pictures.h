// The pictures of the player set-up and the save-slot screens in
// "menu\textures\" (32-bit DDS with alpha), each at the size its widget draws
// it: the slot list's frame pieces and row cell, the name hint's X button, the
// memory-unit chooser's controllers, unit marker and line buttons, the outfit
// arrows, the character grid's cells, frames, cursor and row boxes, and the
// cursors' tags for players 1..4 and the computer (blue and red). The tags are
// lettered with FreeType from DejaVu Sans Bold.
#pragma once

#include <string>
#include <vector>

#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

const std::vector<std::string>& SetupPictureNames();
// Every picture, in the order of the names; false (with a message on stderr)
// when the lettering font cannot be read.
bool SetupPictures(std::vector<ddswriter::Picture>& out);
bool AddSetupPictures(PackFiles& files);

}  // namespace makedata
