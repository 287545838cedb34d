/*
 * Runs a page of eight offer cards from building to entering the chosen offer. buildPage() fixes
 * the layout and ties card i to offer i; show() then keeps in the list only as many cards as the
 * profile has offers. A chosen card arrives in onChildEvent(), and choose() tests the money and
 * the entry rules before calling the subclass's enter(). A refusal that opens a box deactivates
 * the list, and dismissing the box activates it again.
 */
#include "frontend/career/offer_page.h"

#include "career/career_profile.h"
#include "frontend/career/page_kit.h"
#include "ui/menu_globals.h"

namespace career {

namespace {

constexpr ui::IntRect kCardImage{0, 0, 501, 61};
// Where the stadium model turns: the middle of the card's well on the left.
constexpr ui::IntRect kIconRect{30, 30, 30, 30};
// Text 154 asks for a woman as partner, 335 for a man.
constexpr std::int32_t kWantsWoman = 154;
constexpr std::int32_t kWantsMan = 335;

}  // namespace

int EntryBoxes::setTexts(std::int32_t title, std::int32_t line1) {
  if (const int r = noPartner.setTextIds(title, line1, 155, -1); r != 0) return r;
  // The woman's text is a first value; openFor() replaces it for kinds 1 and 2 before the box
  // opens.
  if (const int r = partnerSex.setTextIds(title, line1, kWantsWoman, -1); r != 0) return r;
  if (const int r = partnership.setTextIds(title, line1, 156, -1); r != 0) return r;
  return notAffordable.setTexts(u"ENTERING EVENT", u"Event not affordable.", u"You need more money", nullptr);
}

// Stops at the first box that fails; those loaded before it stay loaded until release().
int EntryBoxes::load() {
  for (ui::MessageBox* b : {&noPartner, &partnerSex, &partnership, &notAffordable})
    if (const int r = b->load(); r != 0) return r;
  return 0;
}

void EntryBoxes::release() {
  for (ui::MessageBox* b : {&noPartner, &partnerSex, &partnership, &notAffordable}) b->release();
}

bool EntryBoxes::owns(const ui::MenuWidget* sender) const {
  return sender == &noPartner || sender == &partnerSex || sender == &partnership || sender == &notAffordable;
}

// For a male player, result 4 with kind 1 shows text 335 (a man) and with kind 2 text 154 (a
// woman). A missing profile is treated as a female player, and any other kind keeps the line the
// box last had.
bool EntryBoxes::openFor(int result, int kind, ui::MenuWidget& page) {
  switch (result) {
    case 2: noPartner.open(&page); return true;
    case 3: partnership.open(&page); return true;
    case 4: {
      const CareerProfile* p = Profile();
      const bool male = p != nullptr && p->isMale();
      // Doubles want a partner of the player's own sex, mixed doubles the other.
      if (kind == 1) partnerSex.line(1).setTextId(male ? kWantsMan : kWantsWoman);
      if (kind == 2) partnerSex.line(1).setTextId(male ? kWantsWoman : kWantsMan);
      partnerSex.open(&page);
      return true;
    }
    default: return false;
  }
}

int OfferPage::buildPage(std::int32_t titleId, std::int32_t boxTitle, std::int32_t boxLine, ui::MenuWidget* own) {
  if (const int r = BindTitle(title_, titleId); r != 0) return r;
  list_.setRect(60, 100, 501, 361);
  list_.setClip(true);
  list_.setClipWindow({0, 121, 640, 205});
  list_.attachArrows();
  for (int i = 0; i < kCards; ++i) {
    OfferCard& c = offerCard(i);
    c.setModelScales(0.08f, 0.098f);
    // The rect has to be set before setup(), which saves it and puts it back once the row is
    // built.
    c.setRect(0, 0, 501, 61);
    if (const int r = c.setup(-1, kIconRect, i); r != 0) return r;
    if (!list_.hasChild(&c) && list_.addChild(&c) != 0) return -1;
  }
  list_.setWindow(3);
  list_.activate();
  list_.setListener(this);
  statusBar_.setRect(0, 360, 640, 45);
  if (const int r = statusBar_.build(); r != 0) return r;
  if (const int r = boxes_.setTexts(boxTitle, boxLine); r != 0) return r;
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&title_), static_cast<ui::MenuWidget*>(&list_),
                            static_cast<ui::MenuWidget*>(&statusBar_), own})
    if (w != nullptr && !hasChild(w) && addChild(w) != 0) return -1;
  deactivate();
  return 0;
}

