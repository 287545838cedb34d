// The on-screen keyboard a player types his name with: six rows of nine
// letters, a bottom row of "END", "DEL" and the key switching between the
// plain and the accented set. It types straight into its owner's text label
// and tells the owner when the name is done.
#pragma once

#include <array>
#include <cstdint>

#include "ui/widgets/menu_widget.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/text_label.h"

class NameKeyboardOwner {
 public:
  virtual void nameDone() = 0;

 protected:
  ~NameKeyboardOwner() = default;
};

class KeyboardKey : public ui::MenuWidget {
 public:
  static constexpr std::uint32_t kOuterColour = 0xFFFFFF;
  static constexpr std::uint32_t kInnerColour = 0x29243F;
  static constexpr std::uint32_t kCommandColour = 0x8F8BA5;

  int draw() override;
  bool handleInput(ui::MenuInput&) override { return false; }
  void setup(float x, float y, float w, float h, bool command, std::int32_t font, float scale);
  void setCaption(const char16_t* text);
  void setHighlighted(bool on) { highlighted_ = on; }
  bool highlighted() const { return highlighted_; }
  ui::OwnedTextLabel& caption() { return caption_; }
  ui::ColourRect& outer() { return outer_; }
  ui::ColourRect& inner() { return inner_; }

 private:
  ui::ColourRect outer_, inner_;
  ui::OwnedTextLabel caption_;
  std::uint32_t innerColour_ = kInnerColour;
  bool highlighted_ = false;
};

class NameKeyboard : public ui::MenuWidget {
 public:
  static constexpr int kRows = 7;
  static constexpr int kColumns = 9;
  static constexpr int kKeys = 57;
  // The label holds 64 units, but a name holds 30.
  static constexpr int kMaxWidth = 72;
  static constexpr int kMaxUnits = 30;

  NameKeyboard();

  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  void show() override;

  void setup(std::int32_t font, ui::OwnedTextLabel* target, float scale, NameKeyboardOwner* owner);

  std::int32_t keyRow() const { return row_; }
  std::int32_t keyColumn() const { return column_; }
  std::int32_t keyIndex() const { return row_ < 6 ? row_ * kColumns + column_ : 54 + column_; }
  bool special() const { return special_ != 0; }
  KeyboardKey& key(int k) { return keys_[std::size_t(k < 0 ? 0 : k >= kKeys ? kKeys - 1 : k)]; }
  // The caption of key k in the plain or the special set.
  static const char16_t* caption(int k, bool special);

 private:
  void relabel();

  std::array<KeyboardKey, kKeys> keys_;
  std::int32_t row_ = 0, column_ = 0;
  std::uint8_t special_ = 0;
  std::uint8_t clearOnFirstKey_ = 0;
  ui::OwnedTextLabel* target_ = nullptr;
  NameKeyboardOwner* owner_ = nullptr;
  ui::MenuWidget* overflow_[40] = {};
};
