/*
 * Lets the player pick a venue and a court type, held in stadium_ and courtType_. handleInput()
 * changes these fields, restarts the slide or sends an event to the owner; draw() then advances
 * the slide, places the cards and writes the pick into the match settings or the tournament draw.
 * Because show() resets that record, the pick gets there again with the next draw(). build() lays
 * out widgets that point at images and models which load() fills in later, and release() empties
 * them.
 */
#include "frontend/quick/court_select_page.h"

#include <cmath>
#include <cstdio>

#include "career/option_records.h"
#include "career/tournament_draw.h"
#include "frontend/hub_links.h"
#include "frontend/page_parts.h"
#include "frontend/shared_records.h"
#include "game/scene/stadium_table.h"
#include "game/sim/match_settings.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

// Indexed by court type, like kSurfaceModels below. draw() masks the type with 3, so both tables
// need all four entries.
constexpr std::int32_t kCourtTextIds[4] = {105, 144, 104, 106};
// The surface model shown for court types 0..3.
constexpr const char* kSurfaceModels[4] = {"suricon4", "suricon3", "suricon1", "suricon2"};
constexpr std::uint32_t kBarFill = 0xFF295A76;
constexpr float kPictureWidth = 233.0f;
constexpr float kPictureHeight = 116.0f;

// Brings a venue back into 0..23 from either side. When the carousel is centred on -1, its
// leftmost card asks for -3 and gets 21.
std::int32_t Wrap(std::int32_t venue) {
  while (venue < 0) venue += CourtSelectPage::kVenues;
  while (venue >= CourtSelectPage::kVenues) venue -= CourtSelectPage::kVenues;
  return venue;
}

// The stadium's default court, or the highest it allows when it refuses that.
std::int32_t OpeningCourt(std::int32_t stadium) {
  const StadiumInfo* row = GetStadiumInfo(stadium);
  // Without a table row the search starts from court 0, which still has to pass the test below.
  std::int32_t court = row != nullptr ? row->defaultCourt : 0;
  if (StadiumAllowsCourt(stadium, court)) return court;
  for (court = 3; court >= 0; --court)
    if (StadiumAllowsCourt(stadium, court)) return court;
  // Reached when none of 0..3 is allowed. The result is still a valid index for the court tables.
  return 0;
}

int BuildNameButton(ui::MenuButton& button) {
  button.setRect(36.0f, -10.0f, 160.0f, 20.0f);
  button.setFaceColour(0xC9CED2);
  button.setHalfHeights(9.0f, 10.0f);
  return 0;
}

void StyleNameButton(ui::MenuButton& button) {
  button.setColour(0x000000);
  button.centreText();
  button.setTextTop(0);
  button.setTextScale(0.18f);
}

}  // namespace

int StadiumCard::build(ui::MenuImage* picture) {
  setRect(0.0f, 10.0f, kPictureWidth, kPictureHeight + 32.0f);
  picture_.setImage(picture);
  picture_.setRect(0.0f, 32.0f, kPictureWidth, kPictureHeight);
  // The shade stays 2 units inside the picture at top and bottom: the picture spans 32 to 148, the
  // shade 34 to 146.
  shade_.setRect(0.0f, 34.0f, kPictureWidth, kPictureHeight - 4.0f);
  shade_.setColour(0x7F000000);
  shade_.blend = true;
  shade_.setAlpha(0.5f);
  lockedRow_.setRect(0.0f, 80.0f, kPictureWidth, 0.0f);
  lockedRow_.setMode(ui::ListContainer::kRow);
  lockedRow_.setCentre(true);
  // A nonzero result is a failure: the first one ends the build and is handed to the caller.
  if (const int r = locked_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 296, 1); r != 0) return r;
  locked_.setScale(0.3f);
  locked_.setColour(0xFFFFFF);
  if (const int r = lockedRow_.addChild(&locked_); r != 0) return r;
  name_.bind(ui::sharedTextRenderer, u"", 50);
  // The order matters, as later children lie over earlier ones: the picture, then the shade, then
  // the locked text.
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&picture_), static_cast<ui::MenuWidget*>(&shade_),
                            static_cast<ui::MenuWidget*>(&lockedRow_)})
    if (const int r = addChild(w); r != 0) return r;
  return 0;
}

