// What the in-game pages read of the records above them (the arcade ladder,
// the quick game's options, the tournament draw, the career, the training
// gain table and the player preview): one read-only view, handed to the
// in-game menu, that the play states fill from the real records and tests
// fill by hand.
#pragma once

struct PlayerAttributes;
struct Raster;
struct TrainingSetup;

namespace ui {

class PlayRecords {
 public:
  virtual ~PlayRecords() = default;

  // The arcade ladder: difficulty 0..3 and stage 0..5; -1 before it starts.
  virtual int arcadeDifficulty() const = 0;
  virtual int arcadeStage() const = 0;
  // The quick game plays a tournament rather than a single match.
  virtual bool quickGameTournament() const = 0;
  // The tournament draw: the round being played (0 first) and the rounds in all.
  virtual int drawRound() const = 0;
  virtual int drawRoundCount() const = 0;
  // Null without a career player.
  virtual const PlayerAttributes* careerAttributes() const = 0;
  // The training being played; null outside a training.
  virtual const TrainingSetup* trainingSetup() const = 0;
  // Adds the training gain cell of (mode 0..7, level 0..3) to the attributes,
  // 0.7 x factor for each skill the cell lists.
  virtual void addTrainingGain(PlayerAttributes& attributes, int mode, int level) const = 0;
  // The player preview's portrait raster 0..3; null when there is none.
  virtual Raster* portrait(int index) const = 0;
};

}  // namespace ui
