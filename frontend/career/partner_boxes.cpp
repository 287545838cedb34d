/*
 * Lays out and fills two cards of menu text from the career profile and from values handed in by
 * the caller. On each card build places the widgets, load brings the pictures and release gives
 * them back. The info box keeps rank, contract and attributes as plain values: its setters store
 * them, draw writes the contract lines and refreshRank writes the rank. The status box reads the
 * profile itself in update and keeps only the finished labels. A missing profile shows an account
 * of 0 on the first and leaves the second unchanged.
 */
#include "frontend/career/partner_boxes.h"

#include "career/career_profile.h"
#include "frontend/career/page_kit.h"
#include "frontend/career/partner_dialog.h"
#include "game/sim/wide_name.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace career {

namespace {

constexpr float kScale = 0.2f;

}  // namespace

// ---- info box --------------------------------------------------------------------------------------

int PartnerInfoBox::build() {
  const bool partner = mode_ == kPartner;
  const float width = rect_.width;
  // The four pieces stand on each other without a gap: 0 + 20 = 20, 20 + 20 = 40, 40 + 170 = 210.
  // A changed height has to move the tops below it.
  const float tops[4] = {0, 20, 40, 210};
  // In partner mode the last piece runs from 210 to 273, behind the contract lines at 210, 230 and
  // 250; otherwise it ends at 230.
  const float heights[4] = {20, 20, 170, partner ? 63.0f : 20.0f};
  for (int i = 0; i < 4; ++i) {
    sprites_[i].setImage(&images_[i]);
    sprites_[i].setRect(0, tops[i], 256, heights[i]);
  }
  if (const int r = rankCaption_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 130, 1); r != 0) return r;
  rankCaption_.setRect(10, 20, 0, 0);
  rankCaption_.setScale(kScale);
  rankCaption_.setColour(kWhite);
  if (const int r = closeCaption_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 131, 1); r != 0) return r;
  closeCaption_.setScale(kScale);
  closeCaption_.setColour(kBlack);
  // The hasChild test, here and below, lets build run again without adding a widget twice.
  if (!closeRow_.hasChild(&closeCaption_) && closeRow_.addChild(&closeCaption_) != 0) return -1;

  rankHolder_.setRect(0, 0, width - 10, rect_.height);
  BindLabel(rankValue_, nullptr, 144, 20, kScale, kWhite);
  if (!rankHolder_.hasChild(&rankValue_) && rankHolder_.addChild(&rankValue_) != 0) return -1;
  nameRow_.setRect(0, 0, width, 10);
  BindLabel(name_, partner ? u"PARTNERNAME" : u"NAME", 0, 4, kScale, kWhite);
  if (!nameRow_.hasChild(&name_) && nameRow_.addChild(&name_) != 0) return -1;
  BindLabel(durationLabel_, nullptr, 4, 210, kScale, kWhite);
  BindLabel(costLabel_, nullptr, 4, 230, kScale, kWhite);
  BindLabel(accountLabel_, nullptr, 4, 250, kScale, kWhite);
  skills_.setRect(8, 40, 256, 300);
  if (const int r = skills_.build(); r != 0) return r;

  for (ui::SpriteWidget& s : sprites_)
    if (!hasChild(&s) && addChild(&s) != 0) return -1;
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&rankHolder_), static_cast<ui::MenuWidget*>(&nameRow_),
                            static_cast<ui::MenuWidget*>(&rankCaption_), static_cast<ui::MenuWidget*>(&skills_)})
    if (!hasChild(w) && addChild(w) != 0) return -1;
  // The contract lines are bound in both modes but join the box only in partner mode.
  if (partner)
    for (ui::OwnedTextLabel* l : {&durationLabel_, &costLabel_, &accountLabel_})
      if (!hasChild(l) && addChild(l) != 0) return -1;
  return 0;
}

int PartnerInfoBox::load() {
  const char* names[4] = {"cmrboxt", "cmpboxc", "cmpboxm", "cmpboxb"};
  // The two middle pictures are 8 high and serve pieces of 20 and 170. The last height follows the
  // mode just as in build, so the two must change together.
  const std::int32_t heights[4] = {20, 8, 8, mode_ == kPartner ? 63 : 20};
  for (int i = 0; i < 4; ++i)
    if (const int r = LoadMenuImage(images_[i], names[i], {0, 0, 256, heights[i]}); r != 0) {
      // A failed picture also gives back those loaded before it, so the box never stays half
      // loaded.
      release();
      return r;
    }
  loaded_ = true;
  return 0;
}

void PartnerInfoBox::release() {
  for (ui::MenuImage& image : images_) image.release();
  loaded_ = false;
}