// Runs for each card on every draw(), since a card belongs to a slot of the carousel and not to a
// venue. A null locks pointer counts as unlocked, which matches the test made on confirm in
// handleInput().
void StadiumCard::setStadium(std::int32_t stadium, const StadiumLocks* locks) {
  stadium_ = stadium;
  WideName name;
  StadiumDisplayName(stadium, name);
  name_.setCounted(name.text.data(), name.length);
  if (locks != nullptr && locks->isLocked(stadium)) {
    shade_.show();
    lockedRow_.show();
  } else {
    shade_.hide(false);
    lockedRow_.hide(false);
  }
}

int CourtSelectPage::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  if (const int r = pageparts::BuildTitle(title_, 302); r != 0) return r;
  stadiumBar_.setRect(65.0f, 140.0f, 233.0f, 141.0f);
  courtBar_.setRect(335.0f, 140.0f, 233.0f, 141.0f);
  if (const int r = stadiumBar_.build(u"", u"Class 4"); r != 0) return r;
  if (const int r = courtBar_.build(u"", u"Clay"); r != 0) return r;
  for (ui::SelectBar* bar : {&stadiumBar_, &courtBar_}) {
    bar->setFrameColour(1, kBarFill);
    bar->setCaptionCentred(true);
  }
  BuildNameButton(stadiumName_);
  if (const int r = stadiumName_.setText(u""); r != 0) return r;
  StyleNameButton(stadiumName_);
  BuildNameButton(courtHeading_);
  if (const int r = courtHeading_.setTextId(145); r != 0) return r;
  StyleNameButton(courtHeading_);

  // The carousel first, so that the name and the arrows lie over it.
  carousel_.setRect(0.0f, 0.0f, 233.0f, 141.0f);
  for (StadiumCard& card : cards_) {
    // The first picture is only a starting value here; draw() gives each card the picture of its
    // venue every frame.
    if (const int r = card.build(&pictures_[0]); r != 0) return r;
    if (const int r = carousel_.addChild(&card); r != 0) return r;
  }
  if (const int r = stadiumBar_.addChild(&carousel_); r != 0) return r;
  if (const int r = stadiumBar_.addChild(&stadiumName_); r != 0) return r;
  if (const int r = courtBar_.addChild(&courtHeading_); r != 0) return r;
  for (int i = 0; i < 4; ++i) {
    arrows_[i].setImage(&arrowImages_[i]);
    // Arrows 0 and 1 point left and right, are 11 by 26 and belong to the stadium bar; 2 and 3
    // point up and down, are 26 by 11 and belong to the court bar. load() uses the same split for
    // the texture sizes, so the two must change together.
    const bool sideways = i < 2;
    arrows_[i].setRect(0.0f, 0.0f, sideways ? 11.0f : 26.0f, sideways ? 26.0f : 11.0f);
    if (const int r = (sideways ? stadiumBar_ : courtBar_).addChild(&arrows_[i]); r != 0) return r;
  }
  surfaceView_.setRect(116.0f, 90.0f, 0.0f, 0.0f);
  surfaceView_.setModelScale(0.38f);
  if (const int r = courtBar_.addChild(&surfaceView_); r != 0) return r;

  hintSprite_.setImage(&hintImage_);
  hintSprite_.setRect(286.0f, 353.0f, 26.0f, 27.0f);
  hintRow_.setRect(0.0f, 355.0f, 640.0f, 0.0f);
  hintRow_.setMode(ui::ListContainer::kRow);
  hintRow_.setCentre(true);
  if (const int r = hintLabel_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 182, 1); r != 0) return r;
  hintLabel_.setScale(0.25f);
  hintLabel_.setColour(0xFFFFFF);
  if (const int r = hintRow_.addChild(&hintLabel_); r != 0) return r;

  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&stadiumBar_), static_cast<ui::MenuWidget*>(&courtBar_),
                            static_cast<ui::MenuWidget*>(&hintRow_), static_cast<ui::MenuWidget*>(&title_),
                            static_cast<ui::MenuWidget*>(&hintSprite_)})
    if (const int r = addChild(w); r != 0) return r;
  return 0;
}