int OfferPage::load() {
  // The model name is null because draw() gives each card a shared stadium model instead.
  for (int i = 0; i < kCards; ++i)
    if (const int r = offerCard(i).load(nullptr, kIconRect, "cbigbara", "cbigbar", kCardImage); r != 0) return r;
  if (const int r = loadOwn(); r != 0) return r;
  if (ui::sharedDataPath == nullptr) return -1;
  if (const int r = list_.loadArrows(*ui::sharedDataPath); r != 0) return r;
  if (const int r = statusBar_.load(); r != 0) return r;
  if (const int r = boxes_.load(); r != 0) return r;
  // Set only once everything has loaded, so a failure on the way does not mark the page as loaded.
  loaded_ = true;
  return 0;
}

void OfferPage::release() {
  for (int i = 0; i < kCards; ++i) offerCard(i).release();
  releaseOwn();
  list_.releaseArrows();
  statusBar_.release();
  boxes_.release();
  loaded_ = false;
}

void OfferPage::activate() {
  MenuPage::activate();
  list_.activate();
}

void OfferPage::deactivate() {
  MenuPage::deactivate();
  list_.deactivate();
}

// With 5 offers, cards 0..4 are in the list and 5..7 are taken out; they come back when the count
// rises. Without a profile the count is 0 and the list ends up empty.
void OfferPage::show() {
  const CareerProfile* p = Profile();
  const int count = p != nullptr ? offerCount(*p) : 0;
  for (int i = 0; i < kCards; ++i) {
    OfferCard& c = offerCard(i);
    if (i < count) {
      if (!list_.hasChild(&c)) list_.addChild(&c);
    } else {
      list_.removeChild(&c);
    }
  }
  MenuPage::show();
}

int OfferPage::draw() {
  const CareerProfile* p = Profile();
  const int count = p != nullptr ? offerCount(*p) : 0;
  // The second bound keeps a profile with more than eight offers from indexing past the cards.
  for (int i = 0; i < count && i < kCards; ++i) {
    // Only the match venues have a model; an offer without a venue shows none.
    offerCard(i).setShownSlot(StadiumModel(offerStadium(*p, i)));
    offerCard(i).setIcon(nullptr);
  }
  return 0;
}

void OfferPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  // The cast below relies on owns(), which matches only the four message boxes. Other events from
  // a box end here and do not reach the card search.
  if (boxes_.owns(sender)) {
    if (code == ui::kEventMessageDismissed) {
      static_cast<ui::MessageBox*>(sender)->close();
      list_.activate();
    }
    return;
  }
  if (code != ui::kEventChosen) return;
  for (int i = 0; i < kCards; ++i)
    if (sender == &offerCard(i)) return choose(offerCard(i).offerIndex());
}

// Money is tested first, so a player who lacks both money and a partner is told about the money.
// Check 0 enters, 2 to 4 open a box, and any other result just plays the error sound with the list
// still active.
void OfferPage::choose(int i) {
  CareerProfile* p = Profile();
  if (p == nullptr) return;
  if (!canAfford(*p, i)) {
    list_.deactivate();
    boxes_.openNotAffordable(*this);
    ui::PlayErrorSound();
    return;
  }
  const int check = checkEntry(*p, i);
  if (check == 0) return enter(*p, i);
  if (check >= 2 && check <= 4) {
    list_.deactivate();
    const ui::MenuWidget* focused = list_.child(list_.focus());
    int kind = offerKind(*p, i);
    for (int k = 0; k < kCards; ++k)
      if (focused == &offerCard(k)) kind = offerKind(*p, offerCard(k).offerIndex());
    boxes_.openFor(check, kind, *this);
  }
  ui::PlayErrorSound();
}

}  // namespace career
