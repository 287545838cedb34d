/*
 * Wires the game's aggregate together and forwards volume changes to the audio facade, dropping
 * them while none is bound. The constructor body runs when all members, both end marks included,
 * already exist, so memberLog must be set beforehand to hear them being made.
 */
#include "app/game_context.h"

#include "sound/audio_facade.h"

void AudioVolumes::setMusicVolume(float fraction) {
  if (audio_) audio_->setMusicVolume(fraction);
}

void AudioVolumes::setEffectsVolume(float fraction) {
  if (audio_) audio_->setEffectsVolume(fraction);
}

std::function<void(const std::string&)> GameContext::memberLog;

// Only the pointer is kept, and the destructor reads it again, so the text must outlive the mark.
GameContext::EndMark::EndMark(const char* name_) : name(name_) {
  if (memberLog) memberLog(std::string(name) + " made");
}

GameContext::EndMark::~EndMark() {
  if (memberLog) memberLog(std::string(name) + " gone");
}

GameContext::GameContext(AppCallbacks* callbacks_, SystemSetup* setup_, InputManager* input, StorageDevice* storage_,
                         AudioFacade* audio_, ViewCamera* camera_, Configuration* configuration_) {
  callbacks = callbacks_;
  setup = setup_;
  inputManager = input;
  storage = storage_;
  audio = audio_;
  camera = camera_;
  configuration = configuration_;
  stadium.setBlobShadows(&blobShadows);
  for (int n = 0; n < kTrainingModes; ++n) trainingModes[std::size_t(n)] = MakeTrainingMode(n);
  // The adapters point at models in the same object; this holds because the aggregate cannot be
  // copied.
  for (int i = 0; i < kPlayerSlots; ++i) {
    lowDetailAdapters[std::size_t(i)].bind(&lowDetailModels[std::size_t(i)]);
    highDetailAdapters[std::size_t(i)].bind(&highDetailModels[std::size_t(i)]);
  }
}
