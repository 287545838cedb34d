// Step 0 of the quick game: single match or tournament, the number of human
// players and the computer's difficulty, written at once into the quick
// game's options and their copy of the rules; a defaults row puts the
// difficulty back after a question.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/text_label.h"

class QuickGameSettingsPage : public ui::MenuPage {
 public:
  int build();
  int load();
  void release();
  // The rows from the options: players and difficulty.
  void refresh();

  int draw() override;
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;
  bool dispatchInput(ui::MenuInput& input) override;
  int drawTree() override;
  int drawPreviewTree() override;

  // The hub's state, copied in every frame: 0 opening, 1 open, 2 or 8 closing.
  void setHubState(std::int32_t state) { hubState_ = state; }
  std::int32_t hubState() const { return hubState_; }
  float activationTime() const { return activationTime_; }

  ui::ClippedPageList& rows() { return rows_; }
  ui::ValueRow& continueRow() { return continueRow_; }
  ui::CompactOptionRow& matchRow() { return matchRow_; }
  ui::OptionRow& playersRow() { return playersRow_; }
  ui::CompactOptionRow& difficultyRow() { return difficultyRow_; }
  ui::ValueRow& defaultsRow() { return defaultsRow_; }
  ui::DialogBox& defaultsBox() { return defaultsBox_; }

 private:
  ui::TextLabel title_;
  ui::ClippedPageList rows_;
  ui::ValueRow continueRow_;
  ui::CompactOptionRow matchRow_;
  ui::OptionRow playersRow_;
  ui::CompactOptionRow difficultyRow_;
  ui::ValueRow defaultsRow_;
  ui::DialogBox defaultsBox_;
  ui::MenuImage functionBar_, functionBarSelected_, optionBar_, optionBarSelected_;
  std::int32_t hubState_ = 0;
  float activationTime_ = 0.0f;
};
