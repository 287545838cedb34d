// The light editor: what it writes reads back to the same lights, the gizmo
// lines of the selected light, and the keys that change it.
#include "game/scene/stadium/light_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Include/keyboard_mouse_reader.h"
#include "engine/core/frame/frame.h"
#include "engine/world/light.h"
#include "game/scene/stadium/debug_lines.h"
#include "game/scene/stadium/stadium.h"
#include "venue_fixture.h"

namespace {

using namespace stadium_test;

// Keyboard whose keys are down for as long as their index is in `held`. A test makes a press by
// filling the set and a release by emptying or replacing it. The mouse stays at 0, 0 with its
// buttons up.
class HeldKeys : public KeyboardMouseReader {
 public:
  bool keyDown(int index) const override { return held.count(index) != 0; }
  bool mouseButton(int) const override { return false; }
  int mouseX() const override { return 0; }
  int mouseY() const override { return 0; }
  std::set<int> held;
};

// One light of each kind, and the tests rely on the order: 1 is the directional light, 2 the point
// light and 3 the spot light. Each line starts with the colour in 0 to 255 and its modulator. The
// spot light goes on with position, at-axis, radius 1500 and a cone angle of 35.5 degrees.
const char* const kLights =
    "#AddLight ambient 40 50 60 0.75\r\n"
    "#AddLight directional 255 240 200 1.25 0.3 -1.0 0.2\r\n"
    "#AddLight point 255 128 64 0.9 -300.0 450.0 120.0 800.0 0.0 0.0 0.0\r\n"
    "#AddLight spot 200 200 255 1.0 500.0 900.0 -250.0 -0.5 -1.0 0.25 1500.0 35.5 0.0 0.0 0.0 1.0\r\n"
    "#AddLight spotsoft 10 20 30 0.5 0.0 1200.0 0.0 0.0 -1.0 0.0 900.0 20.0 0.0 0.0 0.0\r\n";

class LightEditorTest : public StadiumTest {
 protected:
  void SetUp() override {
    StadiumTest::SetUp();
    if (HasFatalFailure()) return;
    scratch.write("stadium\\stad05.bsp", CourtWorldBytes());
    scratch.write("stadium\\stad06.bsp", CourtWorldBytes());
    scratch.write("stadium\\stad05.sct", std::string(kLights));
    // The arrays are handed over before the load so that it can fill them with the script's
    // values. The editor is then bound to the same arrays.
    stadium.setLightEditArrays(modulators, colours);
    // The info index is one less than the number in the file name: 4 loads stad05, and 5 loads
    // stad06.
    ASSERT_EQ(stadium.load(scratch, Stadium::info(4)), 0);
    ASSERT_EQ(stadium.lightCount(), 5);
    // The editor works on the venue's own lights, so it must not be used once the stadium is
    // unloaded.
    editor.bind(stadium.lights(), stadium.lightCount(), modulators, colours);
  }
  void TearDown() override {
    stadium.unload();
    StadiumTest::TearDown();
  }

