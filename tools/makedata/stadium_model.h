// A scoreboard model for the effects pipeline's tests: a board behind a
// baseline whose face mirrors the sky (an environment-mapped material on an
// atomic flagged for the effects pipeline). Authored z up like the venues'
// models (the stadium turns them upright when it loads them); prelit, as it
// is drawn unlit.
#pragma once

#include "tools/chunkwriter/model_writer.h"

namespace makedata {

inline constexpr const char* kScoreboardTexture = "board01";
// "e": the board's reflection follows a frame of its own.
inline constexpr const char* kScoreboardEnvTexture = "enveboard";

chunkwriter::AtomicGroupRecord StadiumModel();

}  // namespace makedata
