/*
 * Shows one shop category as a window of cells over a longer item list and turns input into
 * wearing or buying. Drawing and input number the items alike, as (scroll_ + row) * columns_ +
 * column. The cells borrow their models from the caller's slots, so each keeps its own texture and
 * name. A purchase takes two steps: handleInput stores the item in asked_ and opens the question,
 * and onChildEvent buys on answer A. The profile's item calls take a bare number, so its shop
 * category has to be set to this grid's first.
 */
#include "frontend/career/gear_grid.h"

#include <cmath>
#include <cstring>
#include <string>

#include "career/career_profile.h"
#include "career/item_catalogue.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"
#include "ui/widgets/scroll_list.h"

namespace career {

// draw uses a name's position here as the index into the model slots given to setup, so moving a
// name would put another model in the cells.
const char* const kGearModelNames[kGearModelCount] = {"mshoe", "mshirt", "mshort", "wdress",  "wshirt", "wskirt",
                                                      "wslev", "band",   "wshort", "racket",  "bucket", "cap",
                                                      "sband", "tvisor", "visor",  "bandana", "nogear"};

namespace {

constexpr ui::IntRect kCellSource{0, 0, 46, 45};
constexpr ui::IntRect kBoxSource{0, 0, 244, 201};
constexpr float kCellWidth = 46.0f, kCellHeight = 45.0f, kCellInset = 7.0f;
constexpr int kNoGearType = 21;
constexpr float kArrowHeight = 11.0f;
constexpr const char* kClothingFolder = "player\\textures\\";

int Character() {
  // Without a profile character 0 stands in, so counts and texture names can still be looked up.
  const CareerProfile* p = Profile();
  return p != nullptr ? p->record().character : 0;
}

}  // namespace

int GearModelIndex(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < kGearModelCount; ++i)
    if (std::strcmp(kGearModelNames[i], name) == 0) return i;
  return -1;
}

std::string GearTextureName(int category, int number, int character) {
  int index = -1;
  // resolve returns the item type and fills index; the texture name needs both. A type outside
  // 0..kItemTypes - 1 ends in an empty name.
  const int type = catalogue::resolve(category, number, character, &index);
  if (type < 0 || type >= catalogue::kItemTypes) return {};
  return catalogue::itemTextureName(type, index, character);
}

int GearCellView::draw() {
  ui::MenuModel* m = model();
  if (m == nullptr || !m->isLoaded()) return 0;
  // The texture is put on the materials again at each draw, because another cell may have drawn
  // the same model with its own texture in between.
  if (texture_.isValid()) {
    const AtomicGroupHandle& group = m->group();
    for (std::int32_t i = 0; i < group.atomicCount(); ++i) {
      Atomic* atomic = group.atomic(i);
      if (atomic == nullptr || atomic->geometry == nullptr) continue;
      Geometry* g = atomic->geometry;
      for (std::int32_t k = 0; k < g->materials.count; ++k)
        if (Material* material = g->materials.materials[k]) SetMaterialTexture(material, texture_.texture());
    }
  }
  return ModelView::draw();
}

// Beside the last row, inside the category's box: below the rows it would
// lie on the item box under the grid.
float GearGrid::downArrowY() const { return static_cast<float>(rows_) * kCellHeight + kCellInset - kArrowHeight; }

// Columns and rows are clamped to 1..kMaxColumns and 1..kMaxRows, which keeps every cell index
// inside cells_. The hasChild tests let setup run again without adding a widget twice.
int GearGrid::setup(int columns, int rows, ui::ModelSlot* models, LooksPreview* preview) {
  columns_ = columns < 1 ? 1 : columns > kMaxColumns ? kMaxColumns : columns;
  rows_ = rows < 1 ? 1 : rows > kMaxRows ? kMaxRows : rows;
  models_ = models;
  preview_ = preview;
  upArrow_.setImage(&upImage_);
  downArrow_.setImage(&downImage_);
  // With 4 columns this is 4 * 1.1 * 46 + 7 - 24 + 11 = 196.4.
  const float arrowX = static_cast<float>(columns_) * 1.1f * kCellWidth + kCellInset - 24.0f + 11.0f;
  upArrow_.setRect(arrowX, -20.0f, 26.0f, 11.0f);
  downArrow_.setRect(arrowX, downArrowY(), 26.0f, kArrowHeight);
  for (int i = 0; i < columns_ * rows_; ++i) {
    GearCellView& v = cells_[i];
    // A cell's rect is a point at the cell's centre with no size. With 4 columns, cell 5 is column
    // 1, row 1: x = 7 + 46 + 23 = 76 and y = 7 + 45 + 22.5 = 74.5.
    v.setRect(kCellInset + kCellWidth * static_cast<float>(i % columns_) + kCellWidth / 2,
              kCellInset + kCellHeight * static_cast<float>(i / columns_) + kCellHeight / 2, 0, 0);
    if (!hasChild(&v) && addChild(&v) != 0) return -1;
  }
  for (ui::SpriteWidget* a : {&upArrow_, &downArrow_})
    if (!hasChild(a) && addChild(a) != 0) return -1;
  return question_.setTextIds(149, 150, 151, -1);
}

