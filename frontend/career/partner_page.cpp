/*
 * Drives a page with a framed list of rows that is either the world ranking (mode 1) or the
 * partner offers (mode 0). Build lays out the widgets, load brings the pictures, and show puts the
 * rows that are needed into the list and writes their captions. From then on draw follows the
 * focused row with the info box, the preview and the row colours. A chosen row passes the input
 * from the list to the dialog, perhaps on to the hire question, and back to the list. All steps
 * turn a row into an offer through offerAt, where -1 is the hired partner.
 */
#include "frontend/career/partner_page.h"

#include "career/career_profile.h"
#include "career/ranking_list.h"
#include "frontend/shared_records.h"
#include "game/sim/player_attributes.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/widgets/menu_input_reader.h"

namespace career {

namespace {

constexpr ui::IntRect kRowSource{0, 0, 256, 20};

// The ranking list's key for a sex: 1 for male, 0 for female.
int PlayerSex(const CareerProfile& p) { return p.isMale() ? 1 : 0; }

// The rows' capsules are drawn this far in from each end of a row, and round
// off over their half height.
constexpr float kRowInset = 8.0f;
constexpr float kRowHalfHeight = 10.0f;
constexpr float kTextScale = 0.2f;
// The balance ends this far in from the list's right edge (245 in the 256
// wide list the page builds).
constexpr float kMoneyInset = 11.0f;

// A text wider than the room it has is drawn smaller, so that it ends there.
void FitText(ui::OwnedTextLabel& label, float scale, float room) {
  // The full scale is set first, so a shorter text gets its size back after a long one had been
  // shrunk.
  label.setScale(scale);
  ui::TextRenderer* r = label.renderer();
  if (r == nullptr || label.count() <= 0) return;
  const float width = static_cast<float>(r->textWidth(label.characters(), static_cast<std::uint32_t>(label.count()),
                                                      label.font(), scale, label.spacing()));
  // The scale shrinks in proportion: a text 200 wide at 0.2 with room for 160 is drawn at 0.16.
  // With no room at all the scale is left alone rather than becoming zero or negative.
  if (width > room && room > 0.0f) label.setScale(scale * room / width);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The framed list

int RankingListView::setup(std::int32_t mode) {
  mode_ = mode;
  outlineSprite_.setImage(&outline_);
  innerSprite_.setImage(&inner_);
  // One colour for each of the four outline pieces in the order loadFrames brings them: top, two
  // middle pieces, bottom.
  const std::uint32_t colours[4] = {0xFFC9CED2, 0xFF29243F, 0xFF575175, 0xFFC9CED2};
  for (int i = 0; i < 4; ++i) outline_.setPieceColour(i, colours[i]);
  titleRow_.setRect(0, 3, rect_.width, 10);
  BindLabel(title_, mode == 1 ? u"WORLD RANKING" : u"CHOOSE PARTNER", 0, 0, 0.2f, kBlack);
  if (!titleRow_.hasChild(&title_) && titleRow_.addChild(&title_) != 0) return -1;
  BindLabel(ownRank_, u"rank", 14, 273, 0.2f, kWhite);
  BindLabel(account_, u"account", 14, 293, 0.2f, kBlack);
  BindLabel(money_, u"money", 245, 293, 0.2f, kBlack, 1);
  attachArrows();
  return 0;
}

int RankingListView::loadFrames() {
  if (ui::sharedDataPath == nullptr) return -1;
  ui::DataPath& path = *ui::sharedDataPath;
  // Emptied first, so that a second load does not start behind the old pieces and shift the
  // indices below.
  outline_.release();
  inner_.release();
  if (const int r = outline_.loadPart(path, "xoutlt", {0, 0, 237, 23}); r != 0) return r;
  for (int i = 0; i < 2; ++i)
    if (const int r = outline_.loadPart(path, "xoutlm", {0, 0, 237, 32}); r != 0) return r;
  if (const int r = outline_.loadPart(path, "xoutlb", {0, 0, 237, 24}); r != 0) return r;
  // The two middle pieces, 250 + 20, must equal the inner frame's 270, so that both frames end at
  // the same height.
  outline_.setPieceHeight(1, 250);
  outline_.setPieceHeight(2, 20);
  if (const int r = inner_.loadPart(path, "xoutlct", {0, 0, 237, 23}); r != 0) return r;
  if (const int r = inner_.loadPart(path, "xoutlcm", {0, 0, 237, 32}); r != 0) return r;
  if (const int r = inner_.loadPart(path, "xoutlcb", {0, 0, 237, 24}); r != 0) return r;
  inner_.setPieceHeight(1, 270);
  return loadArrows(path);
}

void RankingListView::releaseFrames() {
  outline_.release();
  inner_.release();
  releaseArrows();
}

int RankingListView::draw() {
  // Only in the main pass: the rows' own pass draws the list again.
  if (!decorate_) return 0;
  if (const CareerProfile* p = Profile()) {
    ownRank_.clear();
    AppendFormatted(ownRank_, "%d : ", p->worldRank());
    // A name is a counted record: its length, then its units.
    ownRank_.appendCounted(&p->playerName(), WideName::kUnits);
    account_.setText(u"Account");
    money_.clear();
    AppendMoney(money_, p->money());
  }
  // The list is narrower once shown than as built: the texts keep to its
  // frame.
  titleRow_.setRect(0, 3, rect_.width, 10);
  const ui::WidgetRect& own = ownRank_.rect();
  // The same margin is kept on both sides: with the text at 14 and a list 200 wide, 172 is left
  // for rank and name.
  ownRank_.setRect(own.x, own.y, rect_.width - 2.0f * own.x, own.height);
  FitText(ownRank_, kTextScale, rect_.width - 2.0f * own.x);
  const ui::WidgetRect& money = money_.rect();
  // At the shown width of 200 the balance ends at 189.
  money_.setRect(rect_.width - kMoneyInset, money.y, money.width, money.height);
  for (ui::SpriteWidget* s : {&outlineSprite_, &innerSprite_}) s->setRect(0, 0, rect_.width, rect_.height);
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&outlineSprite_), static_cast<ui::MenuWidget*>(&innerSprite_),
                            static_cast<ui::MenuWidget*>(&titleRow_), static_cast<ui::MenuWidget*>(&ownRank_),
                            static_cast<ui::MenuWidget*>(&account_), static_cast<ui::MenuWidget*>(&money_)}) {
    // Each decoration is a child only while it is drawn. It has to leave again, even after a
    // failed draw, because the page counts the list's children as rows and casts them to row
    // entries.
    if (addChild(w) != 0) continue;
    const int r = w->drawTree();
    removeChild(w);
    if (r != 0) return r;
  }
  return 0;
}

