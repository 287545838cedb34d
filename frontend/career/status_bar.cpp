/*
 * Draws a strip with the career's key figures. build lays out the captions beside the value
 * labels, load fetches the image that the base sprite shows, and draw rewrites the values from the
 * profile before the sprite itself is drawn. Without a profile the values keep their last text.
 */
#include "frontend/career/status_bar.h"

#include "career/career_profile.h"
#include "frontend/career/page_kit.h"
#include "ui/easing.h"

namespace career {

namespace {

constexpr ui::IntRect kStripSource{0, 0, 640, 45};
constexpr float kScale = 0.2f;

}  // namespace

int CareerStatusBar::build() {
  setImage(&strip_);
  BindLabel(partnerCaption_, u"Partner:", 54, 2, kScale, kWhite);
  BindLabel(playerCaption_, u"Player:", 54, 22, kScale, kWhite);
  BindLabel(dateCaption_, u"Date:", 484, 2, kScale, kWhite, 1);
  BindLabel(accountCaption_, u"Account:", 484, 22, kScale, kWhite, 1);
  BindLabel(money_, nullptr, 497, 22, kScale, kWhite);
  BindLabel(date_, nullptr, 497, 2, kScale, kWhite);
  // Its caption is part of the strip.
  BindLabel(rank_, nullptr, 347, 22, kScale, kWhite);
  // These two texts only fill the value labels until the first draw with a profile puts the names
  // in.
  BindLabel(player_, u"Player:", 133, 22, kScale, kWhite);
  BindLabel(partner_, u"Partner:", 133, 1, kScale, kWhite);
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&partnerCaption_),
                            static_cast<ui::MenuWidget*>(&playerCaption_), static_cast<ui::MenuWidget*>(&dateCaption_),
                            static_cast<ui::MenuWidget*>(&accountCaption_), static_cast<ui::MenuWidget*>(&money_),
                            static_cast<ui::MenuWidget*>(&rank_), static_cast<ui::MenuWidget*>(&date_),
                            static_cast<ui::MenuWidget*>(&player_), static_cast<ui::MenuWidget*>(&partner_)}) {
    // Labels already added are skipped, so build can run again.
    if (!hasChild(w) && addChild(w) != 0) return -1;
  }
  return 0;
}

int CareerStatusBar::load() {
  if (const int r = LoadMenuImage(strip_, "cbotbar", kStripSource); r != 0) return r;
  loaded_ = true;
  return 0;
}

void CareerStatusBar::release() {
  strip_.release();
  loaded_ = false;
}

int CareerStatusBar::draw() {
  if (const CareerProfile* p = Profile()) {
    // AppendMoney adds to the text, so the old amount has to go first.
    money_.clear();
    AppendMoney(money_, p->money());
    rank_.clear();
    AppendFormatted(rank_, "%d", p->worldRank());
    // The date is repacked field by field in the order the record takes it: low, high, day, month,
    // year.
    const CalendarDate today = p->currentDate();
    const ui::DateRecord record{{static_cast<std::int32_t>(today.low), static_cast<std::int32_t>(today.high), today.day,
                                 today.month, today.year}};
    char16_t text[ui::kFormatBufferSize];
    date_.setText(ui::FormatDate(record, text, true));
    player_.clear();
    player_.setCounted(p->playerName().text.data(), p->playerName().length);
    // Index -1 asks for the hired partner and is used only when there is one. A null name ends as
    // "none", just like having no partner.
    const WideName* partner = p->hasPartner() ? p->offerName(-1) : nullptr;
    if (partner != nullptr)
      partner_.setCounted(partner->text.data(), partner->length);
    else
      partner_.setText(u"none");
  }
  return SpriteWidget::draw();
}

}  // namespace career
