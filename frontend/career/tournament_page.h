// The career's tournaments as cards: an entry checked and explained when
// refused, else paid and handed to the draw screen, and the finished
// tournament applied when the draw screen reports back.
#pragma once

#include "frontend/career/draw_screen.h"
#include "frontend/career/offer_cards.h"
#include "frontend/career/page_kit.h"
#include "frontend/career/status_bar.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/text_label.h"

namespace career {

// The four refusals of an entry, shared by the tournament and event pages.
struct EntryBoxes {
  ui::MessageBox noPartner, partnerSex, partnership, notAffordable;

  // Title and first line of the page's kind; 0 or the first failure.
  int setTexts(std::int32_t title, std::int32_t line1);
  int load();
  void release();
  bool owns(const ui::MenuWidget* sender) const;
  // Opens the box of an entry check's result (2, 3, 4) over the page; the
  // partner-sex line by the offer's kind and the player's sex. False for a
  // result without a box.
  bool openFor(int result, int kind, ui::MenuWidget& page);
  void openNotAffordable(ui::MenuWidget& page) { notAffordable.open(&page); }
};

class TournamentPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr int kCards = 8;

  // Another screen in place of the page's own (not owned); set before build.
  void setDrawScreen(CareerDrawScreen* screen) { drawScreen_ = screen; }
  CareerDrawPage& ownDrawScreen() { return ownDrawScreen_; }

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  void activate() override;
  void deactivate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  ui::ClippedPageList& list() { return list_; }
  TournamentCard& card(int i) { return cards_[i & 7]; }
  CareerStatusBar& statusBar() { return statusBar_; }
  EntryBoxes& boxes() { return boxes_; }
  ui::TextLabel& title() { return title_; }

 private:
  void choose(int i);

  ui::ClippedPageList list_;
  TournamentCard cards_[kCards];
  CareerDrawPage ownDrawScreen_;
  CareerDrawScreen* drawScreen_ = &ownDrawScreen_;
  ui::TextLabel title_;
  CareerStatusBar statusBar_;
  EntryBoxes boxes_;
};

}  // namespace career
