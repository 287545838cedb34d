// The music player.
#include "sound/sondrel.h"

const std::array<const char*, kMusicTrackCount> kMusicTrackTable = {
    "Jin_Game_Loose.wma", "Jin_Game_Win.wma", "Jin_Intro.wma",     "Jin_Prac_Loose.wma",
    "Jin_Prac_Win.wma",   "Mus_Challenge.wma", "Mus_Champ.wma",    "Mus_IG1.wma",
    "Mus_IG2.wma",        "Mus_IG3.wma",       "Mus_IG4.wma",      "Mus_IG5.wma",
    "Mus_IG6.wma",        "Mus_Main.wma",      "Mus_P1.wma",       "Mus_P2.wma"};

// Until the music layer is in, the player has no graph: every call succeeds
// and nothing plays.
SondrelResult Sondrel::initMusic(int) { return SN_OK; }
SondrelResult Sondrel::shutdownMusic() { return SN_OK; }
SondrelResult Sondrel::playMusic(int, bool) { return store(SN_OK); }
SondrelResult Sondrel::setMusicVolume(float) { return SN_OK; }
SondrelResult Sondrel::fadeOutMusic(int) { return SN_OK; }
SondrelResult Sondrel::crossFadeMusic(int, int, bool) { return SN_OK; }
SondrelResult Sondrel::pauseMusic() { return SN_OK; }
SondrelResult Sondrel::resumeMusic() { return SN_OK; }
SondrelResult Sondrel::stopMusic() { return SN_OK; }
std::int32_t Sondrel::musicDuration() const { return 10; }
bool Sondrel::isMusicPlaying() const { return false; }
SondrelResult Sondrel::restartMusic() { return SN_OK; }
SondrelResult Sondrel::updateMusic() { return SN_OK; }
SondrelResult Sondrel::dropNewTrack(SondrelResult code) { return code; }
