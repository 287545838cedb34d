// The career's eight trainings as cards in two columns: moved between with
// the four directions, paid with confirm, started through the start request
// after a short pause, and their result applied when the menus are back.
#pragma once

#include <cstdint>

#include "frontend/career/status_bar.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/text_label.h"

namespace career {

class TrainingCard : public ui::ToggleItem {
 public:
  int setup(ui::MenuImage* selected, ui::MenuImage* normal, std::int32_t textId, std::int32_t trainingIndex);
  // "menu\<name>" when no icon is held yet; 0, or the failure.
  int loadIcon(const char* name);
  void releaseIcon() { icon_.release(); }
  void select() override;
  void deselect() override;
  int draw() override;

  ui::OwnedTextLabel& costLabel() { return cost_; }
  ui::OwnedTextLabel& levelLabel() { return level_; }
  ui::OwnedTextLabel& durationLabel() { return duration_; }
  ui::ModelView& iconView() { return iconView_; }
  ui::ModelSlot& icon() { return icon_; }

 private:
  ui::ModelSlot icon_;
  ui::ModelView iconView_;
  ui::TextLabel name_;
  ui::OwnedTextLabel cost_, level_, duration_;
  std::int32_t index_ = 0;
  float selectTime_ = 0.0f, deselectTime_ = 0.0f;
  float startScale_ = 1.0f;
};

class TrainingPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr int kCards = 8;
  enum Phase : std::int32_t { kIdle = 0, kReturned = 1, kConfirmed = 20, kStarted = 21 };
  static constexpr float kLaunchWait = 0.3f;

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  bool handleInput(ui::MenuInput& input) override;

  int phase() const { return phase_; }
  int cursor() const { return cursor_; }
  TrainingCard& card(int i) { return cards_[i & 7]; }
  CareerStatusBar& statusBar() { return statusBar_; }

 private:
  TrainingCard cards_[kCards];
  ui::MenuImage selectedImage_, normalImage_;
  float launchTime_ = 0.0f;
  std::int32_t phase_ = kIdle;
  ui::TextLabel title_;
  CareerStatusBar statusBar_;
  float positions_[kCards][2] = {};
  std::int32_t cursor_ = 0;
};

}  // namespace career
