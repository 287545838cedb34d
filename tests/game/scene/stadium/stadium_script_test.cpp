// The venue script's reader: lines split from the stream's window, commands
// found by name, and argument text turned into typed values.
#include "game/scene/stadium/stadium_script.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "script_fixture.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

using namespace stadium_test;

struct ArgsCase {
  const char* text;
  int result;
  std::vector<Seen> values;  // checked when the parse succeeds
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ScriptArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ScriptArgsTest, TextBecomesTypedValues) {
  const ArgsCase& c = GetParam();
  std::string text = c.text;
  ScriptArgs args;
  ASSERT_EQ(args.parse(text.data()), c.result);
  if (c.result == 0) {
    EXPECT_EQ(Values(args), c.values);
  }
}

std::string Many(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(i) + " ";
  return s;
}
std::vector<Seen> Ints(int n) {
  std::vector<Seen> v;
  for (int i = 0; i < n; ++i) v.push_back(Int(i));
  return v;
}
const std::string kTwentyFour = Many(24), kTwentyFive = Many(25);

INSTANTIATE_TEST_SUITE_P(Lines, ScriptArgsTest,
                         ::testing::Values(
                             // strict types: an integer is no real
                             ArgsCase{"1500", 0, {Int(1500)}}, ArgsCase{"1500.0", 0, {Real(1500.0f)}},
                             // a '.' before any digit is skipped
                             ArgsCase{".5", 0, {Int(5)}}, ArgsCase{"-2.25", 0, {Real(-2.25f)}},
                             ArgsCase{"1.2.3", -1, {}}, ArgsCase{"0.0002 3000.0", 0, {Real(0.0002f), Real(3000.0f)}},
                             // separators: blanks, commas, tabs and '+' are skipped
                             ArgsCase{"1,2\t+3", 0, {Int(1), Int(2), Int(3)}},
                             ArgsCase{"\"stad 01\" linear TRUE FALSE true",
                                      0,
                                      {Str("stad 01"), Word("linear"), Bool(true), Bool(false), Word("true")}},
                             ArgsCase{"\"open", -1, {}}, ArgsCase{"\"cut\r 5", 0, {Str("cut"), Int(5)}},
                             ArgsCase{"\"cut\r\"", -1, {}},
                             // a word not ended by a blank ends the arguments
                             ArgsCase{"fade\r 5", 0, {Word("fade")}}, ArgsCase{"word", 0, {Word("word")}},
                             // the int32 edges: digits wrap as 32 unsigned bits
                             ArgsCase{"2147483647", 0, {Int(INT_MAX)}}, ArgsCase{"2147483648", 0, {Int(INT_MIN)}},
                             ArgsCase{"-2147483648", 0, {Int(INT_MIN)}}, ArgsCase{"4294967295", 0, {Int(-1)}},
                             ArgsCase{"4294967296", 0, {Int(0)}},
                             // fraction digits past the ninth are below a float's precision
                             ArgsCase{"0.123456789999", 0, {Real(0.123456789f)}},
                             ArgsCase{"1.00000000009", 0, {Real(1.0f)}},
                             // a '-' with nothing behind it ends the line
                             ArgsCase{"5 -", 0, {Int(5)}}, ArgsCase{"-", 0, {}}, ArgsCase{"", 0, {}},
                             // the record holds 24 values; more fail the line
                             ArgsCase{kTwentyFour.c_str(), 0, Ints(24)}, ArgsCase{kTwentyFive.c_str(), -1, {}}));

// Script reading ------------------------------------------------------------------------------

class StadiumScriptTest : public scene_test::GameEngineTest {
 protected:
  RecordingCommand a{"A"}, b{"B"};
  std::vector<std::string> order;
  std::vector<ScriptCommandEntry> table() {
    a.log = b.log = &order;
    return {Entry("A", &a), Entry("B", &b)};
  }
};

