// The pictures of the loading screen and the menu backdrop: "loading" (the
// word the progress dots follow, drawn at the screen's foot) in
// "effects\textures\", and the backdrop model "effects\back.dff", a globe of
// blue and green gores turning slowly through its morph targets, textured
// "backdrop".
#pragma once

#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

inline constexpr int kLoadingWidth = 168, kLoadingHeight = 16;
inline constexpr int kBackdropTargets = 24;

// Needs a started engine for the BMP writer; false with a message on stderr.
bool AddScreenPictures(PackFiles& files);

// The backdrop with `targets` morph targets (0 writes a geometry of none).
chunkwriter::AtomicGroupRecord BackdropModel(int targets);
void AddMenuBackdrop(PackFiles& files);

}  // namespace makedata
