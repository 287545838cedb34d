/*
 * Shows one offer of the career profile on a card: its labels, a description line and a turning
 * court icon. draw() asks the subclass for the offer through read(), fills the labels from it,
 * then hands the same Offer to describe() for the wording. The card itself stores just the offer's
 * index, so a change in the profile appears on the next frame. select() and deselect() note a
 * start scale and a time, from which draw() works out the icon's size.
 */
#include "frontend/career/offer_cards.h"

#include "career/career_profile.h"
#include "career/option_records.h"
#include "frontend/career/page_kit.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace career {

namespace {

// Court types 0..3: carpet, synthetic, clay, grass.
constexpr const char* kSurfaceIcons[4] = {"suricon4", "suricon3", "suricon1", "suricon2"};
// Indexed by court type just like the icons above, so both arrays must keep the same order.
constexpr const char16_t* kCourtNames[4] = {u"Carpet", u"Synthetic", u"Clay", u"Grass"};

}  // namespace

int OfferCard::setup(std::int32_t titleId, const ui::IntRect& iconRect, std::int32_t offerIndex) {
  // The card keeps the rect its page gave it: the row would take its normal
  // image's, which is not loaded yet.
  const ui::WidgetRect placed = rect_;
  if (const int r = IconCard::build(titleId, iconRect); r != 0) return r;
  setRect(placed.x, placed.y, placed.width, placed.height);
  index_ = offerIndex;
  BindLabel(cost_, u"cost", 75, 39, 0.2f, kBlack);
  BindLabel(prize_, u"price", 278, 39, 0.2f, kBlack);
  BindLabel(date_, u"date", 70, 2, 0.2f, kWhite);
  BindLabel(stadium_, u"stadnum", 165, 3, 0.17f, kWhite);
  BindLabel(court_, u"court", 434, 2, 0.2f, kWhite, 1);
  BindLabel(description_, u"description", 0, 0, 0.16f, kBlack);
  stadiumRow_.setRect(0, 0, rect_.width, 0);
  stadiumRow_.setCentre(false);
  descriptionRow_.setRect(0, 23, rect_.width, 0);
  surfaceView_.setRect(470, 31, 0, 0);
  // Only a starting value: draw() points the view at the slot of the offer's own court type.
  surfaceView_.setModel(&surfaces_[0]);
  surfaceView_.setModelScale(0.15f);
  // The hasChild() tests let setup() run again on a built card without adding a child twice.
  if (!stadiumRow_.hasChild(&stadium_) && stadiumRow_.addChild(&stadium_) != 0) return -1;
  if (!descriptionRow_.hasChild(&description_) && descriptionRow_.addChild(&description_) != 0) return -1;
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&cost_), static_cast<ui::MenuWidget*>(&prize_),
                            static_cast<ui::MenuWidget*>(&date_), static_cast<ui::MenuWidget*>(&stadiumRow_),
                            static_cast<ui::MenuWidget*>(&court_), static_cast<ui::MenuWidget*>(&descriptionRow_),
                            static_cast<ui::MenuWidget*>(&surfaceView_)}) {
    if (!hasChild(w) && addChild(w) != 0) return -1;
  }
  return 0;
}

int OfferCard::load(const char* modelName, const ui::IntRect& iconRect, const char* selectedName,
                    const char* normalName, const ui::IntRect& imageRect) {
  if (const int r = IconCard::load(modelName, iconRect, selectedName, normalName, imageRect); r != 0) return r;
  // The path is dereferenced below, so a null one fails the load even though the card's own images
  // are already in.
  if (ui::sharedDataPath == nullptr) return -1;
  for (int c = 0; c < 4; ++c) {
    // The surface icon is decoration: the card works without it.
    if (!surfaces_[c].isLoaded()) surfaces_[c].load(*ui::sharedDataPath, kSurfaceIcons[c], true);
  }
  return 0;
}

void OfferCard::release() {
  IconCard::release();
  for (ui::ModelSlot& s : surfaces_) s.release();
}

// The scale and time are taken only when the card was not yet selected, so a repeated call does
// not restart the animation. Starting from the icon's current scale avoids a jump when the
// selection changes halfway through shrinking.
void OfferCard::select() {
  if (!selected_) {
    startScale_ = surfaceView_.modelScale();
    selectTime_ = ui::uiClock;
  }
  IconCard::select();
}

void OfferCard::deselect() {
  if (selected_) {
    startScale_ = surfaceView_.modelScale();
    deselectTime_ = ui::uiClock;
  }
  IconCard::deselect();
}

