// What the tournament and event pages share: eight offer cards in a scrolling
// list under the page's title and over the status bar, the four boxes that
// explain a refused entry, and the way from a chosen card through the
// profile's checks to the page's own entry.
#pragma once

#include <cstdint>

#include "frontend/career/offer_cards.h"
#include "frontend/career/status_bar.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/text_label.h"

class CareerProfile;

namespace career {

// The four refusals of an entry.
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

class OfferPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr int kCards = 8;

  int load() override;
  void release() override;
  int draw() override;
  void activate() override;
  void deactivate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  ui::ClippedPageList& list() { return list_; }
  CareerStatusBar& statusBar() { return statusBar_; }
  EntryBoxes& boxes() { return boxes_; }
  ui::TextLabel& title() { return title_; }

 protected:
  // Title, list, cards, status bar and boxes, then the children: title, list,
  // status bar and `own` (when set); the page ends inactive. 0 or the first
  // failure.
  int buildPage(std::int32_t titleId, std::int32_t boxTitle, std::int32_t boxLine, ui::MenuWidget* own);

  virtual OfferCard& offerCard(int i) = 0;
  // The page's own resources, loaded after the cards and released after them.
  virtual int loadOwn() { return 0; }
  virtual void releaseOwn() {}

  // The profile's side of the page's offers.
  virtual int offerCount(const CareerProfile& p) const = 0;
  virtual int offerStadium(const CareerProfile& p, int i) const = 0;
  virtual bool canAfford(const CareerProfile& p, int i) const = 0;
  virtual int checkEntry(const CareerProfile& p, int i) const = 0;
  virtual int offerKind(const CareerProfile& p, int i) const = 0;
  // Entry check 0: enter offer i and hand over to what plays it.
  virtual void enter(CareerProfile& p, int i) = 0;

  ui::ClippedPageList list_;
  ui::TextLabel title_;
  CareerStatusBar statusBar_;
  EntryBoxes boxes_;

 private:
  void choose(int i);
};

}  // namespace career