  float modulators[8]{};
  // Four floats per light, so the blue of light 1 is at 1 * 4 + 2 = 6.
  float colours[32]{};
  Stadium stadium;
  LightEditor editor;
};

// Compares the lights pair by pair in script order. The ASSERT on the count leaves only this
// function, but it keeps the loop from reading past the shorter list.
void ExpectSameLights(Stadium& a, Stadium& b) {
  ASSERT_EQ(a.lightCount(), b.lightCount());
  for (int i = 0; i < a.lightCount(); ++i) {
    SCOPED_TRACE(i);
    const Light* x = a.lights()[i].light();
    const Light* y = b.lights()[i].light();
    EXPECT_EQ(x->header.subType, y->header.subType);
    EXPECT_NEAR(x->color.red, y->color.red, 1e-5);
    EXPECT_NEAR(x->color.green, y->color.green, 1e-5);
    EXPECT_NEAR(x->color.blue, y->color.blue, 1e-5);
    EXPECT_NEAR(x->radius, y->radius, 1e-3);
    EXPECT_NEAR(GetLightConeAngle(x), GetLightConeAngle(y), 1e-5);
    const Matrix& m = GetLightFrame(x)->model;
    const Matrix& n = GetLightFrame(y)->model;
    // Only position and at-axis are compared, as these are the parts of the frame that the script
    // gives.
    for (auto [p, q] : {std::pair{m.pos, n.pos}, std::pair{m.at, n.at}}) {
      EXPECT_NEAR(p.x, q.x, 1e-3);
      EXPECT_NEAR(p.y, q.y, 1e-3);
      EXPECT_NEAR(p.z, q.z, 1e-3);
    }
  }
}

TEST_F(LightEditorTest, TheWrittenScriptReadsBackToTheSameLights) {
  // The process id keeps test runs that share a working directory from writing over each other's
  // file.
  const std::string relative = "light_editor_" + std::to_string(::getpid()) + ".sct";
  ASSERT_EQ(editor.writeScript(relative.c_str()), 0);
  std::ifstream in(relative);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::filesystem::remove(relative);
  // Colours are written back as whole numbers from 0 to 255, the other values with six decimals.
  EXPECT_NE(text.str().find("#AddLight spot 200 200 255 1.000000 500.000000 900.000000 -250.000000"), std::string::npos)
      << text.str();
  scratch.write("stadium\\stad06.sct", text.str());
  Stadium again;
  ASSERT_EQ(again.load(scratch, Stadium::info(5)), 0);
  ExpectSameLights(stadium, again);
  again.unload();
  // the viewer's own path is refused by the platform
  EXPECT_EQ(editor.writeScript("C:\\dumped.sct"), -1);
  LightEditor empty;
  // An editor that was never bound has to fail without creating a file. The check after it works
  // because the first script was removed above.
  EXPECT_EQ(empty.writeScript(relative.c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(relative));
}

TEST_F(LightEditorTest, TheSelectedSpotLightShowsItsAxisConeAndRadius) {
  HeldKeys keys;
  DebugLineBuffer lines;
  // The empty set between presses counts as the release. Without it the key would stay down and
  // the selection would not move again.
  for (int press = 0; press < 3; ++press) {
    keys.held = {LightEditor::kNextLight};
    editor.drawGizmos(keys, lines);
    keys.held = {};
    editor.drawGizmos(keys, lines);
  }
  ASSERT_EQ(editor.selected(), 3) << "the selection moves once per press";
  // Every drawGizmos call also adds lines, so those of the six calls above are dropped before
  // counting.
  lines.reset();
  editor.drawGizmos(keys, lines);
  // two crossed lines per light, then the selected spot light's axis, cone
  // (12 rim and 12 side lines) and three circles of 12 segments
  ASSERT_EQ(lines.count(), 2 * 5 + 1 + 24 + 36);
  const Vec3 p{500, 900, -250}, at{-0.5f, -1, 0.25f};
  const Vec3 centre = p + at;
  // The side lines have the length of the at-axis, about 1.146, so the rim radius is that times
  // sin 35.5 degrees, about 0.665.
  const float rim = std::sqrt(DotVec3(at, at)) * std::sin(35.5f * 3.14159265f / 180);
  auto distance = [](const Vec3& a, const Vec3& b) { return std::sqrt(DotVec3(a - b, a - b)); };
  int yellow = 0, black = 0, axis = 0, cone = 0, circle = 0;
  const DebugLineBuffer::Line* firstCircle = nullptr;
  for (int i = 0; i < lines.count(); ++i) {
    const DebugLineBuffer::Line& l = lines.line(i);
    EXPECT_EQ(l.frame, nullptr);
    switch (l.colour) {
      case LightEditor::kSelectedColour:
        ++yellow;
        EXPECT_NEAR(distance(l.start, l.end), 200, 1e-3);
        break;
      case LightEditor::kOtherColour: ++black; break;
      case LightEditor::kDirectionColour:
        // The axis has the same colour as the cone, so it is told apart by both its ends: the
        // light's position and the tip of the at-axis.
        if (distance(l.start, p) < 1e-3 && distance(l.end, centre) < 1e-3) {
          ++axis;
        } else {
          // every cone line ends on the rim around the end of the at-axis
          EXPECT_NEAR(distance(l.end, centre), rim, 1e-3);
          // A zero dot product puts the end in the plane through the tip at right angles to the
          // axis.
          EXPECT_NEAR(DotVec3(l.end - centre, at), 0, 1e-3);
          ++cone;
        }
        break;
      case LightEditor::kRadiusColour:
        if (firstCircle == nullptr) firstCircle = &l;
        EXPECT_NEAR(distance(l.start, p), 1500, 0.05);
        EXPECT_NEAR(distance(l.end, p), 1500, 0.05);
        ++circle;
        break;
      default: ADD_FAILURE() << std::hex << l.colour;
    }
  }
  EXPECT_EQ(yellow, 2);
  EXPECT_EQ(black, 8);
  EXPECT_EQ(axis, 1);
  EXPECT_EQ(cone, 24);
  EXPECT_EQ(circle, 36);
  ASSERT_NE(firstCircle, nullptr);
  // each circle starts at 0 degrees, along its first axis
  EXPECT_NEAR(firstCircle->start.x, p.x + 1500, 0.05);
}

TEST_F(LightEditorTest, HeldKeysChangeTheSelectedLight) {
  HeldKeys keys;
  DebugLineBuffer lines;
  // the directional light
  keys.held = {LightEditor::kNextLight};
  // The changing keys set next no longer include kNextLight, which releases it. That is why one
  // call per selection is enough in this test.
  editor.drawGizmos(keys, lines);
  Light* sun = stadium.lights()[1].light();
  keys.held = {LightEditor::kModulatorDown, LightEditor::kBlueDown, LightEditor::kAtYUp};
  // Held keys act on every call, not once per press. Ten calls take the modulator from 1.25 to
  // 1.15, blue down by 0.01 in all and the at-axis up by 1.0.
  for (int i = 0; i < 10; ++i) editor.drawGizmos(keys, lines);
  EXPECT_NEAR(modulators[1], 1.15f, 1e-5);
  EXPECT_NEAR(colours[4 + 2], 200 / 255.0f - 0.01f, 1e-5);
  EXPECT_NEAR(sun->color.blue, 1.15f * (200 / 255.0f - 0.01f), 1e-5);
  // Red would be 1.15 * 255 / 255 = 1.15, so the light gets the limit instead.
  EXPECT_EQ(sun->color.red, 1.0f) << "at most 1";
  // at-axis (-0.3, 1.0, -0.2) raised to y = 2.0
  EXPECT_NEAR(GetLightFrame(sun)->model.at.y, 2.0f, 1e-5);
  // an at-axis that reaches zero keeps a little of y
  Matrix& m = GetLightFrame(sun)->model;
  // One step is 0.1, so a single call brings y to exactly zero, where the axis would have no
  // direction left.
  m.at = {0, 0.1f, 0};
  keys.held = {LightEditor::kAtYDown};
  editor.drawGizmos(keys, lines);
  EXPECT_NEAR(m.at.y, 0.01f, 1e-6);
  // the point light moves and grows; the cone keys leave it alone
  keys.held = {LightEditor::kNextLight};
  editor.drawGizmos(keys, lines);
  Light* lamp = stadium.lights()[2].light();
  keys.held = {LightEditor::kPosYUp, LightEditor::kRadiusUp, LightEditor::kAngleUp};
  // Five calls move y from 450 to 500, 10 a call, and the radius from 800 to 805, 1 a call.
  for (int i = 0; i < 5; ++i) editor.drawGizmos(keys, lines);
  EXPECT_EQ(GetLightFrame(lamp)->model.pos.y, 500.0f);
  EXPECT_EQ(lamp->radius, 805.0f);
  // the spot light's cone stops at 90 degrees
  keys.held = {LightEditor::kNextLight};
  editor.drawGizmos(keys, lines);
  Light* spot = stadium.lights()[3].light();
  keys.held = {LightEditor::kAngleUp};
  // The cone has 54.5 degrees to go from 35.5, so 600 calls reach the limit as long as a step is
  // at least about 0.091 degrees.
  for (int i = 0; i < 600; ++i) editor.drawGizmos(keys, lines);
  EXPECT_NEAR(GetLightConeAngle(spot), 3.14159265f / 2, 1e-4);
}

}  // namespace
