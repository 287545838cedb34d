// The venue's baked shadows over the sample pack: a box's shadow falls away
// from the source and follows it, and a dressed venue shows its dressing's
// shadows from both of its script's sources (stadium_shadows.png).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Include/data_path_source.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/shadow/stadium_shadow_projectors.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "game/scene/stadium/stadium_props.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "tests/game/scene/shadow/shadow_fixture.h"
#include "tests/game/scene/shadow/shadow_pictures.h"
#include "tests/game/scene/stadium/dressing_fixture.h"

namespace {

using shadow_test::Pixels;

// The test's dressing where it wrote a file, the pack's files otherwise.
class DressedData : public DataPathSource {
 public:
  DressedData() {
    root_ = std::filesystem::temp_directory_path() / ("stadium_shadows_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "accessor");
    std::filesystem::create_directories(root_ / "npc" / "textures");
    dressing_test::WriteDressing([this](const std::string& n, const std::vector<std::uint8_t>& b) { write(n, b); });
  }
  ~DressedData() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  int dataPath(std::string& out, std::string_view name) override {
    std::string relative(name);
    for (char& c : relative)
      if (c == '\\') c = '/';
    out = std::filesystem::exists(root_ / relative) ? (root_ / relative).string() : "data\\" + std::string(name);
    return 0;
  }

 private:
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string relative = name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    std::ofstream(root_ / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::filesystem::path root_;
};

class StadiumShadowsPicturesTest : public shadow_test::ShadowPicturesTest {};

// A source low in the -x sky darkens the court on the box's +x side and not
// on its -x side; from the +x sky it is the other way round.
TEST_F(StadiumShadowsPicturesTest, TheShadowFallsAwayFromTheSourceAndFollowsIt) {
  AtomicGroupHandle box;
  ASSERT_TRUE(shadow_test::ReadModel(box, shadow_test::BoxBytes(40, 40, 150)));
  const Vec3 at{300, 0, 250};
  shadow_test::Place(box, at);
  box.addToWorld(view_.world());
  view_.look({300, 1300, 1150}, {300, 0, 250}, 1100);
  const Vec3 east{at.x + 40 + 130, 1, at.z}, west{at.x - 40 - 130, 1, at.z};

  struct Side {
    float x;
    const char* picture;
  };
  for (const Side side : {Side{-1000, "stadium_shadow_from_west.png"}, Side{1000, nullptr}}) {
    SCOPED_TRACE(side.x);
    ObjectShadowProjector projector;
    ASSERT_EQ(projector.create(32, 32, 4), 0);
    ASSERT_EQ(projector.setSource(0, side.x, 500, 0), 0);
    ASSERT_EQ(projector.addCaster(box.group()), 0);
    ASSERT_EQ(projector.prepare(), 0);
    ASSERT_EQ(projector.renderTextures(), 0);
    const Pixels bare = frame([&] { RenderWorld(view_.world()); });
    const Pixels shaded = frame([&] {
      RenderWorld(view_.world());
      projector.draw();
    });
    if (side.picture != nullptr) Save(side.picture, shaded);
    const Vec3& away = side.x < 0 ? east : west;
    const Vec3& towards = side.x < 0 ? west : east;
    ASSERT_GT(brightness(bare, away), 0);
    EXPECT_LT(brightness(shaded, away), brightness(bare, away) * 3 / 4) << "in the shadow";
    EXPECT_NEAR(brightness(shaded, towards), brightness(bare, towards), 6) << "lit";
  }
  box.removeFromWorld();
}

TEST_F(StadiumShadowsPicturesTest, ADressedVenueCastsItsDressingsShadowsFromBothSources) {
  DressedData data;
  Stadium stadium;
  ASSERT_EQ(stadium.createShadowTextures(32, 32, 4), 0);
  EXPECT_EQ(stadium.createShadowTextures(32, 32, 4), -1) << "made once at boot";
  StadiumLoadParams params;
  params.menOnly = 1;
  if (stadium.load(data, Stadium::findInfo("stad01"), &params) != 0) GTEST_SKIP() << "the pack has no venues";
  ObjectShadowProjector& objects = stadium.objectShadows();
  ASSERT_EQ(objects.activeSourceCount(), 2) << "the hall's two sources";
  EXPECT_GE(objects.casterCount(), 15) << "chairs, net, judges, umpire, ball kids";
  // the props come first, all but the lines props, which are drawn as lines
  int propCasters = 0;
  for (int i = 0; i < stadium.props().count(); ++i) {
    const ModelHolder* prop = stadium.props().model(i);
    if (prop->kind == kPropLinesKind || !prop->model.isValid()) continue;
    EXPECT_EQ(objects.caster(propCasters), prop->model.group()) << "prop " << i;
    ++propCasters;
  }
  EXPECT_GT(propCasters, 0) << "the venue's benches, chairs and ball boxes";
  EXPECT_EQ(stadium.renderShadowTextures(), 0);
  EXPECT_TRUE(stadium.shadowsDrawn());
  EXPECT_EQ(objects.quadCount(), objects.casterCount() * 2);
  EXPECT_EQ(objects.renderedCount(), objects.quadCount());
  EXPECT_EQ(stadium.worldShadows().quadCount(), 2) << "the net from each source";

  World* world = stadium.world();
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, world, IsDepthSortedAtomic), 0);
  useWorld(world);
  view_.look({1500, 700, -1700}, {150, 60, -150}, 2600);
  auto draw = [&] {
    return frame([&] {
      stadium.render();
      DepthSortedDrawList::flush(world);
    });
  };
  const Pixels shaded = draw();
  Save("stadium_shadows.png", shaded);
  stadium.setShadowsDrawn(false);
  const Pixels bare = draw();
  int darker = 0, lighter = 0;
  for (std::size_t i = 0; i < shaded.size() && i < bare.size(); ++i) {
    const auto sum = [](std::uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
    darker += sum(shaded[i]) + 12 < sum(bare[i]) ? 1 : 0;
    lighter += sum(shaded[i]) > sum(bare[i]) + 3 ? 1 : 0;
  }
  EXPECT_GT(darker, shadow_test::kWidth * shadow_test::kHeight / 200) << "shadows on the court";
  EXPECT_EQ(lighter, 0) << "a shadow only darkens";
  useWorld(nullptr);
  stadium.unload();
  EXPECT_EQ(objects.casterCount(), 0);
  EXPECT_FALSE(objects.isPrepared());
  stadium.releaseShadowTextures();
}

// The dressing's shadows reach the device in one draw, laid together into
// one texture of the ground, and the court looks as it does with a draw for
// each shadow's own texture.
TEST_F(StadiumShadowsPicturesTest, TheDressingsShadowsDrawAtOnceAndLookAsEachOnItsOwn) {
  DressedData data;
  Stadium stadium;
  ASSERT_EQ(stadium.createShadowTextures(32, 32, 4), 0);
  StadiumLoadParams params;
  params.menOnly = 1;
  if (stadium.load(data, Stadium::findInfo("stad01"), &params) != 0) GTEST_SKIP() << "the pack has no venues";
  ObjectShadowProjector& objects = stadium.objectShadows();
  World* world = stadium.world();
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, world, IsDepthSortedAtomic), 0);
  useWorld(world);
  view_.look({1500, 700, -1700}, {150, 60, -150}, 2600);
  struct Drawn {
    Pixels pixels;
    unsigned long long draws;
  };
  auto draw = [&] {
    Drawn d;
    d.pixels = frame([&] {
      stadium.render();
      DepthSortedDrawList::flush(world);
      const d3d8test::CallCounts before = d3d8test::Counts();
      objects.draw();
      d.draws = (d3d8test::Counts() - before).draws;
    });
    return d;
  };
  // each quad whole, as the atlas draws them
  objects.setCut(false);
  // the dressing's shadows alone, drawn here rather than by the venue
  ASSERT_EQ(stadium.renderShadowTextures(), 0);
  stadium.setShadowsDrawn(false);
  ASSERT_TRUE(objects.isBatched());
  const Drawn once = draw();
  EXPECT_EQ(once.draws, 1u);
  // The ground goes as rectangles of whole tiles, each as tall as the rows
  // below it allow: none sits on another that spans the same tiles.
  struct Rect {
    float u0, v0, u1, v1;
  };
  std::vector<Rect> rects;
  for (int i = 0; i + shadow::kQuadVertices <= objects.drawnVertexCount(); i += shadow::kQuadVertices) {
    const Imm3DVertex* q = objects.drawnVertices() + i;
    rects.push_back({q[0].u, q[0].v, q[5].u, q[5].v});
  }
  ASSERT_FALSE(rects.empty());
  for (const Rect& a : rects)
    for (const Rect& b : rects)
      EXPECT_FALSE(a.u0 == b.u0 && a.u1 == b.u1 && a.v1 == b.v0)
          << "rows " << a.v0 << " to " << a.v1 << " and " << b.v0 << " to " << b.v1 << " could go as one";
  objects.setBatched(false);
  ASSERT_EQ(stadium.renderShadowTextures(), 0);
  stadium.setShadowsDrawn(false);
  EXPECT_FALSE(objects.isBatched());
  const Drawn each = draw();
  EXPECT_EQ(each.draws, static_cast<unsigned long long>(objects.renderedCount()));
  ASSERT_EQ(once.pixels.size(), each.pixels.size());
  int apartPixels = 0, largest = 0;
  long long sumOnce = 0, sumEach = 0;
  for (std::size_t i = 0; i < once.pixels.size(); ++i) {
    int pixel = 0;
    for (int shift : {0, 8, 16}) {
      const int a = int((once.pixels[i] >> shift) & 0xFF), b = int((each.pixels[i] >> shift) & 0xFF);
      pixel = std::max(pixel, std::abs(a - b));
      sumOnce += a;
      sumEach += b;
    }
    largest = std::max(largest, pixel);
    apartPixels += pixel > 2 ? 1 : 0;
  }
  // Laid together they are resampled once more and blend once rather than
  // layer by layer: a level or two apart at most, bar the odd pixel where
  // the ground's depth and a caster's foot tie.
  EXPECT_LT(apartPixels, int(once.pixels.size()) / 1000) << "largest difference " << largest;
  EXPECT_NEAR(double(sumOnce), double(sumEach), double(sumEach) * 0.002) << "as dark over the whole court";
  useWorld(nullptr);
  stadium.unload();
  stadium.releaseShadowTextures();
}

