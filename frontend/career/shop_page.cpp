/*
 * Runs the gear shop: a column of category buttons opens one grid of items at a time, and a box
 * below prices the item under the cursor. A category change in the selector hides the other grids
 * and writes the category to the profile, whose item queries take only an index and so depend on
 * it. ShopPage::draw works out the selection from the grid that is both active and visible, and
 * the item box reads it back through its page pointer. Back in the selector reaches the page as a
 * child event and deactivates it.
 */
#include "frontend/career/shop_page.h"

#include <cstdio>

#include "career/career_profile.h"
#include "career/item_catalogue.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace career {

namespace {

constexpr ui::IntRect kItemSource{0, 0, 48, 45};
constexpr ui::IntRect kIconSource{0, 0, 32, 32};
constexpr ui::IntRect kBoxSource{0, 0, 246, 93};
constexpr int kGridRows = 4;
// The values end inside the box's frame, as the balance does.
constexpr float kValueRight = 240.0f;
// The background box of each category's grid.
constexpr const char* kGridBoxes[4] = {"cgbox2", "cgbox4", "cgbox1", "cgbox3"};
// Indexed by the profile's bonus kind, so the order is fixed: kind 2 reads "Strength bonus", and
// kind 0 is the item without a bonus.
constexpr const char16_t* kBonusCaptions[5] = {u"No skill bonus", u"Energy bonus", u"Strength bonus", u"Accuracy bonus",
                                               u"Speed bonus"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Category selector

int GearCategorySelector::build() {
  // All five items are set up, but only those below categoryCount_ become children, so with four
  // categories the last one stays out of the tree. The hasChild tests let build run again without
  // adding a widget twice.
  for (int i = 0; i < kItemsBuilt; ++i) {
    ui::FontTextItem& item = items_[i];
    // The buttons stack without gaps, 45 high each: the fourth starts at 135 and ends at 180.
    item.setRect(290.0f, 45.0f * static_cast<float>(i), 48.0f, 45.0f);
    item.setImages(&selectedImages_[i], &normalImages_[i]);
    icons_[i].setImage(&iconImages_[i]);
    icons_[i].setRect(10.0f, 5.0f, 32.0f, 32.0f);
    if (!item.hasChild(&icons_[i]) && item.addChild(&icons_[i]) != 0) return -1;
    if (i < categoryCount_ && !hasChild(&item) && addChild(&item) != 0) return -1;
  }
  return 0;
}

int GearCategorySelector::load() {
  for (int i = 0; i < categoryCount_; ++i) {
    char name[24];
    // Image names count from 1: category 0 loads cibut1a for the selected state, cibut1 for the
    // normal one and cibut1i as its icon. The first failure returns at once, before loaded_ is
    // set.
    std::snprintf(name, sizeof name, "cibut%da", i + 1);
    if (const int r = LoadMenuImage(selectedImages_[i], name, kItemSource); r != 0) return r;
    std::snprintf(name, sizeof name, "cibut%d", i + 1);
    if (const int r = LoadMenuImage(normalImages_[i], name, kItemSource); r != 0) return r;
    std::snprintf(name, sizeof name, "cibut%di", i + 1);
    if (const int r = LoadMenuImage(iconImages_[i], name, kIconSource); r != 0) return r;
  }
  loaded_ = true;
  return 0;
}

void GearCategorySelector::release() {
  for (int i = 0; i < kItemsBuilt; ++i) {
    selectedImages_[i].release();
    normalImages_[i].release();
    iconImages_[i].release();
  }
  loaded_ = false;
}

// Stores the grid without owning it. An index outside 0 to 3 is ignored, and a null grid only
// empties the slot. The grid starts hidden, since showCategory decides which one is seen.
void GearCategorySelector::setGrid(int category, GearGrid* grid) {
  if (category < 0 || category >= kCategories) return;
  grids_[category] = grid;
  if (grid == nullptr) return;
  grid->setRect(48.0f, 0.0f, 244.0f, 201.0f);
  if (!hasChild(grid)) addChild(grid);
  grid->hide(false);
}

// The category must be 0 to 3, as it indexes grids_ unchecked. The profile is told before the grid
// is shown, so that price and ownership queries by index answer for the same category.
void GearCategorySelector::showCategory(int category) {
  category_ = category;
  if (CareerProfile* p = Profile()) p->setShopCategory(category);
  for (int i = 0; i < kCategories; ++i)
    if (grids_[i] != nullptr && i != category) grids_[i]->hide(false);
  if (grids_[category] != nullptr) grids_[category]->show();
}

// Each show starts over at the first category, whichever was open before.
void GearCategorySelector::show() {
  showCategory(0);
  MenuWidget::show();
}

void GearCategorySelector::closeAll() {
  for (ui::FontTextItem& item : items_) item.deselect();
}

bool GearCategorySelector::handleInput(ui::MenuInput& input) {
  // Only the current button pulses; the others are put back to full alpha on each call.
  for (int i = 0; i < categoryCount_; ++i) items_[i].setAlpha(i == category_ ? ui::MenuPulse() : 1.0f);
  if (!items_[category_].isSelected()) items_[category_].select();
  if (CareerProfile* p = Profile()) p->setShopCategory(category_);
  int next = category_;
  if (input.downPressed() && category_ < categoryCount_ - 1) {
    ui::PlayMoveSound();
    next = category_ + 1;
  } else if (input.upPressed() && category_ > 0) {
    ui::PlayMoveSound();
    next = category_ - 1;
  }
  // A move ends the call here, so a confirm or back pressed together with it is not acted on. The
  // old button is deselected before showCategory changes category_, and the next call selects the
  // new one.
  if (next != category_) {
    items_[category_].deselect();
    items_[category_].setAlpha(1.0f);
    showCategory(next);
    return false;
  }
  if (input.confirmPressed()) {
    ui::PlayAcceptSound();
    // The grid is already on show; activating it is what lets ShopPage::draw find a selection in
    // it.
    if (grids_[category_] != nullptr) grids_[category_]->activate();
  } else if (input.backPressed()) {
    ui::PlayBackSound();
    items_[category_].deselect();
    notify(ui::kEventBack, parent_);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Item box

int ShopItemBox::build() {
  backgroundSprite_.setImage(&background_);
  backgroundSprite_.setRect(0, 0, 246, 93);
  nameRow_.setRect(0, 5, 246, 10);
  if (const int r = name_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, -1, 1); r != 0) return r;
  name_.setScale(0.17f);
  name_.setColour(kWhite);
  BindLabel(bonusCaption_, nullptr, 10, 28, 0.2f, kWhite);
  BindLabel(bonusValue_, nullptr, kValueRight, 28, 0.2f, kWhite, 1);
  // The cost and account rows a little higher: lower, the account row ran
  // past the box's frame.
  BindLabel(costCaption_, u"Cost", 10, 50, 0.2f, kWhite);
  BindLabel(price_, nullptr, kValueRight, 50, 0.2f, kWhite, 1);
  BindLabel(accountCaption_, u"Account:", 16, 70, 0.2f, kWhite);
  BindLabel(balance_, nullptr, kValueRight, 70, 0.2f, kWhite, 1);
  if (!nameRow_.hasChild(&name_) && nameRow_.addChild(&name_) != 0) return -1;
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&backgroundSprite_), static_cast<ui::MenuWidget*>(&nameRow_),
                            static_cast<ui::MenuWidget*>(&bonusCaption_), static_cast<ui::MenuWidget*>(&bonusValue_),
                            static_cast<ui::MenuWidget*>(&costCaption_), static_cast<ui::MenuWidget*>(&price_),
                            static_cast<ui::MenuWidget*>(&accountCaption_), static_cast<ui::MenuWidget*>(&balance_)})
    if (!hasChild(w) && addChild(w) != 0) return -1;
  return 0;
}

