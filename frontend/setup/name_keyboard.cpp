/*
 * Turns cursor moves and confirms into edits of a text label that belongs to someone else. setup
 * lays out the keys and binds the label and the owner, so it must run before the keyboard is
 * shown; show then puts the cursor and the letter set back to their start. The cursor is a row and
 * a column, which keyIndex maps to a single key number used for highlight, caption and typed
 * letter alike. The keys take no input themselves and only draw their state.
 */
#include "frontend/setup/name_keyboard.h"

#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

// Both tables are read by key number, row times nine plus column, so each needs exactly 54 entries
// for its six rows.
constexpr char16_t kPlain[54] = {u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N',
                                 u'O', u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'.', u'a',
                                 u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
                                 u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u' '};
constexpr char16_t kSpecial[54] = {u'A',    u'\xC1', u'\xC2', u'\xC3', u'\xC4', u'\xC5', u'\xC6', u'\xC7', u'\xC8',
                                   u'\xC9', u'\xCA', u'\xCB', u'\xCC', u'\xCD', u'\xCE', u'\xCF', u'\xD1', u'\xD2',
                                   u'\xD3', u'\xD4', u'\xD5', u'\xD6', u'\xD8', u'\xD9', u'\xDA', u'\xDB', u'\xDC',
                                   u'\xE0', u'\xE1', u'\xE2', u'\xE3', u'\xE4', u'\xE5', u'\xE6', u'\xE7', u'\xE8',
                                   u'\xE9', u'\xEA', u'\xEB', u'\xEC', u'\xED', u'\xEE', u'\xEF', u'\xF1', u'\xF2',
                                   u'\xF3', u'\xF4', u'\xF5', u'\xF6', u'\xF8', u'\xF9', u'\xFA', u'\xFB', u'\xFC'};
constexpr const char16_t* kBottom[2][3] = {{u"END", u"DEL", u"SPECIAL"}, {u"END", u"DEL", u"NORMAL"}};

constexpr float kCaptionTop = 2.0f;

}  // namespace

const char16_t* NameKeyboard::caption(int k, bool special) {
  // Letter captions share this one buffer, so a returned letter holds only until the next call for
  // a letter key; use it before asking for another.
  static char16_t one[2] = {0, 0};
  if (k < 0 || k >= kKeys) return u"";
  if (k >= 54) return kBottom[special ? 1 : 0][k - 54];
  one[0] = special ? kSpecial[k] : kPlain[k];
  return one;
}

// ---------------------------------------------------------------------------------------------
// KeyboardKey

void KeyboardKey::setup(float x, float y, float w, float h, bool command, std::int32_t font, float scale) {
  setRect(x, y, w, h);
  innerColour_ = command ? kCommandColour : kInnerColour;
  outer_.setRect(0.0f, 0.0f, w, h);
  outer_.setColour(0xFF000000u | kOuterColour);
  outer_.blend = true;
  inner_.setRect(0.0f, 0.0f, w, h);
  inner_.setColour(0xFF000000u | innerColour_);
  inner_.blend = true;
  caption_.bind(ui::sharedTextRenderer, u"", font);
  caption_.setScale(scale);
  caption_.setColour(0xFFFFFF);
  // Children are added on the first call alone, so setup can run again to move or rescale a key
  // without adding them twice.
  if (childCount() == 0) {
    addChild(&outer_);
    addChild(&inner_);
    addChild(&caption_);
  }
}

void KeyboardKey::setCaption(const char16_t* text) { caption_.setText(text); }

