// The sample venue's stadium model "stadium\stad01.dff": a scoreboard behind
// the far baseline whose face mirrors the sky (an environment-mapped material
// on an atomic flagged for the effects pipeline). Authored z up, as the
// stadium turns its model upright when it loads it; prelit, as it is drawn
// unlit.
#pragma once

#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

inline constexpr const char* kStadiumModelPath = "stadium\\stad01.dff";
inline constexpr const char* kScoreboardTexture = "board01";
// "e": the board's reflection follows a frame of its own.
inline constexpr const char* kScoreboardEnvTexture = "enveboard";

chunkwriter::AtomicGroupRecord StadiumModel();
void AddStadiumModel(PackFiles& files);

}  // namespace makedata