int CourtSelectPage::load() {
  for (ui::SelectBar* bar : {&stadiumBar_, &courtBar_})
    if (const int r = bar->load(141.0f, false, false, false); r != 0) return r;
  // Checked before the path is dereferenced for the buttons and the models below.
  if (ui::sharedDataPath == nullptr) return -1;
  for (ui::MenuButton* b : {&stadiumName_, &courtHeading_})
    if (const int r = b->load(*ui::sharedDataPath); r != 0) return r;
  if (const int r = pageparts::LoadTexture(hintImage_, "xcbuta", 32, 32); r != 0) return r;
  const char* arrowNames[4] = {"xbarowl", "xbarowr", "xbarowu", "xbarowd"};
  for (int i = 0; i < 4; ++i) {
    const bool sideways = i < 2;
    if (const int r = pageparts::LoadTexture(arrowImages_[i], arrowNames[i], sideways ? 11 : 26, sideways ? 26 : 11);
        r != 0)
      return r;
  }
  // File numbers start at 1 while venues start at 0, so venue 23 uses "ec24". That takes five
  // bytes with its terminator and fits the buffer.
  for (int i = 0; i < kVenues; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "ec%d", i + 1);
    if (const int r = pageparts::LoadTexture(pictures_[static_cast<std::size_t>(i)], name, 233, 116); r != 0) return r;
  }
  for (int i = 0; i < 4; ++i) {
    ui::ModelSlot& slot = surfaces_[static_cast<std::size_t>(i)];
    // A slot that already holds its model is kept, so a repeated load() does not read it again.
    if (slot.isLoaded()) continue;
    // Only a negative result counts as failure here, unlike the texture loads above.
    if (const int r = slot.load(*ui::sharedDataPath, kSurfaceModels[i], true); r < 0) return r;
  }
  loaded_ = true;
  return 0;
}

void CourtSelectPage::release() {
  stadiumBar_.release();
  courtBar_.release();
  stadiumName_.release();
  courtHeading_.release();
  hintImage_.release();
  for (ui::MenuImage& a : arrowImages_) a.release();
  for (ui::MenuImage& p : pictures_) p.release();
  // The view holds a pointer into surfaces_, so it is detached before the slots are released. The
  // next draw() sets it again.
  surfaceView_.setModel(nullptr);
  for (ui::ModelSlot& s : surfaces_) s.release();
  loaded_ = false;
}

// Prepares the record the quick game will use, and so discards what it held. Stadium and court
// type survive because they live in this page and draw() writes them back.
void CourtSelectPage::show() {
  ui::MenuWidget::show();
  SessionOptions* options = sharedSessionOptions;
  if (options == nullptr) return;
  GameRules* rules = &options->getRules();
  if (!options->isTournament()) {
    if (MatchSettings* settings = sharedMatchSettings) {
      settings->reset(rules, options->matchMode(), 0, 80.0f);
      settings->setSide(0, 0);
      settings->setSide(1, 1);
      // Sides 2 and 3 are filled only for a nonzero mode choice; otherwise just sides 0 and 1 are
      // set.
      if (hub::ModeChoice() != 0) {
        settings->setSide(2, 2);
        settings->setSide(3, 3);
      }
    }
  } else if (TournamentDraw* draw = sharedTournamentDraw) {
    draw->reset(rules, options->matchMode(), 0, 80.0f);
    draw->setRoundCount(5);
  }
}

