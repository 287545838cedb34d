// One page used twice by the career: the world ranking of the player's own
// sex, and the doubles partners on offer headed by the hired partner. Both
// show the focused player on a live preview; choosing a row opens the offer
// dialog, and in the partner tab a buy is confirmed by a question before the
// partner is hired.
#pragma once

#include <cstdint>

#include "frontend/career/page_kit.h"
#include "frontend/career/partner_boxes.h"
#include "frontend/career/partner_dialog.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace career {

// A framed list that also shows the player's own rank and account below its
// rows; the frames and lines take no part in scrolling or focus.
class RankingListView : public ui::ClippedPageList {
 public:
  static constexpr int kRows = 100;

  RankingListView() { setOverflow(overflow_, kRows); }

  int setup(std::int32_t mode);
  int loadFrames();
  void releaseFrames();
  int draw() override;
  int drawTree() override;

  ui::OwnedTextLabel& ownRank() { return ownRank_; }
  ui::OwnedTextLabel& money() { return money_; }

 private:
  ui::MenuWidget* overflow_[kRows] = {};
  ui::SevenPartFrame outline_, inner_;
  ui::SpriteWidget outlineSprite_, innerSprite_;
  ui::ListContainer titleRow_;
  ui::OwnedTextLabel title_, ownRank_, account_, money_;
  std::int32_t mode_ = 1;
  bool decorate_ = false;
};

class PartnerPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr int kRows = RankingListView::kRows;

  PartnerPage() = default;
  // The partner tab.
  explicit PartnerPage(bool partnerMode) { mode_ = partnerMode ? 0 : 1; }

  // In place of the page's own preview (a widget and its looks, not owned);
  // set before build.
  void setPreview(ui::MenuWidget* widget, LooksPreview* looks) {
    previewWidget_ = widget;
    preview_ = looks;
  }

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;
  void focusOwnRank();

  bool isPartnerMode() const { return mode_ == 0; }
  RankingListView& list() { return list_; }
  ui::TextListEntry& row(int i) { return rows_[i < 0 ? 0 : i >= kRows ? kRows - 1 : i]; }
  PartnerOfferDialog& dialog() { return dialog_; }
  ui::DialogBox& hireQuestion() { return hire_; }
  // Filled, shown and hidden with the page, but never its children.
  PartnerStatusBox& statusBox() { return statusBox_; }
  PartnerInfoBox& infoBox() { return infoBox_; }
  // The offer under row r: -1 names the hired partner.
  int offerAt(int row) const;

 private:
  int focusedRow() const { return list_.focus(); }
  void fillInfoBox(const CareerProfile& p, int row);

  ui::TextLabel title_;
  RankingListView list_;
  ui::TextListEntry rows_[kRows];
  ui::CapsuleImage focusedImage_, plainImage_;
  PartnerStatusBox statusBox_;
  PartnerOfferDialog dialog_;
  PartnerInfoBox infoBox_;
  ui::DialogBox hire_;
  CareerPreview ownPreview_;
  ui::MenuWidget* previewWidget_ = &ownPreview_.box();
  LooksPreview* preview_ = &ownPreview_;
  std::uint8_t mode_ = 1;
};

}  // namespace career
