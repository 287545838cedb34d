// The broadcast view of the play modes.
#include "game/sim/play_mode.h"

void PlayMode::startBroadcast(bool /*facing*/) {}

void PlayMode::updateTv(float /*dt*/, int /*force*/) {}