// The frame and texts are drawn first, with the flag set, and the rows after them through the base
// class. The flag is cleared before the error test, so a failed draw cannot leave it set for the
// next pass.
int RankingListView::drawTree() {
  if (!visible_) return 0;
  layout();
  decorate_ = true;
  const int r = draw();
  decorate_ = false;
  if (r != 0) return r;
  return ClippedPageList::drawTree();
}

// ---------------------------------------------------------------------------------------------
// The page

int PartnerPage::offerAt(int row) const {
  const CareerProfile* p = Profile();
  if (mode_ == 1) return row;
  return p != nullptr && p->hasPartner() ? row - 1 : row;
}

int PartnerPage::build() {
  if (const int r = BindTitle(title_, mode_ == 1 ? 94 : 98); r != 0) return r;
  list_.setRect(350, 80, 256, 250);
  if (const int r = list_.setup(mode_); r != 0) return r;
  list_.setClip(true);
  // The window's height of 195 is just eight rows of 20 with seven gaps of 5. Row height, gap, row
  // count and window belong together.
  list_.setClipWindow({0, 141, 640, 195});
  list_.focusFirst = false;
  for (ui::TextListEntry& row : rows_) {
    row.setRect(0, 0, 256, 20);
    if (const int r = row.build(&plainImage_, &plainImage_, u"rank"); r != 0) return r;
    row.setTitleScale(kTextScale);
    row.setTitleColour(kWhite);
    row.caption().setColour(kWhite);
    row.setTitleX(20);
    if (!list_.hasChild(&row) && list_.addChild(&row) != 0) return -1;
  }
  list_.setWindow(8);
  list_.setListener(this);
  list_.setGap(5);
  list_.arrowInFlow = false;
  list_.setTop(28.0f);
  list_.setArrowOffsets({15, 30, 5});
  statusBox_.setRect(50, 280, 256, 106);
  if (const int r = statusBox_.build(); r != 0) return r;
  if (previewWidget_ != nullptr) {
    previewWidget_->setRect(213, 335, 100, 100);
    // Its own scale reaches only its children, of which the box has none.
    previewWidget_->setScale(1.65f);
  }
  dialog_.setRect(192, 160, 256, 100);
  if (const int r = dialog_.setup(mode_ == 1 ? PartnerOfferDialog::kRanking : PartnerOfferDialog::kPartner); r != 0)
    return r;
  // The dialog starts hidden and without input; only a chosen row opens it.
  dialog_.hide(true);
  dialog_.deactivate();
  infoBox_.setRect(350, 80, 256, 200);
  if (const int r = infoBox_.build(); r != 0) return r;
  if (const int r = hire_.setTextIds(146, 147, 148, -1); r != 0) return r;
  // The preview is optional, so a null entry is skipped. The hire question is not listed here: it
  // is opened with the page as its listener when it is needed.
  ui::MenuWidget* children[] = {&title_, &list_, previewWidget_, &dialog_};
  for (ui::MenuWidget* w : children)
    if (w != nullptr && !hasChild(w) && addChild(w) != 0) return -1;
  dialog_.setOverlayPass(true);
  return 0;
}

