#include "app/game_context.h"

#include "sound/audio_facade.h"

void AudioVolumes::setMusicVolume(float fraction) {
  if (audio_) audio_->setMusicVolume(fraction);
}

void AudioVolumes::setEffectsVolume(float fraction) {
  if (audio_) audio_->setEffectsVolume(fraction);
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
}
