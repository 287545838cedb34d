#include "frontend/career/tournament_page.h"

#include "career/career_profile.h"
#include "frontend/menu_input.h"
#include "frontend/shared_records.h"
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
  if (const int r = partnerSex.setTextIds(title, line1, kWantsWoman, -1); r != 0) return r;
  if (const int r = partnership.setTextIds(title, line1, 156, -1); r != 0) return r;
  return notAffordable.setTexts(u"ENTERING EVENT", u"Event not affordable.", u"You need more money", nullptr);
}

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

int TournamentPage::build() {
  if (const int r = BindTitle(title_, 95); r != 0) return r;
  if (drawScreen_ != nullptr) {
    if (const int r = drawScreen_->buildScreen(); r != 0) return r;
    drawScreen_->screen().hide(true);
    drawScreen_->screen().deactivate();
  }
  list_.setRect(60, 100, 501, 361);
  list_.attachArrows();
  list_.setClip(true);
  list_.setClipWindow({0, 121, 640, 205});
  for (int i = 0; i < kCards; ++i) {
    TournamentCard& c = cards_[i];
    c.setModelScales(0.08f, 0.098f);
    c.setRect(0, 0, 501, 61);
    if (const int r = c.setup(-1, kIconRect, i); r != 0) return r;
    if (!list_.hasChild(&c) && list_.addChild(&c) != 0) return -1;
  }
  list_.setWindow(3);
  list_.activate();
  list_.setListener(this);
  statusBar_.setRect(0, 360, 640, 45);
  if (const int r = statusBar_.build(); r != 0) return r;
  if (const int r = boxes_.setTexts(152, 153); r != 0) return r;
  ui::MenuWidget* children[] = {&title_, &list_, &statusBar_, drawScreen_ ? &drawScreen_->screen() : nullptr};
  for (ui::MenuWidget* w : children)
    if (w != nullptr && !hasChild(w) && addChild(w) != 0) return -1;
  deactivate();
  return 0;
}

int TournamentPage::load() {
  for (TournamentCard& c : cards_)
    if (const int r = c.load(nullptr, kIconRect, "cbigbara", "cbigbar", kCardImage); r != 0) return r;
  if (drawScreen_ != nullptr)
    if (const int r = drawScreen_->loadScreen(); r != 0) return r;
  if (ui::sharedDataPath == nullptr) return -1;
  if (const int r = list_.loadArrows(*ui::sharedDataPath); r != 0) return r;
  if (const int r = statusBar_.load(); r != 0) return r;
  if (const int r = boxes_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void TournamentPage::release() {
  for (TournamentCard& c : cards_) c.release();
  if (drawScreen_ != nullptr) drawScreen_->releaseScreen();
  list_.releaseArrows();
  statusBar_.release();
  boxes_.release();
  loaded_ = false;
}

void TournamentPage::activate() {
  MenuPage::activate();
  list_.activate();
}

void TournamentPage::deactivate() {
  MenuPage::deactivate();
  list_.deactivate();
}

void TournamentPage::show() {
  const CareerProfile* p = Profile();
  const int count = p != nullptr ? p->tournamentCount() : 0;
  for (int i = 0; i < kCards; ++i) {
    if (i < count) {
      if (!list_.hasChild(&cards_[i])) list_.addChild(&cards_[i]);
    } else {
      list_.removeChild(&cards_[i]);
    }
  }
  MenuPage::show();
}

int TournamentPage::draw() {
  const CareerProfile* p = Profile();
  const int count = p != nullptr ? p->tournamentCount() : 0;
  for (int i = 0; i < count && i < kCards; ++i) {
    // Only the match venues have a model; an offer without a venue shows none.
    ui::ModelSlot* model = StadiumModel(p->tournamentStadium(i));
    if (cards_[i].shownSlot() != model) cards_[i].setShownSlot(model);
    cards_[i].setIcon(nullptr);
  }
  return 0;
}

void TournamentPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (drawScreen_ != nullptr && sender == &drawScreen_->screen()) {
    if (CareerProfile* p = Profile(); p != nullptr && sharedMatchSetup != nullptr)
      p->finishTournament(*sharedMatchSetup);
    drawScreen_->screen().deactivate();
    drawScreen_->screen().hide(false);
    list_.show();
    list_.activate();
    title_.show();
    return;
  }
  if (boxes_.owns(sender)) {
    if (code == ui::kEventMessageDismissed) {
      static_cast<ui::MessageBox*>(sender)->close();
      list_.activate();
    }
    return;
  }
  if (code != ui::kEventChosen) return;
  for (TournamentCard& c : cards_)
    if (sender == &c) return choose(c.offerIndex());
}

void TournamentPage::choose(int i) {
  CareerProfile* p = Profile();
  if (p == nullptr) return;
  if (!p->canAffordTournament(i)) {
    list_.deactivate();
    boxes_.openNotAffordable(*this);
    ui::PlayErrorSound();
    return;
  }
  const int check = p->checkTournamentEntry(i);
  if (check == 0) {
    if (drawScreen_ == nullptr) return ui::PlayErrorSound();
    p->setPort(menuInputs[0].currentPort());
    if (p->enterTournament(i) != 0) return ui::PlayErrorSound();
    // A draw that cannot be built is no tournament to show: the profile has
    // undone the entry, and the list stays.
    if (p->buildTournamentDraw() == nullptr) return ui::PlayErrorSound();
    list_.hide(true);
    list_.deactivate();
    drawScreen_->setCareerRounds(p->tournamentRounds(i) - 1);
    drawScreen_->screen().show();
    drawScreen_->screen().activate();
    title_.hide(true);
    ui::PlayAcceptSound();
    return;
  }
  if (check >= 2 && check <= 4) {
    list_.deactivate();
    const ui::MenuWidget* focused = list_.child(list_.focus());
    int kind = p->tournamentKind(i);
    for (TournamentCard& c : cards_)
      if (focused == &c) kind = p->tournamentKind(c.offerIndex());
    boxes_.openFor(check, kind, *this);
  }
  ui::PlayErrorSound();
}

}  // namespace career