int ShopItemBox::load() {
  if (const int r = LoadMenuImage(background_, "cmpbox", kBoxSource); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ShopItemBox::release() {
  background_.release();
  loaded_ = false;
}

// Rebuilds the texts from the page's selection at each draw. Without a selected item or a profile
// the bonus and cost rows are hidden, while the account row stays and has a balance only if there
// is a profile.
int ShopItemBox::draw() {
  const CareerProfile* p = Profile();
  const int id = page_ != nullptr ? page_->selectedTextId() : -1;
  const int n = page_ != nullptr ? page_->selectedIndex() : 0;
  name_.setTextId(id);
  if (id == -1) name_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, -1, 1);
  const bool selection = id != -1 && p != nullptr;
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&bonusCaption_), static_cast<ui::MenuWidget*>(&bonusValue_),
                            static_cast<ui::MenuWidget*>(&costCaption_), static_cast<ui::MenuWidget*>(&price_)}) {
    if (selection)
      w->show();
    else
      w->hide(false);
  }
  if (selection) {
    // Appending adds to what the label holds, so the value is cleared first, or the last price
    // would stay in front of the new one.
    price_.clear();
    AppendMoney(price_, p->shopItemPrice(n));
    const int kind = p->shopItemBonusKind(n);
    // Kind 3 shows "Accuracy bonus" and its value, kind 0 its caption with no number. A kind
    // outside the table gets a null caption instead of reading past the array.
    bonusCaption_.setText(kind >= 0 && kind < 5 ? kBonusCaptions[kind] : nullptr);
    bonusValue_.clear();
    if (kind > 0) AppendFormatted(bonusValue_, "%d", p->shopItemBonusValue(n));
  }
  balance_.clear();
  if (p != nullptr) AppendMoney(balance_, p->money());
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Page

