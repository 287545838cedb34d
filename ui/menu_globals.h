// What every menu binding reads and the boot sets: the shared text renderer,
// text table and data path, and the four menu cues played through the
// registered audio facade (silent while none is registered).
#pragma once

#include <cstdint>

#include "ui/data_path.h"

class AudioFacade;

namespace ui {

class TextRenderer;
class TextTable;

extern TextRenderer* sharedTextRenderer;
extern TextTable* sharedTextTable;
extern DataPath* sharedDataPath;

// The hub open in the main menu: -1 none, 0 arcade, 1 quick game, 2 career,
// 3 options; set by the front end, read by the in-game result titles too.
extern std::int32_t gameMode;

inline constexpr std::uint32_t kSoundMove = 182;
inline constexpr std::uint32_t kSoundAccept = 183;
inline constexpr std::uint32_t kSoundBack = 184;
inline constexpr std::uint32_t kSoundError = 185;

// Not owned; null silences the cues.
void SetMenuAudio(AudioFacade* facade);
AudioFacade* MenuAudio();
// Told of every cue before it plays, whether or not a facade is registered.
using CueObserver = void (*)(std::uint32_t effect);
void SetCueObserver(CueObserver observer);

void PlayMoveSound();
void PlayAcceptSound();
void PlayBackSound();
void PlayErrorSound();

}  // namespace ui
