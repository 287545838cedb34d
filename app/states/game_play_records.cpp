/*
 * Forwards the in-game pages' queries to the game's records, which are held by reference: each
 * call reads their current state, and they must outlive this object.
 */
#include "app/states/game_play_records.h"

#include "career/career_profile.h"
#include "career/item_catalogue.h"
#include "career/tournament_draw.h"
#include "game/scene/camera/player_preview.h"
#include "game/sim/arcade_setup.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"
#include "ui/menu_globals.h"

namespace {
constexpr int kCareerMode = 2;
}

int GamePlayRecords::arcadeDifficulty() const { return arcade_.getDifficulty(); }
int GamePlayRecords::arcadeStage() const { return arcade_.getStage(); }
bool GamePlayRecords::quickGameTournament() const { return session_.isTournament(); }
int GamePlayRecords::drawRound() const { return draw_.currentRound(); }
int GamePlayRecords::drawRoundCount() const { return draw_.roundCount(); }

// The mode is checked on each call, so a caller must test for null each time and not keep the
// pointer across a mode change.
const PlayerAttributes* GamePlayRecords::careerAttributes() const {
  return ui::gameMode == kCareerMode ? &career_.playerAttributes() : nullptr;
}

void GamePlayRecords::addTrainingGain(PlayerAttributes& attributes, int mode, int level) const {
  catalogue::applyTrainingGain(attributes, mode, level);
}

Raster* GamePlayRecords::portrait(int index) const { return preview_.portraitRaster(index); }
