// The arcade's pages: the capsule cards of its lists, the difficulty page
// (four cards and a turning trophy; the focused card is the difficulty) and
// the ladder page (five stage cards, the trophy of the difficulty, and a
// countdown that starts each stage's match by itself).
#pragma once

#include <array>
#include <cstdint>

#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

// An icon card on a capsule that lights up in the card's accent colour while
// focused, with a small round icon under its model.
class ArcadeCard : public ui::IconCard {
 public:
  int build(std::int32_t captionId, const ui::IntRect& modelView);
  // No model for a null name; 0 or the first failure.
  int load(const char* modelName, const char* iconName);
  void release() override;
  int draw() override;

  void setAccent(std::uint32_t colour) { accent_ = colour; }
  std::uint32_t accent() const { return accent_; }
  bool white() const { return white_; }
  ui::CapsuleImage& outer() { return outer_; }
  ui::CapsuleImage& face() { return inner1_; }
  ui::CapsuleImage& ring() { return inner2_; }

 protected:
  bool white_ = false;

 private:
  ui::SpriteWidget iconSprite_;
  ui::SpriteWidget ringSprite_;
  ui::CapsuleImage outer_, inner1_, inner2_;
  ui::MenuImage icon_;
  float large_ = 22.5f;
  float small_ = 20.0f;
  std::uint32_t accent_ = 0xFFFFFF;
};

// The same card for a stage of the ladder: a white face when focused.
class ArcadeStageCard : public ArcadeCard {
 public:
  ArcadeStageCard() { white_ = true; }
};

class ArcadeLevelPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr std::int32_t kCards = 4;

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  void activate() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;
  bool dispatchInput(ui::MenuInput& input) override;
  int drawTree() override;
  int drawPreviewTree() override;

  void setHubState(std::int32_t state) { hubState_ = state; }
  ui::ScrollList& list() { return list_; }
  ArcadeCard& card(int k) { return cards_[static_cast<std::size_t>(k)]; }
  ui::ModelView& trophy() { return trophy_; }
  float activationTime() const { return activationTime_; }

 private:
  ui::TextLabel title_;
  ui::ScrollList list_;
  std::array<ArcadeCard, kCards> cards_;
  ui::ModelView trophy_;
  std::int32_t hubState_ = 0;
  float activationTime_ = 0.0f;
};

class ArcadeLadderPage : public ui::MenuPage {
 public:
  static constexpr std::int32_t kStages = 5;
  static constexpr std::int32_t kPosted = 100;
  static constexpr std::int32_t kEventOver = 6;

  int build();
  int load();
  void release();
  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  std::int32_t state() const { return state_; }
  float timer() const { return timer_; }
  bool dialogOpen() const { return dialogOpen_ != 0; }
  ArcadeStageCard& card(int k) { return cards_[static_cast<std::size_t>(k)]; }
  ui::DialogBox& confirmation() { return confirmation_; }
  ui::TextLabel& title() { return title_; }
  ui::ModelView& trophy() { return trophy_; }

 private:
  void over();
  void refuse();

  ui::TextLabel title_;
  std::array<ArcadeStageCard, kStages> cards_;
  ui::ModelView trophy_;
  ui::DialogBox confirmation_;
  std::int32_t state_ = 0;
  std::uint8_t dialogOpen_ = 0;
  std::uint8_t refused_ = 0;
  float timer_ = 0.0f;
};
