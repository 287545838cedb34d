// The tournament draw screen: the bracket of a quick or career tournament as
// boxes, the number of rounds chosen first (quick game only), then every
// match presented in turn with its players' names and portraits; a match
// with a human is started through the start request, one between computers
// simulated, and every result recorded until the tournament is over for the
// humans, when the rest is simulated at once and the owner hears event 3.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/quick/preview_pass_page.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

// One match of the bracket: a button whose two name labels stay empty.
class BracketCell : public ui::MenuButton {
 public:
  int build();
  void clearNames();
  ui::OwnedTextLabel& name(int i) { return names_[i & 1]; }

 private:
  ui::OwnedTextLabel names_[2];
};

// A line drawn as an elbow: along, across at the middle, along again.
class BracketConnector : public ui::LineWidget {
 public:
  void setEnds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    setStart(x1, y1);
    setEnd(x2, y2);
  }
  int draw() override;
  std::int32_t x1() const { return x1_; }
  std::int32_t y1() const { return y1_; }
  std::int32_t x2() const { return x2_; }
  std::int32_t y2() const { return y2_; }

 private:
  std::int32_t x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};

class TournamentDrawPage : public ui::MenuPage, public ui::PageResources {
 public:
  enum Phase : std::int32_t { kChoosing = 0, kStarting = 1, kPresenting = 3, kRecording = 4, kRefused = 5 };
  static constexpr std::int32_t kCells = 63;

  explicit TournamentDrawPage(bool career = false) : career_(career) {}

  int build() override;
  int load() override;
  void release() override;

  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  // Places the cells and connectors of a draw of n + 1 rounds.
  void layout(std::int32_t n);
  using ui::MenuPage::layout;

  // Written by the career hub before it shows the page.
  void setCareerRounds(std::int32_t n) { careerN_ = n; }

  bool isCareer() const { return career_; }
  std::int32_t phase() const { return phase_; }
  std::int32_t usedCells() const { return usedCells_; }
  std::int32_t currentCell() const { return currentCell_; }
  float zoom() const { return zoom_; }
  bool finished() const { return finished_ != 0; }
  bool getReady() const { return getReady_ != 0; }
  float matchTime() const { return matchTime_; }
  BracketCell& cell(int i) { return cells_[static_cast<std::size_t>(i)]; }
  BracketConnector& connector(int i) { return connectors_[static_cast<std::size_t>(i)]; }
  PreviewPassPage& bracket() { return bracket_; }
  ui::OptionRow& roundsRow() { return roundsRow_; }
  ui::OwnedTextLabel& hint() { return hint_; }
  ui::SpriteWidget& hintButton() { return hintButton_; }
  ui::MenuPage& matchPanel() { return matchPanel_; }
  ui::MenuButton& nameButton(int i) { return names_[static_cast<std::size_t>(i & 3)]; }
  // By screen position: 75, 125, 470, 520.
  ui::SpriteWidget& portrait(int i) { return portraits_[static_cast<std::size_t>(i & 3)]; }
  ui::TextLabel& title() { return title_; }

 private:
  void sendToOwner(std::int32_t code);
  void hidePanel();
  void present();
  void record();
  void setNames();

  bool career_;
  PreviewPassPage bracket_;
  ui::MenuWidget* bracketSlots_[150] = {};
  std::array<BracketCell, kCells> cells_;
  std::array<BracketConnector, kCells> connectors_;
  ui::ColourRect band_[3];
  ui::TextLabel title_;
  ui::OptionRow roundsRow_;
  ui::MenuImage rowSelected_, rowNormal_;
  ui::OwnedTextLabel hint_;
  ui::SpriteWidget hintButton_;
  ui::MenuImage hintImage_;
  ui::MenuPage matchPanel_;
  ui::SpriteWidget versus_;
  ui::MenuImage versusImage_;
  std::array<ui::MenuButton, 4> names_;
  std::array<ui::SpriteWidget, 4> portraits_;
  std::array<ui::RasterImage, 4> portraitImages_;
  std::array<ui::SpriteWidget, 4> frames_;
  ui::MenuImage frameImage_;
  ui::MenuImage cursorImage_;

  std::int32_t phase_ = kChoosing;
  std::int32_t n_ = 3;
  std::int32_t careerN_ = 3;
  float zoom_ = 1.0f;
  float panX_ = 0.0f, panY_ = 0.0f;
  float originX_ = 30.0f, originY_ = 0.0f;
  std::int32_t usedCells_ = 0;
  std::int32_t currentCell_ = -1;
  float matchTime_ = 0.0f;
  std::uint8_t applied_ = 0, simulated_ = 0, previewRequested_ = 0, proceed_ = 0, getReady_ = 0, finished_ = 0;
};
