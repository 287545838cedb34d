// What the entry tests put behind the widgets: a text renderer that measures
// 10 units a character at scale 1 and records every draw, the cues heard, and
// a text table read from the sample data's writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/maths/bbox.h"
#include "tests/support/engine_fixture.h"
#include "tests/ui/ui_bytes.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_widget.h"

namespace entrytest {

// One recorded draw, of either kind. A text draw has number -1, and a number draw has an empty
// text.
struct DrawCall {
  BoundingBox box;
  std::u16string text;
  std::int32_t number;
  std::int32_t font;
  std::int32_t alignment;
  float scale;
  float alpha;
  std::uint32_t colour;
  float spacing;
};

// Stands in for the real renderer with measures a test can work out by hand: font and spacing do
// not change them, and results are cut to whole units. Draws go into calls in the order they are
// made, so a test can check passes such as a shadow before its text.
class RecordingRenderer : public ui::TextRenderer {
 public:
  int drawText(const BoundingBox& box, const char16_t* text, std::uint32_t count, std::int32_t font,
               std::int32_t alignment, float scale, float alpha, std::uint32_t colour, float spacing) override {
    // The units are copied, because the caller's buffer may change or go away before the test
    // looks at the call.
    calls.push_back({box, std::u16string(text, text + count), -1, font, alignment, scale, alpha, colour, spacing});
    return 0;
  }
  int drawNumber(const BoundingBox& box, std::int32_t number, std::int32_t font, std::int32_t alignment, float scale,
                 float alpha, std::uint32_t colour, float spacing) override {
    calls.push_back({box, u"", number, font, alignment, scale, alpha, colour, spacing});
    return 0;
  }
  int numberWidth(std::int32_t number, std::int32_t, float scale, float) override {
    // The width counts the characters of the decimal form, a minus sign included: 120 at scale 0.5
    // is 3 * 10 * 0.5 = 15.
    return static_cast<int>(std::to_string(number).size() * 10 * scale);
  }
  int textWidth(const char16_t*, std::uint32_t count, std::int32_t, float scale, float) override {
    return static_cast<int>(count * 10 * scale);
  }
  int textHeight(const char16_t*, std::uint32_t count, std::int32_t, float scale) override {
    return count > 0 ? static_cast<int>(20 * scale) : 0;
  }
  // Grows until a test clears it, so tests that count the draws of one frame clear it first.
  std::vector<DrawCall> calls;
};

// A static inside an inline function gives one list to all the files that include this header. It
// also lets the cue observer, a lambda without captures, reach the list.
inline std::vector<std::uint32_t>& Cues() {
  static std::vector<std::uint32_t> cues;
  return cues;
}

// Puts the fake renderer and a small text table behind the shared pointers the widgets use, for
// the length of one test.
class EntryTest : public test_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Id 21 holds 70 units on purpose, more than the 64 an owned label keeps. An id that is not
    // listed here, such as 77 or 99, serves as an unknown one.
    ASSERT_EQ(uitest::ReadFrom(uitest::TableBytes({{10, 1, u"Ten"},
                                                   {11, 1, u"Eleven"},
                                                   {12, 1, u"Twelve"},
                                                   {20, 2, u"Title"},
                                                   {21, 1, std::u16string(70, u'w')},
                                                   {183, 1, u"Serve"},
                                                   {184, 1, u"Speed"},
                                                   {185, 1, u"Power"},
                                                   {186, 1, u"Touch"}}),
                               [&](BinaryStream* s) { return table.loadFromStream(s); }),
              0);
    ui::sharedTextRenderer = &renderer;
    ui::sharedTextTable = &table;
    // The list outlives a single test, so cues left by the one before are dropped here.
    Cues().clear();
    ui::SetCueObserver([](std::uint32_t effect) { Cues().push_back(effect); });
  }
  void TearDown() override {
    // The observer and the shared pointers are cleared before the table is released and the engine
    // goes down, so nothing global still points at this fixture's members.
    ui::SetCueObserver(nullptr);
    ui::sharedTextRenderer = nullptr;
    ui::sharedTextTable = nullptr;
    table.release();
    EngineFixture::TearDown();
  }

  RecordingRenderer renderer;
  ui::TextTable table;
};

}  // namespace entrytest

namespace entrytest {

// A parent that records the events its children send.
struct EventLog : ui::MenuPanel {
  struct Event {
    // Borrowed: the log does not keep the widget alive, so compare it only while the widget
    // exists.
    ui::MenuWidget* sender;
    std::int32_t code;
  };
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override { events.push_back({sender, code}); }
  // Gives the codes in the order they arrived, leaving out the senders.
  std::vector<std::int32_t> codes() const {
    std::vector<std::int32_t> out;
    for (const Event& e : events) out.push_back(e.code);
    return out;
  }
  std::vector<Event> events;
};

}  // namespace entrytest