void CourtSelectPage::nextStadium(std::int32_t step) {
  // A step is refused until the running slide has ended. This also paces a held direction, because
  // handleInput() calls here on every pass while it is held.
  if (slide_ < 1.0f) return;
  ui::PlayMoveSound();
  slide_ = 0.0f;
  direction_ = step > 0 ? 1 : 0;
  // The new venue counts from the start of the slide, so a confirm during the slide takes the
  // incoming one. From venue 23 a step of 1 gives 24, which wraps to 0.
  stadium_ = Wrap(stadium_ + step);
  // The court type picked for the previous venue may not be allowed here, so it is replaced by the
  // new venue's opening court.
  courtType_ = OpeningCourt(stadium_);
}

// Searches from the current type to the end of 0..3, then from the other end back towards it, and
// stops at the first type the stadium allows. With 0 and 2 allowed and 2 current, up tries 3, then
// takes 0. If no other type is allowed, the current one stays.
void CourtSelectPage::nextCourt(bool up) {
  if (up) {
    for (std::int32_t t = courtType_ + 1; t <= 3; ++t)
      if (StadiumAllowsCourt(stadium_, t)) return void(courtType_ = t);
    for (std::int32_t t = 0; t < courtType_; ++t)
      if (StadiumAllowsCourt(stadium_, t)) return void(courtType_ = t);
  } else {
    for (std::int32_t t = courtType_ - 1; t >= 0; --t)
      if (StadiumAllowsCourt(stadium_, t)) return void(courtType_ = t);
    for (std::int32_t t = 3; t > courtType_; --t)
      if (StadiumAllowsCourt(stadium_, t)) return void(courtType_ = t);
  }
}

bool CourtSelectPage::handleInput(ui::MenuInput& input) {
  if (input.backPressed()) {
    ui::PlayBackSound();
    pageparts::SendToOwner(*this, ui::kEventBack);
  }
  if (input.confirmPressed()) {
    // A locked venue can be browsed but not confirmed: it gives the error sound and no event, so
    // the owner stays on this step.
    if (sharedStadiumLocks != nullptr && sharedStadiumLocks->isLocked(stadium_)) {
      ui::PlayErrorSound();
    } else {
      ui::PlayAcceptSound();
      pageparts::SendToOwner(*this, ui::kEventForward);
    }
  }
  if (input.rightHeld()) {
    nextStadium(1);
  } else if (input.leftHeld()) {
    nextStadium(-1);
  }
  if (input.upPressed()) {
    ui::PlayMoveSound();
    nextCourt(true);
  } else if (input.downPressed()) {
    ui::PlayMoveSound();
    nextCourt(false);
  }
  return false;
}