int OfferCard::draw() {
  const Offer o = read(index_);

  // Labels are cleared or set anew before anything is appended; without that the text would grow
  // with every frame.
  stadium_.clear();
  WideName name;
  StadiumDisplayName(o.stadium, name);
  stadium_.setCounted(name.text.data(), name.length);
  stadium_.append(o.indoor ? u" Indoor" : u" Outdoor");

  // A type outside 0..3 leaves the previous court name and icon in place. Setting the slot each
  // frame also undoes the null set further down, so an icon that gets loaded later appears.
  if (o.courtType >= 0 && o.courtType < 4) {
    court_.setText(kCourtNames[o.courtType]);
    surfaceView_.setModel(&surfaces_[o.courtType]);
  }

  date_.setText(u"Date:");
  const ui::DateRecord start{{static_cast<std::int32_t>(o.start.low), static_cast<std::int32_t>(o.start.high),
                              o.start.day, o.start.month, o.start.year}};
  char16_t text[ui::kFormatBufferSize];
  date_.append(ui::FormatDate(start, text, false));

  cost_.setText(u"Cost : ");
  AppendMoney(cost_, o.cost);
  prize_.setText(u"Win : ");
  AppendMoney(prize_, o.prize);

  description_.clear();
  describe(o);

  surfaceView_.setRotation(30.0f, selected_ ? 72.0f * ui::uiClock : 30.0f, 0.0f);
  // The progress passed to PopLerp is elapsed clock time multiplied by a rate: growing to 0.13 at
  // 6 runs twice as fast as shrinking to 0.09 at 3.
  surfaceView_.setModelScale(isActive() ? ui::PopLerp(startScale_, 0.13f, 6.0f * (ui::uiClock - selectTime_))
                                        : ui::PopLerp(startScale_, 0.09f, 3.0f * (ui::uiClock - deselectTime_)));
  // A slot holding nothing shows nothing.
  if (surfaceView_.model() != nullptr && !surfaceView_.model()->isLoaded()) surfaceView_.setModel(nullptr);
  setBlink(true);
  return IconCard::draw();
}

OfferCard::Offer TournamentCard::read(int i) const {
  Offer o;
  const CareerProfile* p = Profile();
  // Without a profile the default Offer goes back: zero amounts, and -1 for kind, court type and
  // stadium, which the range checks in draw() and describe() skip.
  if (p == nullptr) return o;
  o.cost = p->tournamentCost(i);
  o.prize = p->tournamentPrize(i);
  o.kind = p->tournamentKind(i);
  o.courtType = p->tournamentCourtType(i);
  o.stadium = p->tournamentStadium(i);
  o.indoor = p->tournamentIsIndoor(i);
  o.start = p->tournamentStartDate(i);
  o.duration = p->tournamentDuration(i);
  o.rounds = p->tournamentRounds(i);
  o.stadiumClass = p->tournamentClass(i);
  return o;
}

// Builds the line piece by piece, each with its own leading space. With 3 rounds, kind 1, class 2
// and 4 days it reads "3 round double pro tournament over 4 days". A kind or class out of range is
// left out.
void TournamentCard::describe(const Offer& o) {
  AppendFormatted(description_, "%d round", o.rounds);
  static constexpr const char16_t* kKinds[3] = {u" single", u" double", u" mixed double"};
  if (o.kind >= 0 && o.kind < 3) description_.append(kKinds[o.kind]);
  static constexpr const char16_t* kClasses[4] = {u" beginner tournament", u" amateur tournament", u" pro tournament",
                                                  u" elite tournament"};
  if (o.stadiumClass >= 0 && o.stadiumClass < 4) description_.append(kClasses[o.stadiumClass]);
  AppendFormatted(description_, o.duration > 1 ? " over %d days" : " over %d day", o.duration);
}

OfferCard::Offer EventCard::read(int i) const {
  Offer o;
  const CareerProfile* p = Profile();
  if (p == nullptr) return o;
  o.cost = p->eventCost(i);
  o.prize = p->eventPrize(i);
  o.kind = p->eventKind(i);
  o.courtType = p->eventCourtType(i);
  o.stadium = p->eventStadium(i);
  o.indoor = p->eventIsIndoor(i);
  o.start = p->eventStartDate(i);
  o.duration = p->eventDuration(i);
  return o;
}

// The kind comes first here, so its words have no leading space as the tournament's do. Kind 0
// with 1 day gives "single match using 1 day".
void EventCard::describe(const Offer& o) {
  static constexpr const char16_t* kKinds[3] = {u"single", u"double", u"mixed double"};
  if (o.kind >= 0 && o.kind < 3) description_.append(kKinds[o.kind]);
  AppendFormatted(description_, o.duration > 1 ? " match using %d days" : " match using %d day", o.duration);
}

}  // namespace career
