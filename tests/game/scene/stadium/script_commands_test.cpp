// The venue script's commands as a load runs them: each line either changes
// what its command fills, exactly as written, or changes nothing.
#include "game/scene/stadium/script_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/world/light.h"
#include "game/scene/stadium/stadium.h"
#include "script_fixture.h"
#include "venue_fixture.h"

namespace {

using namespace stadium_test;

// Runs venue script commands through whole loads: a case holds a script's text, the parameterised
// test writes it beside a world, two camera paths and two effect pictures, loads a Stadium from
// them and passes the loaded venue to the case's check. The checks read back through the Stadium's
// accessors, so an expected value is either what a line wrote or what stood before a refused line.
// Each case gets a new Stadium, but the lines within one run in order, which the count limits
// depend on. The shadow commands are tested at the end without a venue, from text in memory.
struct CommandCase {
  // Doubles as the generated test's name, so it must be unique within its table and hold only what
  // a gtest name allows: letters, digits and underscores.
  const char* name;
  std::string script;
  // Called while the venue is still loaded. A failed ASSERT inside it returns from the check
  // alone, so the test body still reaches its unload.
  std::function<void(const Stadium&)> check;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase. A failure then shows the case's name instead of the struct's raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Repeats one line n times with its line end, to go one past a limit: nine lights or paths where
// eight are held, three camera points where two fit.
std::string Lines(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\r\n";
  return s;
}

// The cast is needed because lights() is not const while the checks get a const Stadium; nothing
// is written through it. There is no range check here, so callers assert lightCount() first.
const Light* LightOf(const Stadium& s, int i) { return const_cast<Stadium&>(s).lights()[i].light(); }
// The matrix of the light's own frame: pos is where the light stands and at is its axis. The frame
// is dereferenced unchecked, so use it on lights that have one.
const Matrix& LightPlace(const Stadium& s, int i) { return GetLightFrame(LightOf(s, i))->model; }

// Nine values counting the kind, three short of a whole point light. Used bare it must be refused;
// with three more reals, twelve in all, it makes a light.
const char* const kPoint = "#AddLight point 255 255 255 1.0 0.0 500.0 0.0 800.0";
// Seventeen values counting the kind. The line-length cases build on that number: 7 more reach the
// 24 a line may hold, 8 more make 25 and the whole line fails.
const char* const kSpot = "#AddLight spot 255 128 0 1.5 100.0 900.0 -50.0 0.0 -1.0 0.5 1200.0 30.0 0.0 0.0 0.0 1.0";

const CommandCase kCases[] = {
    {"CamRadiusWantsAReal", "#CamRadius 1500\r\n", [](const Stadium& s) { EXPECT_EQ(s.cameraRadius(), 1000.0f); }},
    {"CamRadius", "#CamRadius 1500.0\r\n", [](const Stadium& s) { EXPECT_EQ(s.cameraRadius(), 1500.0f); }},
    {"CamRadiusTwoValues", "#CamRadius 1500.0 2.0\r\n", [](const Stadium& s) { EXPECT_EQ(s.cameraRadius(), 1000.0f); }},
    {"PointLightOfNineValues", std::string(kPoint) + "\r\n", [](const Stadium& s) { EXPECT_EQ(s.lightCount(), 0); }},
    {"PointLight", std::string(kPoint) + " 0.0 0.0 0.0\r\n",
     [](const Stadium& s) {
       ASSERT_EQ(s.lightCount(), 1);
       const Light* l = LightOf(s, 0);
       // In order, the values are the kind, three integer colour parts, a brightness, the position
       // and the radius, so 500.0 arrives as pos.y and 800.0 as the radius.
       EXPECT_EQ(l->header.subType, kLightPoint);
       EXPECT_EQ(l->radius, 800.0f);
       EXPECT_EQ(l->color.red, 1.0f);
       EXPECT_EQ(l->color.blue, 1.0f);
       EXPECT_EQ(l->header.flags, 1);
       EXPECT_EQ(LightPlace(s, 0).pos.y, 500.0f);
     }},
    {"AmbientLight", "#AddLight ambient 128 128 128 0.5\r\n",
     [](const Stadium& s) {
       ASSERT_EQ(s.lightCount(), 1);
       const Light* l = LightOf(s, 0);
       EXPECT_EQ(l->header.subType, kLightAmbient);
       EXPECT_NEAR(l->color.green, 0.251, 0.0005);
       // The brightness is multiplied into the colour: 0.5 * 128 / 255 is about 0.251.
       EXPECT_FLOAT_EQ(l->color.green, 0.5f * 128 / 255);
     }},
    {"DirectionalLightShinesAlongItsDirection", "#AddLight directional 255 255 255 3.0 0.0 -2.0 1.0\r\n",
     [](const Stadium& s) {
       ASSERT_EQ(s.lightCount(), 1);
       // the at-axis is the negated direction, as written (not normalised)
       EXPECT_EQ(LightPlace(s, 0).at.y, 2.0f);
       EXPECT_EQ(LightPlace(s, 0).at.z, -1.0f);
       // 3.0 * 255 / 255 would be 3.0; a colour part stops at 1.0.
       EXPECT_EQ(LightOf(s, 0)->color.red, 1.0f) << "clamped";
     }},
    {"SpotLight", std::string(kSpot) + "\r\n",
     [](const Stadium& s) {
       ASSERT_EQ(s.lightCount(), 1);
       const Light* l = LightOf(s, 0);
       EXPECT_EQ(l->header.subType, kLightSpot);
       EXPECT_EQ(l->radius, 1200.0f);
       // The script gives the cone angle in degrees and the light reports radians: 30 becomes
       // about 0.5236.
       EXPECT_NEAR(GetLightConeAngle(l), 30 * 0.017453292519943295, 1e-5);
       // Parts are clamped one by one after the brightness is applied: green is 1.5 * 128 / 255,
       // about 0.753, and stays, while red would be 1.5 and is cut to 1.0.
       EXPECT_NEAR(l->color.green, 1.5 * 128 / 255, 1e-6);
       EXPECT_EQ(l->color.red, 1.0f) << "clamped";
       EXPECT_EQ(LightPlace(s, 0).pos.x, 100.0f);
       // Unlike a directional light, a spot keeps its direction's sign: the -1.0 written is the
       // -1.0 in the at-axis.
       EXPECT_EQ(LightPlace(s, 0).at.y, -1.0f);
     }},
    {"SpotSoftNeedsSixteen",
     "#AddLight spotsoft 255 255 255 1.0 0.0 900.0 0.0 0.0 -1.0 0.0 1200.0 30.0 0.0 0.0\r\n"
     "#AddLight spotsoft 255 255 255 1.0 0.0 900.0 0.0 0.0 -1.0 0.0 1200.0 30.0 0.0 0.0 0.0\r\n",
     [](const Stadium& s) {
       // The first line has 15 values and is refused, the second has 16 and makes the one light.
       ASSERT_EQ(s.lightCount(), 1);
       EXPECT_EQ(LightOf(s, 0)->header.subType, kLightSoftSpot);
     }},
    {"LightKindsAreCaseSensitiveAndTyped",
     "#AddLight Ambient 128 128 128 0.5\r\n"
     "#AddLight ambient 128 128 128 1\r\n"
     "#AddLight ambient 128 128 128.0 1.0\r\n"
     "#AddLight point 255 255 255 1.0 0.0 500.0 0.0 800 0.0 0.0 0.0\r\n"
     "#AddLight ambient\r\n",
     [](const Stadium& s) { EXPECT_EQ(s.lightCount(), 0); }},
    {"NinthLightIgnored", Lines("#AddLight ambient 10 20 30 1.0", 9),
     [](const Stadium& s) {
       // The ninth line is dropped without failing the load, and the eight lights before it stay
       // valid.
       EXPECT_EQ(s.lightCount(), 8);
       for (int i = 0; i < 8; ++i) EXPECT_NE(LightOf(s, i), nullptr);
     }},
    {"LineOf25ValuesFails", std::string(kSpot) + " 1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0\r\n",
     [](const Stadium& s) { EXPECT_EQ(s.lightCount(), 0); }},
    {"LineOf24ValuesRuns", std::string(kSpot) + " 1.0 2.0 3.0 4.0 5.0 6.0 7.0\r\n",
     [](const Stadium& s) { EXPECT_EQ(s.lightCount(), 1); }},
    {"ThirdCamPointIgnored", Lines("#CamPoint 100.0 200.0 -300.0 150.0 20.0", 3),
     [](const Stadium& s) {
       // The six default points stay and the script's are added behind them: 6 + 2 = 8, so the
       // third line finds no room. Index 7 is the second point added.
       ASSERT_EQ(s.cameraPointCount(), 8);
       EXPECT_EQ(s.cameraPoint(7)->z, -300.0f);
       EXPECT_EQ(s.cameraPoint(7)->angle, 20.0f);
     }},
    {"CamPointWantsReals", "#CamPoint 100 200.0 -300.0 150.0 20.0\r\n#CamPoint 1.0 2.0 3.0 4.0\r\n",
     [](const Stadium& s) { EXPECT_EQ(s.cameraPointCount(), 6); }},
    {"SetCourtsStopsAtANonInteger", "#SetCourts 0 1 word 2\r\n",
     [](const Stadium& s) {
       // Slots are filled from the left until a value is not an integer. The 2 behind the word is
       // never reached, so slots 2 and 3 keep their default of -1.
       EXPECT_EQ(s.courtSlot(0), 0);
       EXPECT_EQ(s.courtSlot(1), 1);
       EXPECT_EQ(s.courtSlot(2), -1);
       EXPECT_EQ(s.courtSlot(3), -1);
     }},
    {"SetCourts", "#SetCourts 2 1 0 7\r\n#SetCourts 1 1 1\r\n",
     [](const Stadium& s) {
       // The second line has three values instead of four and changes nothing, so slot 0 still
       // holds 2 and not 1. The 7 is stored as written.
       EXPECT_EQ(s.courtSlot(0), 2);
       EXPECT_EQ(s.courtSlot(3), 7) << "the surface checks the range";
     }},
    {"Playfield", "#Playfield -1300.0 -700.0 1250.0 650.0\r\n#Playfield -1.0 -1.0 1 1.0\r\n",
     [](const Stadium& s) {
       // The line gives the low x and z, then the high x and z; the array holds the high corner
       // first, then the low one, with heights of 400 and -400 that the script does not set. The
       // second line has an integer among its reals and is refused.
       const float want[6] = {1250, 400, 650, -1300, -400, -700};
       EXPECT_TRUE(std::equal(s.playfield(), s.playfield() + 6, want));
     }},
    {"CamSplineSmoothAndLinear",
     "#CamSpline \"intro\" \"introt\" 40 4.5\r\n#CamSpline \"intro\" \"introt\" 35 2.0 linear\r\n"
     "#CamSpline \"intro\" \"introt\" 35 2.0 Linear\r\n",
     [](const Stadium& s) {
       // The names stand for files of the venue folder: "intro" is read from camintro.spl. The
       // last word is optional, and an unknown one does not refuse the line, so all three count.
       ASSERT_EQ(s.cameraSplineCount(), 3);
       const CameraSplineEntry* e = s.cameraSpline(0);
       ASSERT_NE(e, nullptr);
       EXPECT_EQ(e->angle, 40);
       EXPECT_EQ(e->duration, 4.5f);
       EXPECT_EQ(e->camera.mode, CameraSplinePath::kSmooth);
       ASSERT_NE(s.cameraSpline(1), nullptr);
       EXPECT_EQ(s.cameraSpline(1)->camera.mode, CameraSplinePath::kLinear);
       EXPECT_EQ(s.cameraSpline(1)->target.mode, CameraSplinePath::kLinear);
       EXPECT_EQ(s.cameraSpline(2)->camera.mode, CameraSplinePath::kSmooth) << "only \"linear\" exactly";
     }},
    {"CamSplineTypes",
     "#CamSpline \"intro\" \"introt\" 40.0 4.5\r\n#CamSpline \"intro\" \"introt\" 40 4\r\n"
     "#CamSpline \"intro\" 40 4.0\r\n#CamSpline intro \"introt\" 40 4.0\r\n",
     [](const Stadium& s) { EXPECT_EQ(s.cameraSplineCount(), 0); }},
    {"CamSplineWithAMissingPathCountsButIsNotOffered",
     "#CamSpline \"intro\" \"nowhere\" 40 4.5\r\n#CamSpline \"intro\" \"introt\" 40 4.5\r\n",
     [](const Stadium& s) {
       // A path that cannot be read still takes its place in the count, so later indices do not
       // shift. Callers must therefore test cameraSpline(i) for null even when i is below the
       // count.
       EXPECT_EQ(s.cameraSplineCount(), 2);
       EXPECT_EQ(s.cameraSpline(0), nullptr);
       EXPECT_NE(s.cameraSpline(1), nullptr);
     }},
    {"CamSplineBeyondTheDataPath", "#CamSpline \"" + std::string(300, 'x') + "\" \"introt\" 40 4.5\r\n",
     [](const Stadium& s) {
       // A name of 300 characters ends the same way as a missing file: the entry counts, but no
       // path is offered.
       EXPECT_EQ(s.cameraSplineCount(), 1);
       EXPECT_EQ(s.cameraSpline(0), nullptr);
     }},
    {"NinthCamSplineIgnored", Lines("#CamSpline \"intro\" \"introt\" 40 4.5", 9),
     [](const Stadium& s) {
       EXPECT_EQ(s.cameraSplineCount(), 8);
       EXPECT_NE(s.cameraSpline(7), nullptr);
       // An index at or past the count gives null, as a failed path does.
       EXPECT_EQ(s.cameraSpline(8), nullptr);
     }},
};

// The texture name and eight reals that start a flare line. The cases append the kind and its
// value, so that just those two vary.
const char* const kFlare = "#Flare \"flare01\" 0.0 1000.0 0.0 0.0 0.0 1000.0 50.0 120.0";

const CommandCase kEffectCases[] = {
    {"FogNoneLeavesTheFogOff", "#FogParms none 128 128 160 3000.0 0.0002 0.0\r\n",
     [](const Stadium& s) { EXPECT_FALSE(const_cast<Stadium&>(s).fog().enabled()); }},
    {"FogLinear", "#FogParms linear 128 128 160 3000.0 0.0002 0.0\r\n#FogParms none 1 2 3 1.0 1.0 1.0\r\n",
     [](const Stadium& s) {
       StadiumFog& fog = const_cast<Stadium&>(s).fog();
       // A later "none" line neither switches the fog off nor overwrites the values already set.
       EXPECT_TRUE(fog.enabled());
       EXPECT_EQ(fog.type(), StadiumFog::kLinear);
       EXPECT_EQ(fog.distance(), 3000.0f);
       EXPECT_EQ(fog.colour()[2], 160);
     }},
    {"FogKindsAndTypes",
     "#FogParms exponential2 10 20 30 800.0 0.001 0.0005\r\n#FogParms Linear 1 2 3 1.0 1.0 1.0\r\n"
     "#FogParms linear 1 2 3 1000 1.0 1.0\r\n#FogParms linear 1 2 3 1.0 1.0\r\n",
     [](const Stadium& s) {
       StadiumFog& fog = const_cast<Stadium&>(s).fog();
       // The first line sets the fog and the other three are refused: "Linear" has a capital, 1000
       // is an integer where a real belongs, and the last line is one value short. Had one of them
       // run, the type would no longer be kExponential2.
       EXPECT_TRUE(fog.enabled());
       EXPECT_EQ(fog.type(), StadiumFog::kExponential2);
       EXPECT_EQ(fog.secondDensity(), 0.0005f);
       EXPECT_EQ(fog.density(), 0.001f);
     }},
    {"SecondSpotEffectIgnored",
     "#SpotEffect \"spot01\" 0.5 800.0 1.0 0.0 0.0\r\n#SpotEffect \"spot01\" 0.9 100.0 1.0 0.0 0.0\r\n",
     [](const Stadium& s) {
       SpotEffectSprite& spot = const_cast<Stadium&>(s).spotEffect();
       // The first line that finds its texture wins: 0.5 and 800.0 stay, and the second line's 0.9
       // and 100.0 are dropped.
       EXPECT_TRUE(spot.hasTexture());
       EXPECT_EQ(spot.strength(), 0.5f);
       EXPECT_EQ(spot.size(), 800.0f);
     }},
    {"SpotEffectChecks",
     "#SpotEffect \"nowhere\" 0.5 800.0 1.0 0.0 0.0\r\n#SpotEffect \"spot01\" 0.5 800 1.0 0.0 0.0\r\n"
     "#SpotEffect spot01 0.5 800.0 1.0 0.0 0.0\r\n",
     [](const Stadium& s) { EXPECT_FALSE(const_cast<Stadium&>(s).spotEffect().hasTexture()); }},
    {"FlaresFadeOrConstInAnyCase",
     std::string(kFlare) + " FADE 1.5\r\n" + kFlare + " const 0.5\r\n" + kFlare + " blink 0.5\r\n" + kFlare +
         " fade 1\r\n" + kFlare + " fade\r\n" +
         "#Flare \"nowhere\" 0.0 1000.0 0.0 0.0 0.0 1000.0 50.0 120.0 fade 1.0\r\n",
     [](const Stadium& s) { EXPECT_EQ(const_cast<Stadium&>(s).flares().count(), 2); }},
};

// StadiumTest is already a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ScriptCommandsTest : public StadiumTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ScriptCommandsTest, ALoadRunsTheLine) {
  // The files have to exist before load(), which reads them. info(4) counts from zero and so names
  // stad05.
  scratch.write("stadium\\stad05.bsp", CourtWorldBytes());
  scratch.write("stadium\\camintro.spl", SplineBytes("camintro", {{0, 0, 0}, {100, 0, 0}, {200, 50, 0}, {300, 0, 0}}));
  scratch.write("stadium\\camintrot.spl", SplineBytes("camintrot", {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}}));
  scratch.write("effects\\textures\\flare01.bmp", PictureBytes(255, 240, 200));
  scratch.write("effects\\textures\\spot01.bmp", PictureBytes(255, 255, 255));
  scratch.write("stadium\\stad05.sct", GetParam().script);
  Stadium stadium;
  ASSERT_EQ(stadium.load(scratch, Stadium::info(4)), 0);
  GetParam().check(stadium);
  stadium.unload();
}

