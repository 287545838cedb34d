// The in-game pages' view of the game's own records: the arcade ladder, the
// quick game's options, the tournament draw, the career and the training
// being played, and the portraits the match state renders. The load states
// hand it to the in-game menu before each match or training.
#pragma once

#include "game/hud/play_records.h"

class ArcadeSetup;
class CareerProfile;
class PlayerPreview;
class SessionOptions;
class TournamentDraw;

class GamePlayRecords final : public ui::PlayRecords {
 public:
  GamePlayRecords(const ArcadeSetup& arcade, const SessionOptions& session, const TournamentDraw& draw,
                  const CareerProfile& career, const TrainingSetup& training, const PlayerPreview& preview)
      : arcade_(arcade), session_(session), draw_(draw), career_(career), training_(training), preview_(preview) {}

  // A training is being played (the training load), or a match (the match load).
  void setTraining(bool training) { inTraining_ = training; }

  int arcadeDifficulty() const override;
  int arcadeStage() const override;
  bool quickGameTournament() const override;
  int drawRound() const override;
  int drawRoundCount() const override;
  // The career player while the game is in its career; null otherwise.
  const PlayerAttributes* careerAttributes() const override;
  const TrainingSetup* trainingSetup() const override { return inTraining_ ? &training_ : nullptr; }
  // The catalogue's gain cell, as a passed career training applies it (no clamp).
  void addTrainingGain(PlayerAttributes& attributes, int mode, int level) const override;
  Raster* portrait(int index) const override;

 private:
  const ArcadeSetup& arcade_;
  const SessionOptions& session_;
  const TournamentDraw& draw_;
  const CareerProfile& career_;
  const TrainingSetup& training_;
  const PlayerPreview& preview_;
  bool inTraining_ = false;
};