int GearGrid::load(const char* boxName) {
  // Kept because load() without arguments passes this name back in.
  boxName_ = boxName != nullptr ? boxName : "";
  // The cell frames are the character grid's; a grid without them still
  // shows and sells its items.
  LoadMenuImage(owned_, "cgcel1", kCellSource);
  LoadMenuImage(notOwned_, "cgcel2", kCellSource);
  LoadMenuImage(cursor_, "cgcela", kCellSource);
  if (const int r = LoadMenuImage(box_, boxName_.c_str(), kBoxSource); r != 0) return r;
  if (const int r = LoadMenuImage(upImage_, "xbarowu", ui::kArrowSource); r != 0) return r;
  if (const int r = LoadMenuImage(downImage_, "xbarowd", ui::kArrowSource); r != 0) return r;
  if (const int r = question_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void GearGrid::release() {
  for (ui::MenuImage* i : {&owned_, &notOwned_, &cursor_, &box_, &upImage_, &downImage_}) i->release();
  for (GearCellView& c : cells_) {
    c.texture().release();
    // draw reads a texture when the name differs from the stored one, so a name left here would
    // keep the released texture from being read again.
    c.textureName().clear();
  }
  question_.release();
  loaded_ = false;
}

int GearGrid::itemCount() const { return catalogue::categoryCount(category_, Character()); }

void GearGrid::update() {
  const CareerProfile* p = Profile();
  // A worn item shows at once.
  if (p != nullptr && preview_ != nullptr) preview_->setAppearanceLooks(p->record().character, p->playerAppearance());
}

void GearGrid::show() {
  // As the scroll is kept, the cursor lands on the first visible item, not on item 0: with scroll_
  // 2 and 4 columns that is item 8.
  row_ = 0;
  column_ = 0;
  MenuWidget::show();
}

bool GearGrid::handleInput(ui::MenuInput& input) {
  CareerProfile* p = Profile();
  const int count = itemCount();
  // Taken before any movement, so a confirm pressed together with a direction acts on the item the
  // cursor was on.
  const int n = itemUnderCursor();
  if (input.backPressed()) {
    ui::PlayBackSound();
    deactivate();
    return false;
  }
  // The cursor may stand on a cell past the last item, where n >= count and confirm does nothing.
  if (input.confirmPressed() && p != nullptr && n < count) {
    p->setShopCategory(category_);
    int index = -1;
    const int type = catalogue::resolve(category_, n, p->record().character, &index);
    if (p->isItemOwned(n)) {
      p->wearItem(n);
    } else if (p->canAffordItem(n)) {
      ui::PlayAcceptSound();
      if (type == kNoGearType) {
        p->buyItem(n);
      } else {
        asked_ = n;
        askToBuy(*p, p->shopItemPrice(n));
        question_.open(this);
      }
    } else {
      ui::PlayErrorSound();
    }
  }
  if (input.downPressed()) {
    // The cursor moves inside the window first; on the last row the window scrolls instead, as
    // long as an item lies below it. With 4 columns, 5 rows and 22 items, scroll 0 gives 20 < 22
    // and moves on, while scroll 1 gives 24 and stops.
    if (row_ < rows_ - 1) {
      ui::PlayMoveSound();
      ++row_;
    } else if ((scroll_ + rows_) * columns_ < count) {
      ui::PlayMoveSound();
      ++scroll_;
    }
  }
  if (input.upPressed()) {
    if (row_ > 0) {
      ui::PlayMoveSound();
      --row_;
    } else if (scroll_ > 0) {
      ui::PlayMoveSound();
      --scroll_;
    }
  }
  if (input.rightPressed() && column_ < columns_ - 1) {
    ui::PlayMoveSound();
    ++column_;
  }
  if (input.leftPressed() && column_ > 0) {
    ui::PlayMoveSound();
    --column_;
  }
  return false;
}

void GearGrid::askToBuy(const CareerProfile& p, int price) {
  AskToSpend(question_, u"BUY ITEM", u"Buy it for", p, price);
}

void GearGrid::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender != &question_) return;
  if (code == ui::kEventAnswerA) {
    if (CareerProfile* p = Profile(); p != nullptr && asked_ >= 0) {
      // The category is set again here, so the purchase doesn't depend on the profile's category
      // having stayed the same while the question was open.
      p->setShopCategory(category_);
      p->buyItem(asked_);
    }
    question_.close();
  } else if (code == ui::kEventAnswerB) {
    question_.close();
  }
  // Cleared after any code from the question, so a repeated answer A finds -1 and buys nothing.
  asked_ = -1;
}