// The quads cut to what their textures darken leave the same picture as the
// whole quads, the dressing's drawn from the atlas or each on its own
// texture, and the net's (in an atlas of its own). The shadows are drawn alone over the cleared view:
// where they meet the foot of what stands on the court, the depth test
// decides pixels by the rounding of each triangle's depth, and any other
// split of the same quads moves those pixels as well.
TEST_F(StadiumShadowsPicturesTest, QuadsCutToTheirShadeLookAsTheWholeQuads) {
  DressedData data;
  Stadium stadium;
  ASSERT_EQ(stadium.createShadowTextures(32, 32, 4), 0);
  StadiumLoadParams params;
  params.menOnly = 1;
  if (stadium.load(data, Stadium::findInfo("stad01"), &params) != 0) GTEST_SKIP() << "the pack has no venues";
  ObjectShadowProjector& objects = stadium.objectShadows();
  WorldShadowProjector& net = stadium.worldShadows();
  view_.look({1500, 700, -1700}, {150, 60, -150}, 2600);
  for (bool batched : {true, false}) {
    SCOPED_TRACE(batched ? "from the atlas" : "each on its own texture");
    objects.setBatched(batched);
    auto draw = [&](bool cut) {
      objects.setCut(cut);
      net.setCut(cut);
      EXPECT_EQ(stadium.renderShadowTextures(), 0);
      stadium.setShadowsDrawn(false);
      EXPECT_EQ(objects.isBatched(), batched);
      return frame([&] {
        objects.draw();
        net.draw();
      });
    };
    const Pixels cut = draw(true), whole = draw(false), bare = frame([] {});
    ASSERT_GT(net.renderedCount(), 0);
    ASSERT_EQ(cut.size(), whole.size());
    int apart = 0, largest = 0, shaded = 0;
    for (std::size_t i = 0; i < cut.size(); ++i) {
      shaded += whole[i] != bare[i] ? 1 : 0;
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(int((cut[i] >> shift) & 0xFF) - int((whole[i] >> shift) & 0xFF));
        largest = std::max(largest, d);
        apart += d > 2 ? 1 : 0;
      }
    }
    EXPECT_GT(shaded, 10000) << "the shadows should show";
    EXPECT_EQ(apart, 0) << "largest difference " << largest;
  }
  stadium.unload();
  stadium.releaseShadowTextures();
}