TEST_F(StadiumScriptTest, CommandLinesRunInFileOrderAndEverythingElseIsSkipped) {
  const std::string text =
      "; a comment\r\n"
      "[Lights]\r\n"
      "#A 1 2.5 \"x\"\r\n"
      "\r\n"
      "#\r\n"
      "#a 7\r\n"        // names are case-sensitive
      "#Unknown 1\r\n"  // not in the table
      " #A 3\r\n"       // a command starts the line
      "#B 1.2.3\r\n"    // unparsable arguments
      "#B\n"            // no blank: an empty argument list
      "#A \"open\n"     // unterminated string
      "[Cameras]\n"
      "#B 4";  // the last line without a newline
  StadiumScript script;
  ASSERT_TRUE(RunScript(text, table(), &script));
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "B"}));
  ASSERT_EQ(a.calls.size(), 1u);
  EXPECT_EQ(a.calls[0].values, (std::vector<Seen>{Int(1), Real(2.5f), Str("x")}));
  ASSERT_EQ(b.calls.size(), 2u);
  EXPECT_TRUE(b.calls[0].values.empty());
  EXPECT_EQ(b.calls[1].values, (std::vector<Seen>{Int(4)}));
  EXPECT_STREQ(script.section(), "Cameras");
}

TEST_F(StadiumScriptTest, CarriageReturnsReadLikeBareNewlines) {
  ASSERT_TRUE(RunScript("#A 1 -2.25\r\n#B \"n\" fade 3.0\r\n", table()));
  RecordingCommand a2{"A"}, b2{"B"};
  std::vector<ScriptCommandEntry> bare{Entry("A", &a2), Entry("B", &b2)};
  ASSERT_TRUE(RunScript("#A 1 -2.25\n#B \"n\" fade 3.0\n", bare));
  ASSERT_EQ(a.calls.size(), 1u);
  ASSERT_EQ(b.calls.size(), 1u);
  EXPECT_EQ(a.calls[0].values, a2.calls[0].values);
  // "fade" before a blank goes on to the real
  EXPECT_EQ(b.calls[0].values, b2.calls[0].values);
  EXPECT_EQ(b.calls[0].values.size(), 3u);
}

TEST_F(StadiumScriptTest, EveryLineUpTo510CharactersRunsAndALongerOneEndsTheReading) {
  // line n: "#A " then a number padded with blanks to n characters
  std::string text;
  for (int n = 0; n <= StadiumScript::kLongestLine; ++n) {
    std::string line;
    if (n >= 3 + int(std::to_string(n).size())) {
      line = "#A " + std::to_string(n);
      line.resize(std::size_t(n), ' ');
    } else {
      line.assign(std::size_t(n), ';');
    }
    text += line + "\n";
  }
  std::string longLine = "#B 511";
  longLine.resize(511, ' ');
  text += longLine + "\n#A 9999\n";
  ASSERT_TRUE(RunScript(text, table()));
  std::vector<int> seen;
  for (const auto& call : a.calls) seen.push_back(call.values.at(0).integer);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 4);
  EXPECT_EQ(seen.back(), StadiumScript::kLongestLine);
  EXPECT_EQ(int(seen.size()), StadiumScript::kLongestLine - 4 + 1);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] + 1);
  // the long line is still handled (cut to the window), then reading stops
  ASSERT_EQ(b.calls.size(), 1u);
  EXPECT_EQ(b.calls[0].values, (std::vector<Seen>{Int(511)}));
}

TEST_F(StadiumScriptTest, NothingOpenParsesNothingAndAMissingFileDoesNotOpen) {
  StadiumScript script;
  EXPECT_EQ(script.parse(table().data(), 2), 0);
  EXPECT_EQ(script.open("/nonexistent/stad99.sct"), -1);
  EXPECT_FALSE(script.isOpen());
  EXPECT_EQ(script.close(), 0);
  EXPECT_TRUE(order.empty());
}

}  // namespace
