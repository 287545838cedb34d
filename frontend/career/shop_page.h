// The career's gear shop: four categories in a column of buttons, the
// category's items in a gear grid, the item under the cursor with its price
// and advertised bonus beside the account, and the player turning in his
// current looks.
#pragma once

#include <cstdint>

#include "frontend/career/gear_grid.h"
#include "frontend/career/page_kit.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace career {

// Owns its buttons and images but only points to the grids. showCategory is the one place that
// changes category_, so the visible grid and the profile's shop category move together with it.
class GearCategorySelector : public ui::MenuWidget, public ui::PageResources {
 public:
  static constexpr int kCategories = 4;
  // One more than kCategories: build sets up the fifth button but does not add it as a child.
  static constexpr int kItemsBuilt = 5;

  int build() override;
  int load() override;
  void release() override;
  void setGrid(int category, GearGrid* grid);
  int draw() override { return 0; }
  bool handleInput(ui::MenuInput& input) override;
  void show() override;
  void closeAll();

  int category() const { return category_; }
  // Clamps the index: item(7) gives the fifth button and item(-1) the first.
  ui::FontTextItem& item(int i) { return items_[i < 0 ? 0 : i >= kItemsBuilt ? kItemsBuilt - 1 : i]; }
  // Wraps instead of clamping, so 5 gives grid 1. The result is null until setGrid fills the slot.
  GearGrid* grid(int i) const { return grids_[i & 3]; }

 private:
  void showCategory(int category);

  int categoryCount_ = kCategories;
  int category_ = 0;
  ui::FontTextItem items_[kItemsBuilt];
  ui::MenuImage selectedImages_[kItemsBuilt], normalImages_[kItemsBuilt], iconImages_[kItemsBuilt];
  ui::SpriteWidget icons_[kItemsBuilt];
  GearGrid* grids_[kCategories] = {};
};

// Declared ahead because the item box points to the page while the page holds the box by value.
class ShopPage;

// Keeps no copy of the selection: draw asks the page for it each time. It takes no input, and
// without a page it shows no item.
class ShopItemBox : public ui::MenuWidget, public ui::PageResources {
 public:
  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  bool handleInput(ui::MenuInput&) override { return false; }

  // Not owned: where the selection is read.
  void setPage(const ShopPage* page) { page_ = page; }
  ui::TextLabel& nameLabel() { return name_; }
  ui::OwnedTextLabel& bonusCaption() { return bonusCaption_; }
  ui::OwnedTextLabel& bonusValue() { return bonusValue_; }
  ui::OwnedTextLabel& costCaption() { return costCaption_; }
  ui::OwnedTextLabel& priceValue() { return price_; }
  ui::OwnedTextLabel& balance() { return balance_; }

 private:
  const ShopPage* page_ = nullptr;
  ui::MenuImage background_;
  ui::SpriteWidget backgroundSprite_;
  ui::ListContainer nameRow_;
  ui::TextLabel name_;
  ui::OwnedTextLabel bonusCaption_, bonusValue_, costCaption_, price_, accountCaption_, balance_;
};

// Holds the grids, models and preview by value and hands out pointers to them, and previewWidget_
// and preview_ point into the page itself. A copied page would still point into the old one, so it
// has to stay where it was built.
class ShopPage : public ui::MenuPage, public ui::PageResources {
 public:
  ShopPage();

  // In place of the page's own preview (a widget and its looks, not owned);
  // set before build.
  void setPreview(ui::MenuWidget* widget, LooksPreview* looks) {
    previewWidget_ = widget;
    preview_ = looks;
  }

  int build() override;
  int load() override;
  void release() override;
  void show() override;
  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  void activate() override;
  void deactivate() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  int selectedIndex() const { return selectedIndex_; }
  int selectedTextId() const { return selectedTextId_; }
  GearCategorySelector& selector() { return selector_; }
  GearGrid& grid(int category) { return grids_[category & 3]; }
  ShopItemBox& itemBox() { return itemBox_; }
  ui::ToggleItem& mark() { return mark_; }
  ui::ModelSlot& gearModel(int i) { return models_[i < 0 ? 0 : i >= kGearModelCount ? kGearModelCount - 1 : i]; }

 private:
  ui::TextLabel title_;
  GearCategorySelector selector_;
  GearGrid grids_[4];
  ui::ToggleItem mark_;
  CareerPreview ownPreview_;
  ui::MenuWidget* previewWidget_ = &ownPreview_.box();
  LooksPreview* preview_ = &ownPreview_;
  ShopItemBox itemBox_;
  ui::ModelSlot models_[kGearModelCount];
  // Rewritten by every draw. The index means something only while selectedTextId_ is not -1,
  // because 0 is also a valid item.
  int selectedIndex_ = 0;
  int selectedTextId_ = -1;
  // The mark's state, saved by deactivate for the next activate.
  bool markWasSelected_ = false;
};

}  // namespace career