int KeyboardKey::draw() {
  const float w = rect_.width, h = rect_.height;
  if (highlighted_) {
    outer_.show();
    outer_.setColour(0xFF000000u | ui::MenuPulseGrey());
    // The inner face shrinks by 3 on each side, turning the outer rectangle into a pulsing frame:
    // a key of 24 shows a face of 18.
    inner_.setRect(3.0f, 3.0f, w - 6.0f, h - 6.0f);
  } else {
    outer_.hide(false);
    inner_.setRect(0.0f, 0.0f, w, h);
  }
  // centred across; the coded font gives no height, so the top is fixed
  caption_.layout();
  // The label's width is divided by the scale before centring, with 1 in place of 0 to avoid
  // dividing by zero. A width of 10 at scale 0.5 counts as 20, so a key of 24 puts the caption at
  // 2.
  const float s = effectiveScale_ != 0.0f ? effectiveScale_ : 1.0f;
  caption_.setRect((w - caption_.rect().width / s) * 0.5f, kCaptionTop, caption_.rect().width, caption_.rect().height);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// NameKeyboard

NameKeyboard::NameKeyboard() { setOverflow(overflow_, 40); }

void NameKeyboard::setup(std::int32_t font, ui::OwnedTextLabel* target, float scale, NameKeyboardOwner* owner) {
  target_ = target;
  owner_ = owner;
  for (int k = 0; k < kKeys; ++k) {
    KeyboardKey& key = keys_[std::size_t(k)];
    if (k < 54) {
      // Keys of 24 on a pitch of 25 leave a gap of 1. Key 13 is column 4 of row 1 and lands at
      // 100, 53.
      key.setup(25.0f * float(k % 9), 28.0f + 25.0f * float(k / 9), 24.0f, 24.0f, false, font, scale);
    } else {
      const float xs[3] = {0.0f, 50.0f, 100.0f}, ws[3] = {49.0f, 49.0f, 99.0f};
      key.setup(xs[k - 54], 178.0f, ws[k - 54], 24.0f, true, font, scale);
    }
    if (!hasChild(&key)) addChild(&key);
  }
  special_ = 0;
  relabel();
  row_ = column_ = 0;
  for (KeyboardKey& key : keys_) key.setHighlighted(false);
  keys_[0].setHighlighted(true);
}

void NameKeyboard::relabel() {
  for (int k = 0; k < kKeys; ++k) keys_[std::size_t(k)].setCaption(caption(k, special_ != 0));
}

void NameKeyboard::show() {
  // Arms the clearing of the old name, which stays visible until the first confirm. Backing out
  // before that leaves it unchanged.
  clearOnFirstKey_ = 1;
  special_ = 0;
  relabel();
  // A cursor left on END from the last name would make the first confirm
  // leave an empty name.
  keys_[std::size_t(keyIndex())].setHighlighted(false);
  row_ = column_ = 0;
  keys_[0].setHighlighted(true);
  ui::MenuWidget::show();
}

bool NameKeyboard::handleInput(ui::MenuInput& input) {
  const int before = keyIndex();
  if (input.downPressed() && row_ < 6) {
    ui::PlayMoveSound();
    ++row_;
    // The bottom row has only three keys, so a column of up to 8 is pulled back to 2; otherwise
    // keyIndex would run past the last key, 56. Moving up needs no such step.
    if (row_ == 6 && column_ > 2) column_ = 2;
  }
  if (input.upPressed() && row_ > 0) {
    ui::PlayMoveSound();
    --row_;
  }
  if (input.rightPressed() && ((row_ < 6 && column_ < 8) || (row_ == 6 && column_ < 2))) {
    ui::PlayMoveSound();
    ++column_;
  }
  if (input.leftPressed() && column_ > 0) {
    ui::PlayMoveSound();
    --column_;
  }
  // The highlight moves once, after all four directions, so a diagonal press lights only the final
  // key.
  if (keyIndex() != before) {
    keys_[std::size_t(before)].setHighlighted(false);
    keys_[std::size_t(keyIndex())].setHighlighted(true);
  }
  if (input.confirmPressed()) {
    ui::PlayAcceptSound();
    if (clearOnFirstKey_ != 0 && target_ != nullptr) target_->clear();
    clearOnFirstKey_ = 0;
    if (row_ < 6) {
      // Below both the label's width and a name's 30 units, so nothing typed
      // is lost when the name is taken.
      if (target_ != nullptr && target_->textWidth() < kMaxWidth && target_->count() < kMaxUnits)
        target_->append(caption(row_ * kColumns + column_, special_ != 0));
    } else if (column_ == 0) {
      if (owner_ != nullptr) owner_->nameDone();
    } else if (column_ == 1) {
      if (target_ != nullptr) target_->backspace();
    } else {
      special_ = special_ != 0 ? 0 : 1;
      relabel();
    }
    return false;
  }
  if (input.backPressed()) {
    ui::PlayBackSound();
    if (owner_ != nullptr) owner_->nameDone();
  }
  return false;
}

int NameKeyboard::draw() { return 0; }