// The venue's shadow vertices go to the device once: a second frame sends
// none and draws the same, from the atlas or each quad on its own texture;
// textures rendered again bring their new vertices up once more. The net's
// large textures share an atlas too.
TEST_F(StadiumShadowsPicturesTest, TheShadowsVerticesGoUpOnceAndDrawTheSameAfter) {
  DressedData data;
  Stadium stadium;
  ASSERT_EQ(stadium.createShadowTextures(32, 32, 4), 0);
  StadiumLoadParams params;
  params.menOnly = 1;
  if (stadium.load(data, Stadium::findInfo("stad01"), &params) != 0) GTEST_SKIP() << "the pack has no venues";
  ObjectShadowProjector& objects = stadium.objectShadows();
  WorldShadowProjector& net = stadium.worldShadows();
  view_.look({1500, 700, -1700}, {150, 60, -150}, 2600);
  for (bool batched : {true, false}) {
    SCOPED_TRACE(batched ? "from the atlas" : "each on its own texture");
    objects.setBatched(batched);
    ASSERT_EQ(stadium.renderShadowTextures(), 0);
    stadium.setShadowsDrawn(false);
    const int objectWrites = objects.residentWrites(), netWrites = net.residentWrites();
    auto draw = [&](d3d8test::CallCounts* counts) {
      return frame([&] {
        const d3d8test::CallCounts before = d3d8test::Counts();
        objects.draw();
        net.draw();
        *counts = d3d8test::Counts() - before;
      });
    };
    d3d8test::CallCounts first, second;
    const Pixels a = draw(&first), b = draw(&second);
    EXPECT_GT(first.bufferUploadBytes, 0u);
    EXPECT_EQ(second.bufferUploads, 0u);
    EXPECT_EQ(second.bufferUploadBytes, 0u);
    EXPECT_EQ(second.draws, first.draws);
    EXPECT_GT(second.draws, 0u);
    EXPECT_EQ(objects.residentWrites(), objectWrites + 1);
    EXPECT_EQ(net.residentWrites(), netWrites + 1);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(net.isBatched());
  }
  stadium.unload();
  stadium.releaseShadowTextures();
}

