/*
 * Keeps the pointers and mode the menus share, and sends the four cues through one function.
 * Receivers are optional: a cue skips whichever is null, so cues may be played before anything is
 * registered.
 */
#include "ui/menu_globals.h"

#include "sound/audio_facade.h"

namespace ui {

TextRenderer* sharedTextRenderer = nullptr;
TextTable* sharedTextTable = nullptr;
DataPath* sharedDataPath = nullptr;
std::int32_t gameMode = 0;

namespace {

AudioFacade* audio = nullptr;
CueObserver observer = nullptr;

// The observer also hears cues while audio is silent.
void Cue(std::uint32_t effect) {
  if (observer != nullptr) observer(effect);
  if (audio != nullptr) audio->playSound(effect);
}

}  // namespace

void SetMenuAudio(AudioFacade* facade) { audio = facade; }
AudioFacade* MenuAudio() { return audio; }
void SetCueObserver(CueObserver o) { observer = o; }

void PlayMoveSound() { Cue(kSoundMove); }
void PlayAcceptSound() { Cue(kSoundAccept); }
void PlayBackSound() { Cue(kSoundBack); }
void PlayErrorSound() { Cue(kSoundError); }

}  // namespace ui