int CourtSelectPage::draw() {
  const ui::WidgetRect& bar = stadiumBar_.rect();
  // The carousel is drawn only in the preview pass, where this viewport clips the neighbouring
  // cards. With the bar's rect from build() it is 68, 140, 228 by 181.
  ui::previewViewport =
      ui::IntRect{static_cast<std::int32_t>(std::lround(bar.x + 3.0f)), static_cast<std::int32_t>(std::lround(bar.y)),
                  static_cast<std::int32_t>(std::lround(bar.width - 5.0f)),
                  static_cast<std::int32_t>(std::lround(bar.height + 40.0f))};
  // The hint shows during the positive half of the sine, so it blinks evenly. The arrows below
  // sway by up to 5 units on the same sine.
  if (std::sin(8.0f * ui::uiClock) > 0.0f) {
    hintSprite_.show();
    hintRow_.show();
  } else {
    hintSprite_.hide(false);
    hintRow_.hide(false);
  }
  surfaceView_.setRotation(30.0f, 72.0f * ui::uiClock, 0.0f);
  const float e = 5.0f * std::sin(8.0f * ui::uiClock);
  arrows_[0].setRect(15.0f + e, 10.0f, 11.0f, 26.0f);
  arrows_[1].setRect(207.0f - e, 10.0f, 11.0f, 26.0f);
  arrows_[2].setRect(15.0f, 20.0f + e, 26.0f, 11.0f);
  arrows_[3].setRect(15.0f, 140.0f - e, 26.0f, 11.0f);

  // Written every frame, so the record follows each change without a separate commit on confirm.
  // The options decide which of the two records receives it.
  if (SessionOptions* options = sharedSessionOptions) {
    if (!options->isTournament()) {
      if (MatchSettings* settings = sharedMatchSettings) {
        settings->setStadium(stadium_);
        settings->setCourtType(courtType_);
      }
    } else if (TournamentDraw* draw = sharedTournamentDraw) {
      draw->setStadium(stadium_);
      draw->setCourtType(courtType_);
    }
  }
  // A slide lasts 0.2 in the units of uiFrameTime. The clamp makes it end at exactly 1, the value
  // nextStadium() waits for.
  slide_ = std::min(1.0f, slide_ + ui::uiFrameTime * 5.0f);

  float offset = 0.0f;
  std::int32_t centre = stadium_;
  // The slide has two halves. Going from venue 4 to 5, the first keeps 4 as centre and shifts the
  // row from 0 to -0.5 of a picture; the second centres 5 and runs from 0.5 to 0. Venue 5 stands
  // one picture to the right of 4, so the change of centre makes no jump. The other branch mirrors
  // this.
  if (direction_ == 1) {
    offset = slide_ < 0.5f ? -slide_ : 1.0f - slide_;
    centre = slide_ < 0.5f ? stadium_ - 1 : stadium_;
  } else {
    offset = slide_ < 0.5f ? slide_ : slide_ - 1.0f;
    centre = slide_ < 0.5f ? stadium_ + 1 : stadium_;
  }
  const std::int32_t w =
      static_cast<std::int32_t>(pictures_[0].sourceRect().width > 0 ? pictures_[0].sourceRect().width : kPictureWidth);
  const std::int32_t barWidth = static_cast<std::int32_t>(std::lround(bar.width));
  // Left edge of card 0, chosen so that card 2 is centred in the bar at rest. With bar and picture
  // both 233 wide it is 116 - 116 - 466 = -466, which puts card 2 at 0; an offset of -0.25 moves
  // the row about 58 to the left.
  const std::int32_t x0 = static_cast<std::int32_t>(
      std::lround(static_cast<float>(barWidth / 2 - w / 2 - 2 * w) + offset * static_cast<float>(w)));
  for (std::int32_t k = 0; k < kCards; ++k) {
    const std::int32_t venue = Wrap(centre - 2 + k);
    StadiumCard& card = cards_[static_cast<std::size_t>(k)];
    card.setStadium(venue, sharedStadiumLocks);
    card.setPicture(&pictures_[static_cast<std::size_t>(venue)]);
    card.setRect(static_cast<float>(x0 + k * w), 10.0f, card.rect().width, card.rect().height);
    // The court caption waits until the slide has settled, while the surface model below changes
    // at once. With 24 venues and five cards, no venue appears twice.
    if (venue == stadium_ && std::fabs(slide_ - 1.0f) < 0.01f) courtBar_.setCaptionId(kCourtTextIds[courtType_ & 3]);
  }
  surfaceView_.setModel(&surfaces_[static_cast<std::size_t>(courtType_ & 3)]);

  char16_t caption[16];
  const int cls = StadiumClass(stadium_) + 1;
  const char* digits = "0123456789";
  std::int32_t n = 0;
  // The loop also visits the literal's terminator, hence the break. Six characters, one digit and
  // the final zero fit in the 16.
  for (const char16_t c : u"Class ") {
    if (c == 0) break;
    caption[n++] = c;
  }
  // There is room for one digit only; a class number outside 0..9 is shown as 0.
  caption[n++] = static_cast<char16_t>(digits[cls >= 0 && cls <= 9 ? cls : 0]);
  caption[n] = 0;
  stadiumBar_.setCaption(caption);
  WideName name;
  StadiumDisplayName(stadium_, name);
  stadiumName_.setCountedText(&name);
  return 0;
}