ShopPage::ShopPage() {
  // draw compares this category with the profile's, so each grid must carry its own index.
  for (int c = 0; c < 4; ++c) grids_[c].setCategory(c);
}

int ShopPage::build() {
  if (const int r = BindTitle(title_, 99); r != 0) return r;
  selector_.setRect(252, 106, 340, 230);
  if (const int r = selector_.build(); r != 0) return r;
  for (int c = 0; c < 4; ++c) {
    // Four rows fill the category's box; a fifth would lie under the item box.
    if (const int r = grids_[c].setup(4, kGridRows, models_, preview_); r != 0) return r;
    // The grids hang under the selector, which is why they are not in the page's own list of
    // children below.
    selector_.setGrid(c, &grids_[c]);
  }
  // On the item box's cost row, between the caption and the price: at the
  // screen's corner it named no item.
  mark_.setRect(297 + 84, 303 + 48, 71, 24);
  if (const int r = mark_.setTextId(nullptr, nullptr, 90); r != 0) return r;
  mark_.centreText();
  mark_.setColour(kWhite);
  // Null when setPreview was given no widget; the page is then built without a preview.
  if (previewWidget_ != nullptr) previewWidget_->setRect(212, 335, 100, 100);
  itemBox_.setRect(297, 303, 256, 106);
  itemBox_.setPage(this);
  if (const int r = itemBox_.build(); r != 0) return r;
  ui::MenuWidget* children[] = {&title_, &selector_, &mark_, previewWidget_, &itemBox_};
  for (ui::MenuWidget* w : children)
    if (w != nullptr && !hasChild(w) && addChild(w) != 0) return -1;
  return 0;
}

int ShopPage::load() {
  if (const int r = selector_.load(); r != 0) return r;
  for (int c = 0; c < 4; ++c)
    if (const int r = grids_[c].load(kGridBoxes[c]); r != 0) return r;
  if (const int r = itemBox_.load(); r != 0) return r;
  if (ui::sharedDataPath == nullptr) return -1;
  for (int i = 0; i < kGearModelCount; ++i) {
    const int r = models_[i].load(*ui::sharedDataPath, kGearModelNames[i], true);
    // A return of 1 is accepted like 0; any other value stops the load before loaded_ is set.
    if (r != 0 && r != 1) return r;
  }
  loaded_ = true;
  return 0;
}

void ShopPage::release() {
  selector_.release();
  for (GearGrid& g : grids_) g.release();
  itemBox_.release();
  for (ui::ModelSlot& m : models_) m.release();
  loaded_ = false;
}

void ShopPage::show() {
  // The selector goes back to category 0 first; closeAll then clears the highlights, and the
  // selector's handleInput selects the current button again.
  selector_.show();
  selector_.closeAll();
  if (const CareerProfile* p = Profile(); p != nullptr && preview_ != nullptr)
    preview_->setOutfitLooks(p->record().character, p->outfit());
  MenuPage::show();
}

int ShopPage::draw() {
  // Reset on every draw so that a closed grid leaves no old item behind: the item box then reads
  // text id -1 and hides its item rows.
  selectedIndex_ = 0;
  selectedTextId_ = -1;
  const CareerProfile* p = Profile();
  const int character = p != nullptr ? p->record().character : 0;
  bool owned = false;
  for (GearGrid& g : grids_) {
    if (!g.isActive() || !g.isVisible()) continue;
    const int n = g.itemUnderCursor();
    // A cursor past the last item gives no selection: with 6 items for this character, index 6 and
    // above are passed over.
    if (n < catalogue::categoryCount(g.category(), character)) {
      selectedIndex_ = n;
      selectedTextId_ = catalogue::itemTextId(g.category(), n, character);
      // isItemOwned takes only an index, so its answer counts only while the profile is on this
      // grid's category.
      owned = p != nullptr && p->shopCategory() == g.category() && p->isItemOwned(n);
    }
  }
  // The mark names the item under the cursor, so only an owned one shows it.
  if (owned)
    mark_.show();
  else
    mark_.hide(false);
  return 0;
}

bool ShopPage::handleInput(ui::MenuInput& input) {
  if (input.backPressed()) {
    ui::PlayBackSound();
    deactivate();
  } else if (input.confirmPressed()) {
    deactivate();
  } else if (isActive() && !mark_.isSelected()) {
    mark_.select();
  }
  return false;
}

void ShopPage::activate() {
  MenuPage::activate();
  selector_.activate();
  // Input starts at the category buttons: the grids stay inactive until a confirm in the selector
  // activates one.
  for (GearGrid& g : grids_) g.deactivate();
  if (markWasSelected_) mark_.select();
}

void ShopPage::deactivate() {
  // Read before the deselect below, which would lose it; activate uses it to restore the mark.
  markWasSelected_ = mark_.isSelected();
  mark_.deselect();
  MenuPage::deactivate();
}

void ShopPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &selector_ && code == ui::kEventBack) deactivate();
}

}  // namespace career