// Each load takes its own script's sources and casters, and a venue without
// a net (officials layout -1) has no net shadow to prepare.
TEST_F(StadiumShadowsPicturesTest, EachLoadTakesItsOwnSourcesAndANetlessVenueNoWorldQuads) {
  DressedData data;
  Stadium stadium;
  ASSERT_EQ(stadium.createShadowTextures(32, 32, 4), 0);
  struct Venue {
    const char* folder;
    int sources;  // 0: any
    bool net;
  };
  // a hall, a day venue under its sun, a practice court without dressing
  for (const Venue& v : {Venue{"stad01", 2, true}, Venue{"stad02", 1, true}, Venue{"stad26", 0, false}}) {
    SCOPED_TRACE(v.folder);
    if (stadium.load(data, Stadium::findInfo(v.folder), nullptr) != 0) GTEST_SKIP() << "the pack has no venues";
    const int sources = stadium.objectShadows().activeSourceCount();
    if (v.sources > 0) {
      EXPECT_EQ(sources, v.sources) << "none left from the venue before";
    }
    EXPECT_GE(sources, 1);
    EXPECT_EQ(stadium.worldShadows().activeSourceCount(), sources);
    EXPECT_EQ(stadium.renderShadowTextures(), 0);
    EXPECT_EQ(stadium.worldShadows().isPrepared(), v.net);
    EXPECT_EQ(stadium.worldShadows().quadCount(), v.net ? sources : 0);
    EXPECT_EQ(stadium.objectShadows().quadCount(), stadium.objectShadows().casterCount() * sources);
    EXPECT_TRUE(stadium.shadowsDrawn()) << "a source to draw from";
    const int objectQuads = stadium.objectShadows().quadCount();
    EXPECT_EQ(stadium.renderShadowTextures(), 0) << "rendered again";
    EXPECT_EQ(stadium.worldShadows().quadCount(), v.net ? sources : 0);
    EXPECT_EQ(stadium.objectShadows().quadCount(), objectQuads);
  }
  stadium.unload();
  stadium.releaseShadowTextures();
}

}  // namespace
