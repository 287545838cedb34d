/*
 * Runs one popup in two forms, a ranked player or an offered partner, chosen by the mode that
 * setup stores. Setup comes first, since load, setOffer, draw and handleInput all branch on that
 * mode. The caller then passes an index to setOffer, which fills the labels and the skill panel
 * from the ranking list or the profile. Draw decides on each call which lines and buttons are
 * visible. Input closes the popup with one and the same event, and the buy flag tells the listener
 * whether the player wants the offer.
 */
#include "frontend/career/partner_dialog.h"

#include "career/career_profile.h"
#include "career/ranking_list.h"
#include "frontend/career/page_kit.h"
#include "frontend/shared_records.h"
#include "game/sim/player_attributes.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace career {

namespace {

constexpr ui::IntRect kButtonSource{0, 0, 32, 32};
// One label carries the words for both buttons, the spaces setting them apart. The second text
// drops "buy" for an offer that cannot be bought.
constexpr const char16_t* kBuyCaption = u"close             buy";
constexpr const char16_t* kCloseCaption = u"close             ";

}  // namespace

// The first three values are sex, character and outfit, so skill 0 lands in value 3. Values
// without a skill stay 0.
void FillSkillPanel(ui::CaptionedPanel& panel, const PlayerAttributes& a) {
  float values[ui::CaptionedPanel::kValues] = {};
  values[0] = static_cast<float>(a.sex);
  values[1] = static_cast<float>(a.character);
  values[2] = static_cast<float>(a.outfit);
  // Both bounds are needed: the loop ends with the skills or with the panel's last value,
  // whichever comes first.
  for (std::size_t k = 0; k < a.skills.size() && k + 3 < ui::CaptionedPanel::kValues; ++k) values[k + 3] = a.skills[k];
  panel.setValues(values);
}

int PartnerOfferDialog::setup(std::uint8_t mode) {
  mode_ = mode;
  const bool ranking = mode == kRanking;
  outlineSprite_.setImage(&outline_);
  innerSprite_.setImage(&inner_);
  for (ui::SpriteWidget* s : {&outlineSprite_, &innerSprite_}) s->setRect(0, 0, rect_.width, rect_.height);
  // One colour for each outline piece that load brings, in the same order: the top, four middle
  // pieces, the bottom. Only the fourth depends on the mode.
  const std::uint32_t colours[6] = {0xFFC9CED2, 0xFF8F8BA5, 0xFF575175, ranking ? 0xFF575175u : 0xFF8F8BA5u,
                                    0xFF575175, 0xFFC9CED2};
  for (int i = 0; i < 6; ++i) outline_.setPieceColour(i, colours[i]);

  nameRow_.setRect(0, 2, 256, 10);
  BindLabel(name_, nullptr, 0, 0, 0.2f, kBlack);
  if (const int r = rankCaption_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 130, 1); r != 0) return r;
  rankCaption_.setRect(15, 23, 0, 0);
  rankCaption_.setScale(0.2f);
  rankCaption_.setColour(kWhite);
  if (const int r = closeCaption_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 131, 1); r != 0) return r;
  // The ranking has no duration and cost lines. These take two steps of 20, so its caption, first
  // button and skills all stand 40 higher than in an offer: 103 for 143, 100 for 140, 43 for 83.
  closeCaption_.setRect(185, ranking ? 103 : 143, 0, 0);
  closeCaption_.setScale(0.2f);
  closeCaption_.setColour(kBlack);
  BindLabel(rankValue_, nullptr, 240, 23, 0.2f, kWhite, 1);
  BindLabel(durationCaption_, u"Duration :", 15, 43, 0.2f, kWhite);
  BindLabel(durationValue_, nullptr, 240, 43, 0.2f, kWhite, 1);
  BindLabel(costCaption_, u"Cost :", 15, 63, 0.2f, kWhite);
  BindLabel(costValue_, nullptr, 240, 63, 0.2f, kWhite, 1);
  BindLabel(buttons_, kBuyCaption, 27, 143, 0.2f, kBlack);
  firstSprite_.setImage(&firstImage_);
  secondSprite_.setImage(&secondImage_);
  // The ranking's only visible button stands on the right, at 236. An offer has its first button
  // on the left and the second at 236.
  if (ranking)
    firstSprite_.setRect(236, 100, 32, 33);
  else
    firstSprite_.setRect(-9, 140, 32, 33);
  secondSprite_.setRect(236, 140, 32, 33);
  firstSprite_.clamp = true;
  secondSprite_.clamp = true;
  skills_.setRect(15, ranking ? 43 : 83, 256, 200);
  if (const int r = skills_.build(); r != 0) return r;

  if (!nameRow_.hasChild(&name_) && nameRow_.addChild(&name_) != 0) return -1;
  // Just one of the two captions is attached, so a dialog set up for one mode cannot simply be
  // switched to the other by calling setup again: the earlier caption would remain a child.
  ui::MenuWidget* children[] = {
      &outlineSprite_,
      &innerSprite_,
      &nameRow_,
      &rankCaption_,
      &rankValue_,
      &durationCaption_,
      &durationValue_,
      &costCaption_,
      &costValue_,
      &skills_,
      ranking ? static_cast<ui::MenuWidget*>(&closeCaption_) : static_cast<ui::MenuWidget*>(&buttons_),
      &firstSprite_,
      &secondSprite_};
  for (ui::MenuWidget* w : children)
    if (!hasChild(w) && addChild(w) != 0) return -1;
  return 0;
}

