// The two boards of the in-game menu over the court: the match page, shown
// as the introduction (names, portraits, competition and round, match type,
// stadium, surface) and again as the result with the score by sets; and the
// training page, first the briefing of the training and its level, then the
// result with the points, the outcome, the gain of four skill groups and
// four bars of the career player's level in them.
#pragma once

#include <cstdint>

#include "game/hud/play_records.h"
#include "game/hud/score_box.h"
#include "game/sim/match_setup.h"
#include "game/sim/wide_name.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace ui {

// Set by the in-game menu at every match start: the match is an attract demo.
extern std::uint8_t hudAttractDemo;

class MatchResultPage : public MenuPage, public PageResources {
 public:
  static constexpr std::int32_t kPlayers = 4;

  int build() override;
  int load() override;
  void release() override;
  int draw() override;

  // Indices outside 0..3 are ignored.
  void setName(std::int32_t item, const WideName* name);
  void setPortrait(std::int32_t index, Raster* raster);
  void setSingles(bool singles);
  // From the demo flag, the game mode and the records; the setup's match kind
  // for a career match.
  void setHeadings(const MatchSetup& setup);
  // Match type, stadium and surface; the entrants and the kind for the team
  // captions.
  void setMatch(const MatchSetup& setup);

  // Written by the owner.
  bool resultMode = false;
  const PlayRecords* records = nullptr;

  HudPanel& playerRecord() { return record_; }
  FontTextItem& playerItem(std::int32_t i) { return items_[i & 3]; }
  SpriteWidget& portrait(std::int32_t i) { return portraits_[i & 3]; }
  TextLabel& leftHeading() { return leftHeading_; }
  TextLabel& rightHeading() { return rightHeading_; }
  OwnedTextLabel& teamLabel(std::int32_t side) { return teamLabels_[side & 1]; }
  OwnedTextLabel& scoreLabel() { return scoreLabel_; }
  OwnedTextLabel& resultLabel() { return resultLabel_; }
  OwnedTextLabel& typeLabel() { return typeLabel_; }
  OwnedTextLabel& stadiumLabel() { return stadiumLabel_; }
  OwnedTextLabel& surfaceLabel() { return surfaceLabel_; }

 private:
  MenuImage topImage_;
  SpriteWidget topBar_;
  NinePartFrame bodyFrame_;
  SpriteWidget body_;
  FontTextItem items_[kPlayers];
  RasterImage portraitImages_[kPlayers];
  SpriteWidget portraits_[kPlayers];
  TextLabel leftHeading_;
  TextLabel rightHeading_;
  bool demoHeading_ = false;  // the left heading shows the demo's
  ListContainer teamRows_[2];
  OwnedTextLabel teamLabels_[2];
  ListContainer scoreRow_, resultRow_, typeRow_, stadiumRow_, surfaceRow_;
  OwnedTextLabel scoreLabel_, resultLabel_, typeLabel_, stadiumLabel_, surfaceLabel_;
  HudPanel record_;
  // Kept from setMatch: the draw's entrants of slots 0 and 2, and the kind.
  std::int32_t entrant_[2] = {0, 0};
  std::int32_t matchKind_ = 0;
};

class TrainingResultPage : public MenuPage, public PageResources {
 public:
  static constexpr std::int32_t kLines = 6;
  static constexpr std::int32_t kGroups = 4;

  TrainingResultPage() { setOverflow(overflow_, kOverflow); }

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  // The page, then the four bars while a completed result shows.
  int drawTree() override;

  // The briefing lines of the training's mode and level.
  void setBriefing();
  void setResult(bool success, std::int32_t points, std::int32_t needed);

  // Written by the owner.
  bool resultMode = false;
  const PlayRecords* records = nullptr;

  std::int32_t gain(std::int32_t group) const { return gains_[group & 3]; }
  // Filled units 0..100 of a group's bar from the career player's skills;
  // 0 without a career player.
  std::int32_t barLevel(std::int32_t group) const;
  TextLabel& line(std::int32_t i) { return lines_[i % kLines]; }
  TextLabel& typeLabel() { return typeLabel_; }
  TextLabel& levelLabel() { return levelLabel_; }
  OwnedTextLabel& pointsValue() { return pointsValue_; }
  OwnedTextLabel& neededValue() { return neededValue_; }
  OwnedTextLabel& outcome() { return outcome_; }
  OwnedTextLabel& gainLabel(std::int32_t group) { return gainLabels_[group & 3]; }
  TextLabel& groupLabel(std::int32_t group) { return groupLabels_[group & 3]; }
  ColourRect& bar() { return bar_; }

 private:
  static constexpr std::int32_t kOverflow = 5;

  int mode() const;
  int level() const;
  void fitGroupLabels();

  SevenPartFrame frame_;
  SpriteWidget frameSprite_;
  TextLabel lines_[kLines];
  TextLabel typeLabel_;
  TextLabel levelLabel_;
  bool success_ = false;
  OwnedTextLabel pointsCaption_, pointsValue_;
  OwnedTextLabel neededCaption_, neededValue_;
  OwnedTextLabel resultCaption_, outcome_;
  OwnedTextLabel gainLabels_[kGroups];
  ColourRect bar_;
  TextLabel groupLabels_[kGroups];
  std::int32_t gains_[kGroups] = {};
  std::int32_t points_ = 0;
  std::int32_t needed_ = 0;
  MenuWidget* overflow_[kOverflow] = {};
};

}  // namespace ui