// The attributes are copied, so the caller's row need not outlive the call. Null attributes give
// default ones and a null name leaves the label empty. The rank is only stored here; its label
// changes in refreshRank.
void PartnerInfoBox::setData(const PlayerAttributes* attributes, const WideName* name, std::int32_t rank) {
  attributes_ = attributes != nullptr ? *attributes : PlayerAttributes{};
  FillSkillPanel(skills_, attributes_);
  name_.clear();
  if (name != nullptr) name_.setCounted(name->text.data(), name->length);
  rank_ = rank;
}

void PartnerInfoBox::refreshRank() {
  rankValue_.clear();
  AppendFormatted(rankValue_, "%d", rank_);
}

void PartnerInfoBox::show() {
  MenuWidget::show();
  refreshRank();
}

// The contract lines are written anew on each call, so values from setContract need no other
// refresh. setText drops the old line before the value is appended: a duration of 12 gives
// "Duration : 12".
int PartnerInfoBox::draw() {
  durationLabel_.setText(u"Duration : ");
  AppendFormatted(durationLabel_, "%d", duration_);
  costLabel_.setText(u"Cost : ");
  AppendMoney(costLabel_, cost_);
  accountLabel_.setText(u"Account :     $");
  const CareerProfile* p = Profile();
  AppendFormatted(accountLabel_, "%d", p != nullptr ? p->money() : 0);
  return 0;
}

// The box gives up input and hides before it notifies the parent, whose handler can then activate
// something else. The result is false either way; only the event tells of the closing.
bool PartnerInfoBox::handleInput(ui::MenuInput& input) {
  if (!input.backPressed()) return false;
  ui::PlayBackSound();
  deactivate();
  hide(true);
  notify(ui::kEventBack, parent_);
  return false;
}

// ---- status box ------------------------------------------------------------------------------------

int PartnerStatusBox::build() {
  sprite_.setImage(&image_);
  sprite_.setRect(0, 0, rect_.width, rect_.height);
  nameRow_.setRect(0, 0, rect_.width, 10);
  BindLabel(name_, nullptr, 0, 5, kScale, kWhite);
  if (!nameRow_.hasChild(&name_) && nameRow_.addChild(&name_) != 0) return -1;
  BindLabel(rank_, nullptr, 10, 26, kScale, kWhite);
  BindLabel(partner_, nullptr, 10, 51, kScale, kWhite);
  BindLabel(partnership_, nullptr, 10, 63, kScale, kWhite);
  BindLabel(accountCaption_, nullptr, 16, 79, kScale, kBlack);
  BindLabel(money_, nullptr, 150, 79, kScale, kWhite);
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&sprite_), static_cast<ui::MenuWidget*>(&nameRow_),
                            static_cast<ui::MenuWidget*>(&rank_), static_cast<ui::MenuWidget*>(&partner_),
                            static_cast<ui::MenuWidget*>(&accountCaption_), static_cast<ui::MenuWidget*>(&money_)})
    if (!hasChild(w) && addChild(w) != 0) return -1;
  return 0;
}

int PartnerStatusBox::load() {
  if (const int r = LoadMenuImage(image_, "cmpbox", {0, 0, 246, 93}); r != 0) return r;
  loaded_ = true;
  return 0;
}

void PartnerStatusBox::release() {
  image_.release();
  loaded_ = false;
}

// Mode 1 ignores the index. The other mode writes the rank alone and leaves the remaining labels
// as they were.
void PartnerStatusBox::update(std::int32_t index, std::int32_t mode) {
  const CareerProfile* p = Profile();
  if (p == nullptr) return;
  rank_.setText(u"Rank:");
  if (mode != 1) {
    AppendFormatted(rank_, "%d", p->offerWorldRank(index));
    return;
  }
  const WideName& own = p->playerName();
  name_.setCounted(own.text.data(), own.length);
  AppendFormatted(rank_, "%d", p->worldRank());
  partner_.setText(u"Partner:");
  partnership_.setText(u"Partnership:");
  // Index -1 stands for the hired partner and is asked for only when there is one. Without a name
  // the partner reads "none" and no days are added; with 12 days left the other line becomes
  // "Partnership:12 days".
  const WideName* hired = p->hasPartner() ? p->offerName(-1) : nullptr;
  if (hired != nullptr) {
    partner_.append(hired->text.data());
    AppendFormatted(partnership_, "%d", p->offerDays(-1));
    partnership_.append(u" days");
  } else {
    partner_.append(u"none");
  }
  accountCaption_.setText(u"Account:");
  money_.clear();
  AppendMoney(money_, p->money());
}

}  // namespace career
