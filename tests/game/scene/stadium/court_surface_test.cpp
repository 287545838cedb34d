// The court's surface: the texture set of the court type and slot on the
// eight surface parts of the court model, the skid texture and colour that
// go with it, and a venue's court loaded upright and released with it.
#include "game/scene/stadium/court_surface.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/frame/frame.h"
#include "engine/core/image/texture.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/stadium/stadium.h"
#include "tools/makedata/game_data_writers.h"
#include "venue_fixture.h"

namespace {

using namespace stadium_test;

// Eight surface parts named court01..court08 and a ninth material that is
// none ("court1" is one character short).
std::vector<std::uint8_t> CourtBytes() {
  chunkwriter::GeometryRecord g;
  g.targets.push_back({{{-1200, -600, 0}, {1200, -600, 0}, {-1200, 600, 0}, {1200, 600, 0}}, {}, std::nullopt});
  g.texCoords = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
  // Materials 0 to 7 become court01 to court08, since the number printed is m + 1. The ninth name
  // has no conversion in its format, so snprintf ignores the extra argument.
  for (int m = 0; m < 9; ++m) {
    char name[16];
    std::snprintf(name, sizeof name, m < 8 ? "court%02d" : "court1", m + 1);
    chunkwriter::MaterialRecord r;
    // Every material carries this texture name, so the null texture the first test finds on
    // material 8 shows that loading the model attached none.
    r.texture = "old";
    r.extensions = makedata::MaterialNameSubChunks(name);
    g.materials.push_back(r);
    // One triangle per material, all over the same three corners, so that each of the nine
    // materials is used by the geometry.
    g.triangles.push_back({0, 1, 2, std::int16_t(m)});
  }
  chunkwriter::AtomicGroupRecord r;
  r.geometries.push_back(g);
  r.atomics.push_back({0, 0, 5, {}});
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

class CourtSurfaceTest : public StadiumTest {
 protected:
  // An ASSERT that fails in the base SetUp only leaves that function, so the failure has to be
  // checked here before the scratch folder is written to.
  void SetUp() override {
    StadiumTest::SetUp();
    if (HasFatalFailure()) return;
    scratch.write("stadium\\stad01.ct", CourtBytes());
    for (const char* set :
         {"ca01", "ca02", "ca03", "ca04", "ca05", "ca06", "cl01", "cl02", "cl03", "la01", "la02", "la03"})
      for (int n = 1; n <= 8; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "stadium\\textures\\%s_%02d.bmp", set, n);
        // The first value runs from 20 for part 1 to 160 for part 8, which still fits a byte.
        scratch.write(name, PictureBytes(std::uint8_t(20 * n), 100, 50));
      }
    for (const char* skid : {"caskid", "clskid", "grskid"})
      scratch.write(std::string("effects\\textures\\") + skid + ".bmp", PictureBytes(90, 60, 30));
    std::string path;
    ASSERT_EQ(scratch.dataPath(path, "stadium\\stad01.ct"), 0);
    ASSERT_EQ(surface.loadModel(path.c_str()), 0);
  }
  // gtest runs this even after a failed ASSERT in SetUp. The surface is a member and outlives this
  // call, so its textures are released by hand before the base fixture is taken down.
  void TearDown() override {
    surface.releaseTextures();
    StadiumTest::TearDown();
  }
  // Indexes the materials in the order CourtBytes wrote them, so surface part n is material n - 1.
  Material* material(int m) { return surface.model().atomic(0)->geometry->materials.materials[m]; }
  CourtSurface surface;
};

TEST_F(CourtSurfaceTest, EveryCourtTypeAndSlotPutsItsSetOnTheEightParts) {
  EXPECT_EQ(surface.courtType(), -1);
  EXPECT_EQ(surface.skidColour().green, 255);
  struct Case {
    int type, slot;
    const char* set;
    const char* skid;
    RGBA colour;
  };
  // Types 0 and 1 share the ca pictures: type 0 counts from ca01 and type 1 from ca04, so type 1
  // with slot 2 gives ca06. For type 2 the skid colour changes with the slot as well. The last row
  // has to be of type 2, because the refused calls after the loop expect that type to remain.
  const Case cases[] = {
      {0, 0, "ca01", "caskid", {153, 153, 153, 255}}, {0, 2, "ca03", "caskid", {153, 153, 153, 255}},
      {1, 0, "ca04", "caskid", {153, 153, 153, 255}}, {1, 2, "ca06", "caskid", {153, 153, 153, 255}},
      {2, 0, "cl01", "clskid", {216, 105, 61, 255}},  {2, 2, "cl03", "clskid", {192, 109, 70, 255}},
      {3, 1, "la02", "grskid", {255, 255, 255, 255}}, {2, 1, "cl02", "clskid", {201, 140, 86, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_EQ(surface.apply(scratch, c.type, c.slot), 0);
    EXPECT_EQ(surface.courtType(), c.type);
    for (int n = 1; n <= 8; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%s_%02d", c.set, n);
      // Fatal, because the next check reads the name through this pointer.
      ASSERT_NE(material(n - 1)->texture, nullptr);
      EXPECT_STREQ(material(n - 1)->texture->name, name);
      EXPECT_EQ(material(n - 1)->texture->filterAddressing, 0x3306u) << "linear mip linear, clamped";
    }
    EXPECT_EQ(material(8)->texture, nullptr) << "not a surface part, and read without textures";
    ASSERT_NE(surface.skidTexture(), nullptr);
    EXPECT_STREQ(surface.skidTexture()->name, c.skid);
    EXPECT_EQ(surface.skidColour().red, c.colour.red);
    EXPECT_EQ(surface.skidColour().green, c.colour.green);
    EXPECT_EQ(surface.skidColour().blue, c.colour.blue);
  }
  // Types run from 0 to 3 and slots from 0 to 2. Each pair breaks just one of these limits, by one
  // step, so both ends of both ranges are covered.
  for (auto [type, slot] : {std::pair{-1, 0}, {4, 0}, {0, 3}, {0, -1}}) {
    EXPECT_EQ(surface.apply(scratch, type, slot), -1) << type << " " << slot;
    EXPECT_EQ(surface.courtType(), 2) << "the last set stays";
  }
  // a part whose texture is missing stays untextured
  scratch.remove("stadium\\textures\\la03_04.bmp");
  // Part 4 is material 3, which still held cl02_04 from the last case. The null texture therefore
  // also shows that the old one is not left behind, while apply still reports success.
  ASSERT_EQ(surface.apply(scratch, 3, 2), 0);
  EXPECT_EQ(material(3)->texture, nullptr);
  EXPECT_STREQ(material(4)->texture->name, "la03_05");
}

TEST_F(CourtSurfaceTest, AVenuesCourtStandsUprightInItsWorldAndGoesWithIt) {
  scratch.write("stadium\\stad01.bsp", CourtWorldBytes());
  Stadium stadium;
  StadiumLoadParams params;
  params.courtType = 2;
  ASSERT_EQ(stadium.load(scratch, Stadium::info(0), &params), 0);
  AtomicGroupHandle& court = stadium.courtSurface().model();
  ASSERT_TRUE(court.isValid());
  // The model's y axis ends up along world -z, which is a quarter turn about x that brings the
  // authored z axis to world y.
  EXPECT_NEAR(GetGroupFrame(court.group())->model.up.z, -1, 1e-5) << "authored z up";
  Atomic* a = court.atomic(0);
  EXPECT_EQ(a->header.flags & kAtomicCollisionTest, 0);
  EXPECT_EQ(a->geometry->flags & 0x20u, 0u);
  EXPECT_EQ(stadium.courtSurface().courtType(), -1) << "no slot given: the parts stay bare";
  // The atomic fetched above belongs to the court model, so it must not be read after this call.
  stadium.unload();
  EXPECT_FALSE(stadium.courtSurface().model().isValid());
}

}  // namespace