int PartnerOfferDialog::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  ui::DataPath& path = *ui::sharedDataPath;
  const bool ranking = mode_ == kRanking;
  // Both frames are emptied first, so that loading again starts from piece 0 and the indices used
  // below still fit.
  outline_.release();
  inner_.release();
  if (const int r = outline_.loadPart(path, "xoutlt", {0, 0, 237, 23}); r != 0) return r;
  for (int i = 0; i < 4; ++i)
    if (const int r = outline_.loadPart(path, "xoutlm", {0, 0, 237, 32}); r != 0) return r;
  if (const int r = outline_.loadPart(path, "xoutlb", {0, 0, 237, 24}); r != 0) return r;
  // The four middle heights must add up to the inner frame's middle piece, or the two frames end
  // at different places. The ranking has 20 + 10 + 20 + 30 = 80, an offer 20 + 20 + 20 + 60 = 120.
  outline_.setPieceHeight(1, 20);
  outline_.setPieceHeight(2, ranking ? 10 : 20);
  outline_.setPieceHeight(3, 20);
  outline_.setPieceHeight(4, ranking ? 30 : 60);
  if (const int r = inner_.loadPart(path, "xoutlct", {0, 0, 237, 23}); r != 0) return r;
  if (const int r = inner_.loadPart(path, "xoutlcm", {0, 0, 237, 32}); r != 0) return r;
  if (const int r = inner_.loadPart(path, "xoutlcb", {0, 0, 237, 24}); r != 0) return r;
  inner_.setPieceHeight(1, ranking ? 80 : 120);
  if (const int r = LoadMenuImage(firstImage_, ranking ? "xcbuta" : "xcbutb", kButtonSource); r != 0) return r;
  // The ranking's second button is hidden every frame: without its picture
  // the dialog works all the same.
  if (const int r = LoadMenuImage(secondImage_, ranking ? "xcbutx" : "xcbuta", kButtonSource); r != 0 && !ranking)
    return r;
  loaded_ = true;
  return 0;
}

void PartnerOfferDialog::release() {
  outline_.release();
  inner_.release();
  firstImage_.release();
  secondImage_.release();
  loaded_ = false;
}

// The index is stored before the profile is looked at, because draw and offerIndex use it later.
// Without a profile the labels keep their old text.
void PartnerOfferDialog::setOffer(std::int32_t index) {
  index_ = index;
  const CareerProfile* p = Profile();
  if (p == nullptr) return;
  name_.clear();
  rankValue_.clear();
  if (mode_ == kRanking) {
    // The ranking list is kept by sex, 1 for male and 0 for female, and only the player's own sex
    // is looked up.
    const int sex = p->isMale() ? 1 : 0;
    WideName n;
    if (sharedRankingList != nullptr && sharedRankingList->nameAt(sex, index, &n) == 0)
      name_.setCounted(n.text.data(), n.length);
    // Positions count from 0 and ranks from 1, so position 0 shows "1". It is written even if no
    // name was found.
    AppendFormatted(rankValue_, "%d", index + 1);
    if (const RankedPlayer* r = sharedRankingList != nullptr ? sharedRankingList->recordAt(sex, index) : nullptr)
      FillSkillPanel(skills_, r->attributes);
    return;
  }
  if (const WideName* n = p->offerName(index)) name_.setCounted(n->text.data(), n->length);
  AppendFormatted(rankValue_, "%d", p->offerWorldRank(index));
  durationValue_.clear();
  AppendFormatted(durationValue_, "%d days", p->offerDays(index));
  costValue_.clear();
  AppendMoney(costValue_, p->offerCost(index));
  // An offer without attributes leaves the skill panel with the values it had.
  if (const PlayerAttributes* a = p->offerAttributes(index)) FillSkillPanel(skills_, *a);
}

// Visibility is set anew on each call, so it follows the player's money while the popup is open.
int PartnerOfferDialog::draw() {
  if (mode_ == kRanking) {
    for (ui::MenuWidget* w :
         {static_cast<ui::MenuWidget*>(&durationCaption_), static_cast<ui::MenuWidget*>(&durationValue_),
          static_cast<ui::MenuWidget*>(&costCaption_), static_cast<ui::MenuWidget*>(&costValue_),
          static_cast<ui::MenuWidget*>(&buttons_), static_cast<ui::MenuWidget*>(&secondSprite_)})
      w->hide(true);
    return 0;
  }
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&durationCaption_),
                            static_cast<ui::MenuWidget*>(&durationValue_), static_cast<ui::MenuWidget*>(&costCaption_),
                            static_cast<ui::MenuWidget*>(&costValue_), static_cast<ui::MenuWidget*>(&buttons_)})
    w->show();
  const CareerProfile* p = Profile();
  // The buy button needs an offer the player can pay for. Index -1 is the partner already hired,
  // which leaves nothing to buy.
  if (index_ != -1 && p != nullptr && p->canAffordOffer(index_)) {
    secondSprite_.show();
    buttons_.setText(kBuyCaption);
  } else {
    secondSprite_.hide(true);
    buttons_.setText(kCloseCaption);
  }
  return 0;
}

// Back is tested first and wins if both are pressed. The flag has to be set before notify, since
// the listener reads it inside that call. The result is false on each path.
bool PartnerOfferDialog::handleInput(ui::MenuInput& input) {
  const bool back = input.backPressed();
  const bool confirm = input.confirmPressed();
  if (back || (confirm && mode_ == kRanking)) {
    ui::PlayBackSound();
    buy_ = 0;
  } else if (confirm) {
    // Set even for an offer that cannot be afforded: the page asks again.
    ui::PlayAcceptSound();
    buy_ = 1;
  } else {
    return false;
  }
  deactivate();
  hide(true);
  notify(ui::kEventBack, parent_);
  return false;
}

}  // namespace career