// The two tables get prefixes of their own, so a case name has to be unique within its table
// alone.
INSTANTIATE_TEST_SUITE_P(Lines, ScriptCommandsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Effects, ScriptCommandsTest, ::testing::ValuesIn(kEffectCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// The shadow commands check and count their lines for the projectors and the
// blob shadows.
TEST(ShadowCommands, SourcesCountTheirLinesAndTheIntensityIsAnInteger) {
  AddShadowSourceCommand sources;
  ShadowParmsCommand parms;
  // The entries hold bare pointers to the commands, so both commands must outlive the run.
  const std::vector<ScriptCommandEntry> table{Entry("AddShadowSource", &sources), Entry("ShadowParms", &parms)};
  StadiumScript script;
  std::string text =
      "#AddShadowSource 0.0 3000.0 0.0\n"
      "#AddShadowSource 0.0 3000 0.0\n"
      "#AddShadowSource 1.0 2.0\n"
      "#AddShadowSource -500.0 2500.0 100.0\n"
      "#ShadowParms 96.0\n"
      "#ShadowParms 128\n";
  // RunScript opens its memory stream through the engine, so the engine is started first.
  test_support::StartedGameEngine engine;
  ASSERT_TRUE(engine.ok());
  ASSERT_TRUE(RunScript(text, table, &script));
  // Lines one and four count. The second has an integer for a height and the third has two values;
  // neither takes a slot, so source(1) is the fourth line's.
  EXPECT_EQ(sources.count(), 2);
  EXPECT_EQ(sources.source(1).x, -500.0f);
  // 96.0 is a real and is refused; 128 is taken.
  EXPECT_EQ(parms.intensity(), 128);
}

}  // namespace
