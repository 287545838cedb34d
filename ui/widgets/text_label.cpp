/*
 * Measures and draws menu text through a renderer that the labels only point at. Each draw picks a
 * shadow distance and gives drawPasses a lambda, which is called once per copy of the text, the
 * plain copy last so that it lies on top. layout sizes the rect through the virtual textWidth and
 * textHeight, so a subclass can change the measure without touching layout. Owned text lives in a
 * fixed array counted by count_, apart from the base's text_ and length_. The spinners turn
 * presses into a value within their range and notify the parent when it changes.
 */
#include "ui/widgets/text_label.h"

#include <algorithm>
#include <cstring>

#include "engine/core/maths/bbox.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_input_reader.h"

namespace ui {

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Reads at most limit units, so a text with no zero in that span is still bounded.
std::int32_t TerminatedLength(const char16_t* text, std::int32_t limit) {
  std::int32_t n = 0;
  if (text == nullptr) return 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

}  // namespace

BoundingBox TextLabel::box(float dx, float dy) const {
  BoundingBox b{};
  const WidgetRect& r = absoluteRect_;
  b.min = {r.x + dx, r.y + dy, 0.0f};
  b.max = {r.x + r.width + dx, r.y + r.height + dy, 0.0f};
  return b;
}

// Bold: the four corner copies in the text colour, then the text. Otherwise
// the shadow below and right of the text (black, or white under black text)
// when asked, then the text.
template <typename Pass>
int TextLabel::drawPasses(float d, bool shadow, Pass pass) {
  static constexpr float kOffsets[4][2] = {{-1, -1}, {+1, +1}, {-1, +1}, {+1, -1}};
  // Bold wins over the shadow: a bold label gets its four copies and no shadow.
  if (bold_) {
    for (const auto& o : kOffsets) pass(box(o[0] * d, o[1] * d), colour_);
  } else if (shadow) {
    pass(box(d, -d), colour_ != kBlack ? kBlack : kWhite);
  }
  pass(box(0.0f, 0.0f), colour_);
  return 0;
}

int TextLabel::draw() {
  drawn_ = true;
  if (renderer_ == nullptr) return 0;
  // The factor grows with the label, 5 at scale 0.5 giving 2.5, while the fixed offset is used
  // unscaled.
  const float d = useFixedOffset_ ? fixedShadowOffset_ : shadowFactor_ * effectiveScale_;
  return drawPasses(d, true, [&](const BoundingBox& b, std::uint32_t colour) {
    renderer_->drawText(b, text_, length_, font_, alignment_, effectiveScale_, effectiveAlpha_, colour, spacing_);
  });
}

void TextLabel::layout() {
  // The base layout runs before measuring because the measure uses the effective scale, and again
  // afterwards so that it works with the new size.
  MenuWidget::layout();
  rect_.width = static_cast<float>(textWidth());
  rect_.height = static_cast<float>(textHeight());
  MenuWidget::layout();
}

int TextLabel::setSource(TextRenderer* renderer, const TextTable* table, std::int32_t id, std::int32_t font) {
  renderer_ = renderer;
  table_ = table;
  font_ = font;
  // Binding a source resets the alignment, so setAlignment has to come after it. Renderer, table
  // and font also stay bound when the id is not found.
  alignment_ = 0;
  if (id == -1) {
    text_ = nullptr;
    length_ = 0;
    return 0;
  }
  return setTextId(id);
}

int TextLabel::setTextId(std::int32_t id) {
  if (id == -1) {
    // Only the length is cleared; text_ keeps its pointer, unlike in setSource.
    length_ = 0;
    return 0;
  }
  const TextEntry* e = table_ != nullptr ? table_->find(id) : nullptr;
  if (e == nullptr) return -1;
  text_ = e->text;
  // Clamped before narrowing, since a length of -1 would otherwise turn into 65535.
  length_ = static_cast<std::uint16_t>(std::clamp<std::int32_t>(e->length, 0, kTextMaxLength));
  entryFont_ = e->font;
  return 0;
}

int TextLabel::textWidth() {
  if (renderer_ == nullptr || text_ == nullptr) return 0;
  return renderer_->textWidth(text_, length_, font_, effectiveScale_, spacing_);
}

int TextLabel::textHeight() {
  if (renderer_ == nullptr || text_ == nullptr) return 0;
  return renderer_->textHeight(text_, length_, font_, effectiveScale_);
}

void TextLabel::setText(const char16_t* text, std::uint16_t length) {
  // Only the pointer is kept, so the characters must outlive the label's use of them.
  text_ = text;
  length_ = length;
}

// Owned text. Every operation keeps the count within the room.

int OwnedTextLabel::draw() {
  drawn_ = true;
  if (renderer_ == nullptr) return 0;
  // The distance is fixed at 5 times the scale; the shadow factor and fixed offset have no part in
  // it.
  const float d = 5.0f * effectiveScale_;
  return drawPasses(d, true, [&](const BoundingBox& b, std::uint32_t colour) {
    renderer_->drawText(b, chars_, static_cast<std::uint32_t>(count_), font_, alignment_, effectiveScale_,
                        effectiveAlpha_, colour, spacing_);
  });
}

int OwnedTextLabel::setSource(TextRenderer* renderer, const TextTable* table, std::int32_t id, std::int32_t font) {
  // Passing -1 binds everything and empties the borrowed text without a lookup, so the entry is
  // searched for only once, below.
  TextLabel::setSource(renderer, table, -1, font);
  if (id == -1) {
    count_ = 0;
    return 0;
  }
  const TextEntry* e = table != nullptr ? table->find(id) : nullptr;
  // An entry that is too long is refused whole, not cut: 64 units fit, 65 return -1 and leave the
  // characters and count alone.
  if (e == nullptr || e->length < 0 || e->length > kOwnedTextRoom) return -1;
  std::memcpy(chars_, e->text, sizeof(char16_t) * static_cast<std::size_t>(e->length));
  count_ = e->length;
  entryFont_ = e->font;
  return 0;
}

int OwnedTextLabel::textWidth() {
  if (renderer_ == nullptr) return 0;
  return renderer_->textWidth(chars_, static_cast<std::uint32_t>(count_), font_, effectiveScale_, spacing_);
}

void OwnedTextLabel::setText(const char16_t* text, std::uint16_t length) { setCounted(text, length); }

void OwnedTextLabel::setCounted(const char16_t* text, std::int32_t count) {
  // Emptied first, so null text or a count of 0 or less leaves an empty label.
  count_ = 0;
  if (text == nullptr || count <= 0) return;
  count_ = std::min(count, kOwnedTextRoom);
  // memmove allows the source to lie inside chars_ itself. No terminator is written: count_ alone
  // marks the end.
  std::memmove(chars_, text, sizeof(char16_t) * static_cast<std::size_t>(count_));
}

void OwnedTextLabel::bind(TextRenderer* renderer, const char16_t* text, std::int32_t font) {
  renderer_ = renderer;
  font_ = font;
  // Without a table, a later setTextId finds nothing and returns -1, except for the emptying id
  // -1.
  table_ = nullptr;
  alignment_ = 0;
  setText(text);
}

void OwnedTextLabel::setText(const char16_t* text) { setCounted(text, TerminatedLength(text, kOwnedTextRoom)); }

void OwnedTextLabel::append(const char16_t* text) {
  if (text == nullptr) return;
  while (count_ < kOwnedTextRoom && *text != 0) chars_[count_++] = *text++;
}

const char16_t* OwnedTextLabel::appendCounted(const void* record, std::int32_t room) {
  if (record == nullptr) return nullptr;
  std::int32_t declared = 0;
  // Copied out bytewise, so the count need not be aligned for a 32-bit read.
  std::memcpy(&declared, record, sizeof declared);
  const char16_t* chars =
      reinterpret_cast<const char16_t*>(static_cast<const unsigned char*>(record) + sizeof declared);
  const std::int32_t available = std::clamp(declared, 0, std::max(room, 0));
  // Two limits apply: a declared 40 with room 32 gives 32, and with 60 units already held only 4
  // are taken. The returned position moves by those 4, not by the declared count.
  const std::int32_t n = std::min(available, kOwnedTextRoom - count_);
  if (n <= 0) return chars;
  std::memcpy(chars_ + count_, chars, sizeof(char16_t) * static_cast<std::size_t>(n));
  count_ += n;
  return chars + n;
}

const char16_t* OwnedTextLabel::setCountedText(const void* record, std::int32_t room) {
  clear();
  return appendCounted(record, room);
}

void OwnedTextLabel::backspace() {
  if (count_ > 0) --count_;
}

void OwnedTextLabel::shortenToWidth(std::int32_t width) {
  // Text that is already narrower stays untouched; a width exactly equal to the limit is still
  // shortened.
  if (textWidth() < width) return;
  const char16_t* space = std::find(chars_, chars_ + count_, u' ');
  if (space != chars_ + count_) {
    // Initial, full stop, then the rest from the space, cut to the room.
    char16_t out[kOwnedTextRoom];
    std::int32_t n = 0;
    // "Anna Smith" becomes "A. Smith". It is built in a separate array because chars_ is still
    // being read.
    out[n++] = chars_[0];
    out[n++] = u'.';
    // The bound matters for a one-letter first name, where the added full stop makes the text one
    // unit longer: a full 64 would become 65, so the last unit is dropped.
    for (const char16_t* c = space; c != chars_ + count_ && n < kOwnedTextRoom; ++c) out[n++] = *c;
    std::memcpy(chars_, out, sizeof(char16_t) * static_cast<std::size_t>(n));
    count_ = n;
    if (textWidth() < width) return;
  }
  // Room for the dots is made first, so that they always end the text.
  count_ = std::min(count_, kOwnedTextRoom - 3);
  append(u"...");
  // Each turn removes the dots and one more character, then puts the dots back: "Anna..." becomes
  // "Ann...". It ends at the bare dots, even if those are still too wide.
  while (count_ > 3 && textWidth() >= width) {
    count_ -= 4;
    append(u"...");
  }
}

int TextIdSpinner::init(TextRenderer* renderer, const TextTable* table, std::int32_t minimum, std::int32_t maximum,
                        std::int32_t font) {
  minimum_ = minimum;
  maximum_ = maximum;
  current_ = minimum;
  // The range and current id are already set when the lookup fails, so -1 concerns the text only.
  return setSource(renderer, table, minimum, font);
}

int TextIdSpinner::setCurrent(std::int32_t id) {
  if (id < minimum_ || id > maximum_) return -1;
  current_ = id;
  setTextId(id);
  return 0;
}

bool TextIdSpinner::handleInput(MenuInput& input) {
  // Comparing with the old id keeps the event for real changes. With range 1 to 3, right at 3 goes
  // to 1 when wrapping; otherwise it stays at 3, playing the sound but sending nothing.
  const std::int32_t before = current_;
  if (input.rightPressed()) {
    PlayMoveSound();
    if (current_ < maximum_)
      ++current_;
    else if (wrap_)
      current_ = minimum_;
  } else if (input.leftPressed()) {
    PlayMoveSound();
    if (current_ > minimum_)
      --current_;
    else if (wrap_)
      current_ = maximum_;
  }
  if (current_ != before) {
    setTextId(current_);
    notify(kEventValueChanged, parent_);
  }
  return false;
}

int NumberSpinner::init(TextRenderer* renderer, const TextTable* table, std::int32_t minimum, std::int32_t maximum,
                        std::int32_t font) {
  minimum_ = minimum;
  maximum_ = maximum;
  value_ = minimum;
  font_ = font;
  renderer_ = renderer;
  table_ = table;
  text_ = nullptr;
  length_ = 0;
  alignment_ = 0;
  // The shadow settings go back to their defaults here, so an owner's own offsets must be set
  // after init.
  fixedShadowOffset_ = 0.15f;
  shadowFactor_ = 5.0f;
  useFixedOffset_ = false;
  return 0;
}

int NumberSpinner::draw() {
  drawn_ = true;
  if (renderer_ == nullptr) return 0;
  // This sticks: a number that has only been drawn black has no shadow, but once drawn in another
  // colour it keeps one, white when it is black again.
  if (colour_ != 0) shadowed_ = true;
  const float d = useFixedOffset_ ? fixedShadowOffset_ : shadowFactor_ * effectiveScale_;
  return drawPasses(d, shadowed_, [&](const BoundingBox& b, std::uint32_t colour) {
    renderer_->drawNumber(b, value_, font_, alignment_, effectiveScale_, effectiveAlpha_, colour, spacing_);
  });
}

bool NumberSpinner::handleInput(MenuInput& input) {
  const std::int32_t before = value_;
  if (input.rightPressed()) {
    PlayMoveSound();
    // A value set outside the range is not pulled in at once: 12 with maximum 10 goes to 11 on
    // left, and on right wraps to the minimum or stays.
    if (value_ < maximum_)
      ++value_;
    else if (wrap_)
      value_ = minimum_;
  } else if (input.leftPressed()) {
    PlayMoveSound();
    if (value_ > minimum_)
      --value_;
    else if (wrap_)
      value_ = maximum_;
  }
  if (value_ != before) notify(kEventValueChanged, parent_);
  return false;
}

int NumberSpinner::textWidth() {
  if (renderer_ == nullptr) return 0;
  return renderer_->numberWidth(value_, font_, effectiveScale_, 0.0f);
}

// As layout takes this as the height, a laid-out number has a rect of height 0.
int NumberSpinner::textHeight() { return 0; }

void FitTextToRoom(TextLabel& label, float baseScale, float room) {
  TextRenderer* r = label.renderer();
  if (r == nullptr || label.text() == nullptr) return;
  // Measured at baseScale rather than the label's present scale, so repeated calls do not shrink
  // it further.
  const float width =
      static_cast<float>(r->textWidth(label.text(), label.length(), label.font(), baseScale, label.spacing()));
  // Text 300 wide in a room of 200 gets two thirds of baseScale. A room of 0 or less leaves
  // baseScale as it is.
  label.setScale(width > room && room > 0.0f ? baseScale * room / width : baseScale);
}

}  // namespace ui