int GearGrid::drawImage(ui::MenuImage& image, float x, float y, float w, float h, float alpha) {
  // The images draw in the up-pointing form of the laid-out rects.
  const ui::WidgetRect r{absoluteRect_.x + x, absoluteRect_.y - y, w, h};
  return image.draw(r, alpha, 1.0f, ui::kDrawFill, false);
}

int GearGrid::draw() {
  const CareerProfile* p = Profile();
  const int character = Character();
  const int count = itemCount();
  const bool focused = isActive();
  const float alpha = effectiveAlpha_;
  drawImage(box_, 0.0f, -10.0f, 244.0f, 201.0f, alpha);
  for (int i = 0; i < columns_ * rows_; ++i) {
    const int r = i / columns_, c = i % columns_;
    const int n = (scroll_ + r) * columns_ + c;
    const bool exists = n < count;
    // The shop record answers for the category it is set to.
    const bool owned = exists && p != nullptr && p->shopCategory() == category_ && p->isItemOwned(n);
    const float x = kCellInset + kCellWidth * static_cast<float>(c),
                y = kCellInset + kCellHeight * static_cast<float>(r);
    // Cells past the last item get the not-owned frame too, but no model.
    drawImage(owned ? owned_ : notOwned_, x, y, kCellWidth, kCellHeight, alpha);
    if (focused && r == row_ && c == column_)
      drawImage(cursor_, x, y, kCellWidth, kCellHeight, alpha * ui::MenuPulse());

    GearCellView& v = cells_[i];
    int index = -1;
    const int type = exists ? catalogue::resolve(category_, n, character, &index) : catalogue::kNoItem;
    const int model = exists ? GearModelIndex(catalogue::gearModelName(type)) : -1;
    // The cell's texture and its name stay as they are, so the same item coming back into this
    // cell needs no new read.
    if (model < 0 || models_ == nullptr) {
      v.setModel(nullptr);
      continue;
    }
    v.setModel(&models_[model]);
    const std::string texture = catalogue::itemTextureName(type, index, character);
    if (texture != v.textureName()) {
      // The name is stored before the read, so a texture that fails to load is not tried again on
      // every frame.
      v.textureName() = texture;
      v.texture().release();
      std::string folder;
      if (!texture.empty() && ui::sharedDataPath != nullptr &&
          ui::sharedDataPath->dataPath(folder, kClothingFolder) == 0)
        v.texture().readFromPath(folder.c_str(), texture.c_str(), nullptr);
    }
    // Unlike the cursor frame this does not ask for the focus, so the model at the cursor keeps
    // turning, larger and opaque, while the grid is inactive.
    const bool atCursor = r == row_ && c == column_;
    if (atCursor) {
      v.setRotation(30.0f, 90.0f * ui::uiClock, 0.0f);
      v.setModelScale(1.41f);
      v.setAlpha(1.0f);
    } else {
      v.setRotation(30.0f, -30.0f, 0.0f);
      v.setModelScale(1.0f);
      v.setAlpha(0.8f);
    }
  }
  // The arrows swing by up to 5 in opposite directions. At bob = 5 the up arrow is at -15 and the
  // down arrow of a five-row grid at 221 - 5 = 216.
  const float bob = 5.0f * std::sin(8.0f * ui::uiClock);
  const float arrowX = upArrow_.rect().x;
  upArrow_.setRect(arrowX, -20.0f + bob, 26.0f, 11.0f);
  downArrow_.setRect(arrowX, downArrowY() - bob, 26.0f, kArrowHeight);
  if (focused && scroll_ > 0)
    upArrow_.show();
  else
    upArrow_.hide(true);
  if (focused && (scroll_ + rows_) * columns_ < count)
    downArrow_.show();
  else
    downArrow_.hide(true);
  return 0;
}

}  // namespace career