int PartnerPage::load() {
  // Both images use the same picture and shape and differ only in colour, which is how the focused
  // row stands out. The 10 and 8 repeat kRowHalfHeight and kRowInset, which show uses to find the
  // room for a name, so they must stay equal.
  for (ui::CapsuleImage* image : {&focusedImage_, &plainImage_}) {
    if (const int r = LoadMenuImage(*image, "xcircle", kRowSource); r != 0) return r;
    image->setHalfHeight(10.0f);
    image->setInsets(8.0f, 8.0f);
  }
  focusedImage_.setCapsuleColour(0x8F8BA5);
  plainImage_.setCapsuleColour(0x575175);
  if (const int r = list_.loadFrames(); r != 0) return r;
  if (const int r = statusBox_.load(); r != 0) return r;
  if (const int r = dialog_.load(); r != 0) return r;
  if (const int r = infoBox_.load(); r != 0) return r;
  if (const int r = hire_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void PartnerPage::release() {
  focusedImage_.release();
  plainImage_.release();
  list_.releaseFrames();
  statusBox_.release();
  dialog_.release();
  infoBox_.release();
  hire_.release();
  loaded_ = false;
}

// Fills the list from the profile as it is now, so it also serves as the refresh after a hire.
// Without a profile the list ends up with no rows.
void PartnerPage::show() {
  const CareerProfile* p = Profile();
  statusBox_.update(focusedRow(), mode_);
  if (mode_ == 1) {
    statusBox_.show();
    infoBox_.hide(true);
  } else {
    statusBox_.hide(true);
    infoBox_.show();
  }
  list_.setRect(330, 90, 200, 250);
  list_.setWindow(8);
  list_.setTop(50.0f);
  // The rows as wide as the shown list (they were built 256 wide, past its
  // frame), and a name too long for its row drawn smaller.
  const float rowWidth = list_.rect().width;
  // A shown row of 200 leaves 200 - 8 - 10 = 182 up to where the right end starts to round off. A
  // caption that starts at 20 then has 162.
  const float room = rowWidth - kRowInset - kRowHalfHeight;
  // The rows are laid in again in their order, so that a row that comes back
  // (the hired partner's) stands first.
  for (ui::TextListEntry& row : rows_) list_.removeChild(&row);
  if (p != nullptr && mode_ == 1) {
    const int sex = PlayerSex(*p);
    for (int i = 0; i < kRows; ++i) {
      list_.addChild(&rows_[i]);
      ui::OwnedTextLabel& c = rows_[i].caption();
      c.clear();
      // The caption is built in two steps, the number and then the name. If no name is found the
      // row still shows its rank.
      AppendFormatted(c, "%d ", i + 1);
      WideName name;
      if (sharedRankingList != nullptr && sharedRankingList->nameAt(sex, i, &name) == 0)
        c.appendCounted(&name, WideName::kUnits);
    }
  } else if (p != nullptr) {
    // This shift is the reverse of offerAt, and the two must agree or a chosen row would open the
    // wrong offer.
    const int first = p->hasPartner() ? 1 : 0;
    if (first == 1) {
      list_.addChild(&rows_[0]);
      rows_[0].caption().setText(u"Current Partner");
    }
    // Offer k stands in row k + first; the rows end at the last one.
    for (int k = 0; k < p->offerCount() && k + first < kRows; ++k) {
      ui::TextListEntry& row = rows_[k + first];
      list_.addChild(&row);
      const WideName* name = p->offerName(k);
      if (name != nullptr)
        row.caption().setCounted(name->text.data(), name->length);
      else
        row.caption().clear();
    }
  }
  // Rows outside the list are sized too, which does no harm and keeps the loop independent of the
  // mode.
  for (ui::TextListEntry& row : rows_) {
    row.setRect(row.rect().x, row.rect().y, rowWidth, row.rect().height);
    FitText(row.caption(), kTextScale, room - row.caption().rect().x);
  }
  MenuPage::show();
}

void PartnerPage::fillInfoBox(const CareerProfile& p, int row) {
  if (mode_ == 1) {
    const RankedPlayer* ranked =
        sharedRankingList != nullptr ? sharedRankingList->recordAt(PlayerSex(p), row) : nullptr;
    infoBox_.setData(ranked != nullptr ? &ranked->attributes : nullptr, &p.playerName(), p.worldRank());
    return;
  }
  // For the hired partner this is -1, which the profile's getters take like an offer's index.
  const int o = offerAt(row);
  infoBox_.setData(p.offerAttributes(o), p.offerName(o), p.offerWorldRank(o));
  infoBox_.setContract(p.offerWorldRank(o), p.offerDays(o), p.offerCost(o));
}

// The info box and preview are refilled on each call, so they follow the focus without waiting for
// an event.
int PartnerPage::draw() {
  const CareerProfile* p = Profile();
  const int r = focusedRow();
  if (p != nullptr) fillInfoBox(*p, r);
  if (p != nullptr && preview_ != nullptr) {
    if (mode_ == 1) {
      const RankedPlayer* ranked =
          sharedRankingList != nullptr ? sharedRankingList->recordAt(PlayerSex(*p), r) : nullptr;
      // A ranked player brings a stored appearance, while an offer is dressed by its outfit
      // number.
      if (ranked != nullptr) preview_->setAppearanceLooks(ranked->attributes.character, ranked->appearance);
    } else if (const PlayerAttributes* a = p->offerAttributes(offerAt(r))) {
      preview_->setOutfitLooks(a->character, a->outfit);
    }
  }
  for (int i = 0; i < list_.childCount(); ++i) {
    // The cast holds because only rows stay in the list; its decorations are added and removed
    // within its own draw.
    auto* row = static_cast<ui::TextListEntry*>(list_.child(i));
    if (row == nullptr) continue;
    ui::CapsuleImage* image = i == r ? &focusedImage_ : &plainImage_;
    row->setImages(image, image);
  }
  return 0;
}

bool PartnerPage::handleInput(ui::MenuInput& input) {
  if (input.backPressed()) {
    ui::PlayBackSound();
    deactivate();
  }
  return false;
}

// The input goes on to the list, so that its rows can be moved through at once.
void PartnerPage::activate() {
  MenuWidget::activate();
  list_.activate();
}

void PartnerPage::focusOwnRank() {
  const CareerProfile* p = Profile();
  if (p == nullptr) return;
  // Rank 1 is row 0. A rank of 0 or one past the attached rows leaves the focus where it is. The
  // rows are attached in show, so that has to come first.
  const int row = p->worldRank() - 1;
  if (row >= 0 && row < list_.childCount()) list_.focusChild(list_.child(row));
}

void PartnerPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  CareerProfile* p = Profile();
  const int r = focusedRow();
  // The offer is worked out from the focused row again for each event, not remembered from the
  // choice. The focus must therefore stay put from choosing a row until the hire question is
  // answered.
  const int o = offerAt(r);
  if (sender == &hire_) {
    if (code == ui::kEventAnswerA) {
      if (p != nullptr) p->hirePartner(o);
      hire_.close();
      list_.activate();
      // After the hire the rows have to be laid in again, because "Current Partner" now takes row
      // 0 and the offers move.
      show();
    } else if (code == ui::kEventAnswerB) {
      hire_.close();
      list_.activate();
    }
    return;
  }
  if (sender == &dialog_) {
    if (code != ui::kEventBack) return;
    if (dialog_.buyFlag()) {
      // The flag is cleared before the tests, so a refused purchase cannot carry over to the next
      // closing.
      dialog_.clearBuyFlag();
      // The dialog sets the flag for whatever it shows, so the conditions are tested here: offers
      // mode, a real offer and not the hired partner's -1, and enough money. If one fails, the
      // list simply gets the input back.
      if (mode_ == 0 && o >= 0 && p != nullptr && p->canAffordOffer(o)) {
        AskToSpend(hire_, u"HIRE PARTNER", u"Hire this partner for", *p, p->offerCost(o));
        hire_.open(this);
        // The list stays inactive here, since the question now has the input; either answer
        // activates the list again.
        return;
      }
    }
    list_.activate();
    return;
  }
  if (sender == &list_ && code == ui::kEventFocused) {
    statusBox_.update(mode_ == 0 ? o : r, mode_);
    return;
  }
  if (sender == &list_ && code == ui::kEventRowChosen) {
    // The list gives up its input before the dialog takes it, so one press cannot move the rows
    // behind the popup. The dialog is filled before it is shown.
    list_.deactivate();
    dialog_.setOffer(mode_ == 0 ? o : r);
    dialog_.show();
    dialog_.activate();
  }
}

}  // namespace career
