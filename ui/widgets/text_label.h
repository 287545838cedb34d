// Label widgets: text drawn through the text renderer, sized to its measure
// when laid out, with a drop shadow or a bold outline. A TextLabel borrows its
// text (usually a text-table entry); an OwnedTextLabel keeps up to 64 units of
// its own; the two spinners step through text ids or integers on left and
// right.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_widget.h"

struct BoundingBox;

namespace ui {

class TextRenderer;
class TextTable;

inline constexpr std::int32_t kOwnedTextRoom = 64;
// Units a counted record holds after its count unless its caller says
// otherwise (a display name's storage).
inline constexpr std::int32_t kCountedTextRoom = 32;

class TextLabel : public MenuWidget {
 public:
  int draw() override;
  bool handleInput(MenuInput&) override { return false; }
  std::int32_t kind() const override { return kWidgetTextLabel; }
  // Occupies exactly its measured text.
  void layout() override;

  // Id -1 empties the text; 0, or -1 with the text unchanged for an id the
  // table does not hold.
  virtual int setSource(TextRenderer* renderer, const TextTable* table, std::int32_t id, std::int32_t font);
  virtual int textWidth();
  virtual int textHeight();
  virtual void setText(const char16_t* text, std::uint16_t length);

  // Re-points at an entry of the bound table; -1 for an id it does not hold.
  int setTextId(std::int32_t id);

  void setRenderer(TextRenderer* renderer) { renderer_ = renderer; }
  TextRenderer* renderer() const { return renderer_; }
  void setFont(std::int32_t font) { font_ = font; }
  std::int32_t font() const { return font_; }
  std::int32_t entryFont() const { return entryFont_; }
  void setColour(std::uint32_t colour) { colour_ = colour; }
  std::uint32_t colour() const { return colour_; }
  // 0 left; 1 right: the text ends at the label's x.
  void setAlignment(std::int32_t alignment) { alignment_ = alignment; }
  std::int32_t alignment() const { return alignment_; }
  void setSpacing(float spacing) { spacing_ = spacing; }
  float spacing() const { return spacing_; }
  void setBold(bool on) { bold_ = on; }
  void setShadowFactor(float factor) { shadowFactor_ = factor; }
  void setFixedShadowOffset(float offset, bool use) {
    fixedShadowOffset_ = offset;
    useFixedOffset_ = use;
  }
  bool wasDrawn() const { return drawn_; }
  const char16_t* text() const { return text_; }
  std::uint16_t length() const { return length_; }

 protected:
  // The draw's passes; `pass` draws one box in one colour.
  template <typename Pass>
  int drawPasses(float d, bool shadow, Pass pass);
  // The label's box moved by (dx, dy) in the up-pointing form.
  BoundingBox box(float dx, float dy) const;

  TextRenderer* renderer_ = nullptr;
  const TextTable* table_ = nullptr;
  std::int32_t alignment_ = 0;
  std::int32_t entryFont_ = 0;
  const char16_t* text_ = nullptr;
  std::uint16_t length_ = 0;
  std::int32_t font_ = 0;
  std::uint32_t colour_ = 0;
  float spacing_ = 0.0f;
  bool bold_ = false;
  bool drawn_ = false;
  float fixedShadowOffset_ = 0.15f;
  float shadowFactor_ = 5.0f;
  bool useFixedOffset_ = false;
};

// Draws the label's text at baseScale, or smaller when at that scale it is
// wider than room units, so that it ends inside the room.
void FitTextToRoom(TextLabel& label, float baseScale, float room);

class OwnedTextLabel : public TextLabel {
 public:
  int draw() override;
  // Binds renderer, table and font and copies the entry in; -1 for an id the
  // table does not hold or an entry longer than the room (text unchanged).
  int setSource(TextRenderer* renderer, const TextTable* table, std::int32_t id, std::int32_t font) override;
  int textWidth() override;
  // Copies at most 64 of them.
  void setText(const char16_t* text, std::uint16_t length) override;
  void setCounted(const char16_t* text, std::int32_t count);

  void bind(TextRenderer* renderer, const char16_t* text, std::int32_t font);
  // Zero-terminated; null empties.
  void setText(const char16_t* text);
  // Zero-terminated (null allowed), until the room is full.
  void append(const char16_t* text);
  // A counted record: a 32-bit count, then up to `room` characters. A count
  // below 0 appends nothing, and no more than `room` characters are read.
  // Returns the position after the characters consumed (just after the count
  // when none were).
  const char16_t* appendCounted(const void* record, std::int32_t room = kCountedTextRoom);
  const char16_t* setCountedText(const void* record, std::int32_t room = kCountedTextRoom);
  void backspace();
  void clear() { count_ = 0; }
  // Cuts a first name to its initial, then the end behind "...", until the
  // text is narrower than the width.
  void shortenToWidth(std::int32_t width);

  const char16_t* characters() const { return chars_; }
  std::int32_t count() const { return count_; }

 private:
  char16_t chars_[kOwnedTextRoom] = {};
  std::int32_t count_ = 0;
};

class TextIdSpinner : public TextLabel {
 public:
  int init(TextRenderer* renderer, const TextTable* table, std::int32_t minimum, std::int32_t maximum,
           std::int32_t font);
  bool handleInput(MenuInput& input) override;
  std::int32_t current() const { return current_; }
  std::int32_t minimum() const { return minimum_; }
  std::int32_t maximum() const { return maximum_; }
  // An id outside the range changes nothing (-1); no event is sent.
  int setCurrent(std::int32_t id);
  // Past either end the spinner comes round to the other.
  void setWrap(bool on) { wrap_ = on; }

 private:
  std::int32_t minimum_ = 0, maximum_ = 0, current_ = 0;
  bool wrap_ = false;
};

class NumberSpinner : public TextLabel {
 public:
  int init(TextRenderer* renderer, const TextTable* table, std::int32_t minimum, std::int32_t maximum,
           std::int32_t font);
  int draw() override;
  bool handleInput(MenuInput& input) override;
  int textWidth() override;
  // The renderer's slot after the width, which measures nothing.
  int textHeight() override;

  std::int32_t value() const { return value_; }
  std::int32_t minimum() const { return minimum_; }
  std::int32_t maximum() const { return maximum_; }
  bool isShadowed() const { return shadowed_; }
  // Any value is kept (the owner may show one outside the range); no event.
  void setValue(std::int32_t value) { value_ = value; }
  // Past either end the spinner comes round to the other.
  void setWrap(bool on) { wrap_ = on; }

 private:
  std::int32_t minimum_ = 0, maximum_ = 0, value_ = 0;
  bool shadowed_ = false;
  bool wrap_ = false;
};

}  // namespace ui
