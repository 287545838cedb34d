// The venue's props at the markers of its ".spw" model (one read and clones
// per kind, the random spread, the 100-holder cut and missing models) and its
// crowd (the seats the seating fills, the clapping frames the groups play),
// alone and through the stadium's load, update and unload.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "dressing_fixture.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/texture.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "engine/world/world.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/geometry_quad_list.h"
#include "game/scene/stadium/crowd.h"
#include "game/scene/stadium/stadium.h"
#include "game/scene/stadium/stadium_props.h"
#include "tools/makedata/court_dressing.h"
#include "venue_fixture.h"

namespace {

using namespace stadium_test;
using makedata::PropMarker;

// Counts how often each model is asked for (the image folders aside).
class CountingSource : public DataPathSource {
 public:
  // Keeps a reference, so the inner source must outlive this one.
  explicit CountingSource(DataPathSource& inner) : inner_(inner) {}
  int dataPath(std::string& out, std::string_view name) override {
    // Counts the request before passing it on, so a model the inner source cannot find is counted
    // as well.
    if (!name.ends_with("\\")) ++asked[std::string(name)];
    return inner_.dataPath(out, name);
  }
  std::map<std::string, int> asked;

 private:
  DataPathSource& inner_;
};

// Serialises an atomic group record into the bytes of a model file, ready for scratch.write.
std::vector<std::uint8_t> Bytes(const chunkwriter::AtomicGroupRecord& r) {
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

// Needs a holder with a loaded model, as the group's frame is used unchecked; test
// `model.isValid()` first where a model may be missing.
Vec3 WorldPosition(const ModelHolder& h) { return GetFrameWorldMatrix(GetGroupFrame(h.model.group()))->pos; }

class PropsTest : public StadiumTest {
 protected:
  void SetUp() override {
    StadiumTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be tested
    // here before the scratch folder is used.
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(scratch.root() / "accessor");
    const chunkwriter::Colour grey{120, 120, 120, 255};
    // These four are the models the props can find. Tests of missing models rely on the others
    // being absent, so adding a name here can change their outcome.
    for (const char* name : {"chair01", "chair02", "lines01", "bench02"})
      scratch.write(std::string("accessor\\") + name + ".dff",
                    dressing_test::ModelBytes({dressing_test::Box({-20, -20, 0}, {20, 20, 90}, grey)}));
    ASSERT_EQ(world_.create(5000, -5000), 0);
  }
  // The props were added to the world, so they are released before it.
  void TearDown() override {
    props.release();
    world_.release();
    StadiumTest::TearDown();
  }
  // Reads the markers, loads, places and adds the props, as the stadium does;
  // `walked` gets the world place of each marker in the model's order.
  void dress(const std::vector<PropMarker>& markers, DataPathSource& source) {
    // The marker model is local and goes when this returns. `walked` keeps the places the tests
    // compare with later.
    AtomicGroupHandle model;
    scratch.write("stadium\\marks.spw", Bytes(makedata::MarkerModel(markers)));
    std::string path;
    ASSERT_EQ(scratch.dataPath(path, "stadium\\marks.spw"), 0);
    ASSERT_EQ(model.readFile(path.c_str(), false), 0);
    walked.clear();
    const Vec3 o = world_.world()->origin;
    for (Atomic* a : scene_test::AtomicsOf(model.group())) {
      const Vec3 p = GetFrameModelMatrix(GetAtomicFrame(a))->pos;
      // The marker model has z up and the world has y up, so (x, y, z) becomes (x, z, -y) plus the
      // world's origin. A marker at (300, 500, 0) in the model stands at (300, 0, -500) from the
      // origin.
      walked.push_back({AtomicUserId::get(a) & 0xFFFF, Vec3{p.x + o.x, p.z + o.y, -p.y + o.z}});
    }
    // The order matters: the counts decide how many holders each kind takes, loading fills those
    // holders, and placing moves the models that were loaded.
    props.countMarkers(model.group());
    props.loadModels(source);
    props.placeAtMarkers(model.group());
    props.addToWorld(world_.world());
  }
  // The places of the markers of a kind (bit 0 aside), in the walk's order.
  std::vector<Vec3> placesOf(std::int32_t kind) const {
    // Marker 5 is kind 4 with the random bit set, so it is listed under kind 4. For such a marker
    // this is the place before the spread.
    std::vector<Vec3> out;
    for (const auto& [id, at] : walked)
      if ((id & 0xFFFE) == kind) out.push_back(at);
    return out;
  }
  static void ExpectAt(const ModelHolder& h, const Vec3& want, int i) {
    const Vec3 at = WorldPosition(h);
    EXPECT_NEAR(at.x, want.x, 0.01f) << i;
    EXPECT_NEAR(at.y, want.y, 0.01f) << i;
    EXPECT_NEAR(at.z, want.z, 0.01f) << i;
  }
  std::vector<std::pair<std::int32_t, Vec3>> walked;
  WorldHandle world_;
  StadiumProps props;
};

TEST_F(PropsTest, EachKindReadsItsFirstModelOnceAndClonesItForItsOtherMarkers) {
  // The lines marker stands between the chairs, so the order of the kinds differs from the order
  // of the markers and the holder checks can tell them apart.
  const std::vector<PropMarker> markers = {
      {4, {300, 0, -500}}, {1002, {0, 0, 0}}, {4, {-300, 0, -500}, 90}, {4, {0, 0, 900}, 180}};
  CountingSource source(scratch);
  dress(markers, source);
  // Three chairs, yet one request: the other two are cloned from the first. The size check after
  // these lines would also catch a request for a model of a kind that has no marker.
  EXPECT_EQ(source.asked["accessor\\chair02.dff"], 1);
  EXPECT_EQ(source.asked["accessor\\lines01.dff"], 1);
  EXPECT_EQ(source.asked.size(), 2u);
  ASSERT_EQ(props.count(), 4);
  EXPECT_EQ(props.totalMarkers(), 4);
  EXPECT_EQ(props.markerCount(StadiumProps::kindIndex(4)), 3);
  EXPECT_TRUE(props.hasModels());
  // An index past either end gives null instead of a holder.
  EXPECT_EQ(props.model(4), nullptr);
  EXPECT_EQ(props.model(-1), nullptr);
  // the holders go kind by kind: the three chairs, then the lines
  for (int i = 0; i < 3; ++i) EXPECT_EQ(props.model(i)->kind, 4) << i;
  EXPECT_EQ(props.model(3)->kind, kPropLinesKind);
  // each chair stands upright at its own marker, turned as the marker is
  std::set<const AtomicGroup*> groups;
  const std::vector<Vec3> chairs = placesOf(4);
  ASSERT_EQ(chairs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const ModelHolder& h = *props.model(i);
    groups.insert(h.model.group());
    ExpectAt(h, chairs[std::size_t(i)], i);
    const Matrix* m = GetFrameWorldMatrix(GetGroupFrame(h.model.group()));
    EXPECT_NEAR(m->at.y, 1, 1e-4f) << "the model's z is the world's up";
    // `walked` holds no angle, so the yaw is looked up by matching the chair's x and z, less the
    // world's origin, with the markers. The three chairs stand apart, so each finds just its own.
    float yaw = 0;
    for (const PropMarker& marker : markers)
      if (std::abs(marker.at[0] - (chairs[std::size_t(i)].x - world_.world()->origin.x)) < 0.1f &&
          std::abs(marker.at[2] - (chairs[std::size_t(i)].z - world_.world()->origin.z)) < 0.1f)
        yaw = marker.yaw * 3.14159265f / 180;
    // A turn by yaw about the world's up axis sends the right vector to (cos, 0, -sin). The marker
    // at 90 degrees therefore expects x = 0 and z = -1.
    EXPECT_NEAR(m->right.x, std::cos(yaw), 1e-4f) << i;
    EXPECT_NEAR(m->right.z, -std::sin(yaw), 1e-4f) << i;
  }
  EXPECT_EQ(groups.size(), 3u) << "clones, not one model thrice";
  EXPECT_EQ(StadiumProps::modelName(1), std::string("chair02"));
  EXPECT_EQ(StadiumProps::modelName(19), std::string("lines01"));
  // Indices past either end, 20 and -1 here, fall back to the name chair01.
  EXPECT_EQ(StadiumProps::modelName(20), std::string("chair01"));
  EXPECT_EQ(StadiumProps::modelName(-1), std::string("chair01"));
  EXPECT_EQ(StadiumProps::kindIndex(5), 1) << "bit 0 is the random bit";
  EXPECT_EQ(StadiumProps::kindIndex(0x10004), 1) << "only the low 16 bits name the kind";
  EXPECT_EQ(StadiumProps::kindIndex(3), 0);
  // Kind 1 is nothing but the random bit: with it cleared, 0 is left, which is no kind. Kind 38
  // lies outside the known ones.
  EXPECT_EQ(StadiumProps::kindIndex(1), -1);
  EXPECT_EQ(StadiumProps::kindIndex(38), -1);
  props.release();
  EXPECT_EQ(props.count(), 0);
  EXPECT_FALSE(props.hasModels());
}

TEST_F(PropsTest, TheRandomBitSpreadsAPropTowardsPlusXAndZAndTheSameSeedPlacesAlike) {
  std::vector<PropMarker> markers;
  // 0x0005 is kind 4 with the random bit. The twelve markers stand 200 apart in x, from -1200 to
  // 1000, each with a box of 60.
  for (int i = 0; i < 12; ++i) markers.push_back({0x0005, {float(i) * 200 - 1200, 0, 400}, 0, 60});
  // a box of 60 x 60 x 10: its sphere's radius
  const float radius = std::sqrt(30.0f * 30 + 30 * 30 + 5 * 5);
  std::vector<Vec3> first;
  for (int run = 0; run < 2; ++run) {
    // Each run starts without props, so the count of 12 belongs to that run alone. On the first
    // run there is nothing to release.
    props.release();
    // The offsets come from the shared random generator, so it has to be seeded again right before
    // the props are placed.
    SeedRandom(77);
    dress(markers, scratch);
    ASSERT_EQ(props.count(), 12);
    float largest = 0;
    // With a single kind, holder i belongs to the i-th marker of the walk, so the two lists can be
    // compared by index.
    const std::vector<Vec3> places = placesOf(4);
    for (int i = 0; i < 12; ++i) {
      const Vec3 at = WorldPosition(*props.model(i)), marker = places[std::size_t(i)];
      const Vec3 d{at.x - marker.x, at.y - marker.y, at.z - marker.z};
      EXPECT_GE(d.x, 0) << i;
      EXPECT_GE(d.z, 0) << i;
      EXPECT_LT(d.x, 0.7f * radius + 0.01f) << i;
      EXPECT_LT(d.z, 0.7f * radius + 0.01f) << i;
      EXPECT_NEAR(d.y, 0, 1e-3f);
      largest = std::max({largest, d.x, d.z});
      if (run == 0) {
        first.push_back(at);
      } else {
        EXPECT_FLOAT_EQ(at.x, first[std::size_t(i)].x) << "the same seed places alike";
        EXPECT_FLOAT_EQ(at.z, first[std::size_t(i)].z);
      }
    }
    // A placement that ignored the random bit would give offsets of zero and pass all the bounds
    // above. At least one offset must therefore exceed 0.2 * 42.7, about 8.5.
    EXPECT_GT(largest, 0.2f * radius) << "the spread shows";
  }
}

TEST_F(PropsTest, AfterTheHundredHolderCutOnlyTheHoldersAKindReceivedArePlaced) {
  // 99 chairs of kind 2 come first in the kinds' order; kind 4 receives one
  // holder for its three markers, the lines none
  std::vector<PropMarker> markers;
  // A marker of kind 4 comes first in the file on purpose: if holders were handed out in marker
  // order, it would get the first one and not the last.
  markers.push_back({4, {100, 0, 1000}});
  markers.push_back({1002, {0, 0, 0}});
  // A grid of ten columns, 100 apart, using integer division for the row. Marker 98 stands at x =
  // 800, z = 900 - 900 = 0, so no two chairs share a place.
  for (int i = 0; i < 99; ++i) markers.push_back({2, {float(i % 10) * 100, 0, float(i / 10) * 100 - 900}});
  markers.push_back({4, {200, 0, 1000}});
  markers.push_back({4, {300, 0, 1000}});
  dress(markers, scratch);
  // There are 99 + 3 + 1 = 103 markers for the holders, so three markers go without.
  ASSERT_EQ(props.count(), StadiumProps::kMaxModels);
  const std::vector<Vec3> chairs = placesOf(2), others = placesOf(4);
  for (int i = 0; i < 99; ++i) ExpectAt(*props.model(i), chairs[std::size_t(i)], i);
  // the one holder kind 4 received, at its first marker, placed once
  const ModelHolder& chair = *props.model(99);
  EXPECT_EQ(chair.kind, 4);
  // Were the holder moved again for the later markers of its kind, it would end at x = 300 instead
  // of 100.
  ExpectAt(chair, others[0], 99);
}

TEST_F(PropsTest, AMissingModelLeavesItsHoldersEmptyAndUnplaced) {
  // chair03 (kind 6) and netp01 (kind 26) are not in the folder
  const std::vector<PropMarker> markers = {
      {6, {0, 0, 0}}, {6, {100, 0, 0}}, {10, {0, 0, -1000}}, {26, {0, 0, 500}}, {7, {200, 0, 0}}};
  // Marker 7 is kind 6 with the random bit, so kind 6 takes holders 0 to 2 although its markers
  // are not adjacent. Kind 10 takes holder 3 and kind 26 holder 4.
  dress(markers, scratch);
  ASSERT_EQ(props.count(), 5) << "the failed kinds still take their holders";
  EXPECT_FALSE(props.model(0)->model.isValid());
  EXPECT_FALSE(props.model(1)->model.isValid());
  EXPECT_FALSE(props.model(2)->model.isValid());
  // An empty holder keeps kind 0, so the kind cannot be used to tell which model failed to load.
  EXPECT_EQ(props.model(0)->kind, 0);
  ASSERT_TRUE(props.model(3)->model.isValid());
  EXPECT_EQ(props.model(3)->kind, 10);
  ExpectAt(*props.model(3), placesOf(10)[0], 3);
  EXPECT_FALSE(props.model(4)->model.isValid());
  // One loaded model among the five holders is enough.
  EXPECT_TRUE(props.hasModels());
  // without any model that loads nothing is there
  props.release();
  dress({{6, {0, 0, 0}}, {26, {0, 0, 0}}}, scratch);
  EXPECT_EQ(props.count(), 2);
  EXPECT_FALSE(props.hasModels());
  // markers of no kind and atomics without a marker id count nothing
  props.release();
  // With bit 0 and the high half masked off, 1 and 0x10000 both leave 0, which names no kind. 38
  // and 1004 are numbers without a kind.
  dress({{1, {0, 0, 0}}, {38, {0, 0, 0}}, {1004, {0, 0, 0}}, {0x10000, {0, 0, 0}}}, scratch);
  EXPECT_EQ(props.totalMarkers(), 0);
  EXPECT_EQ(props.count(), 0);
}

// ---- crowd ---------------------------------------------------------------------------------------

// Seats in rows along x on a stand at +z, each row higher and further away.
std::vector<makedata::SeatQuad> Seats(int rows, int perRow) {
  std::vector<makedata::SeatQuad> seats;
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < perRow; ++i) {
      // The seats are 60 wide and share a row of 3000 evenly: with 20 to a row they start 150
      // apart, which leaves gaps of 90.
      const float x0 = -1500 + 3000 * float(i) / float(perRow), x1 = x0 + 60;
      const float z = 1200 + 100 * float(r), y0 = 50 * float(r + 1), y1 = y0 + 93;
      // The corners run from the top edge down and round, and the normal points to -z, from the
      // stand back towards the origin.
      seats.push_back({{{x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y0, z}}, {0, 0, -1}});
    }
  return seats;
}

class CrowdTest : public StadiumTest {
 protected:
  void SetUp() override {
    StadiumTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(scratch.root() / "spect" / "textures");
    scratch.write("spect\\textures\\seat00.bmp", PictureBytes(90, 90, 100));
    char name[24];
    // Writes a picture for each set, group, kind and frame, 160 places in all, less the one left
    // out. The colour varies with group, frame and kind.
    for (int s = 0; s < 2; ++s)
      for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 3; ++k)
          for (int f = 0; f < Crowd::frameCount(s, k); ++f) {
            // one frame missing: group 3's last clap of set 0
            if (s == 0 && g == 3 && k == 2 && f == 10) continue;
            Crowd::frameName(name, s, g, k, f);
            scratch.write(std::string("spect\\textures\\") + name + ".bmp",
                          PictureBytes(std::uint8_t(40 * g), std::uint8_t(20 * f), std::uint8_t(100 * k)));
          }
    // The load succeeds with a frame missing: an absent picture is no error.
    ASSERT_EQ(crowd.loadTextures(scratch), 0);
  }
  // The model goes first, because its triangles show the materials and textures that
  // releaseTextures drops.
  void TearDown() override {
    crowd.release();
    crowd.releaseTextures();
    StadiumTest::TearDown();
  }
  // Each inner list becomes one stand, which is one atomic of the crowd model.
  void loadSeats(const std::vector<std::vector<makedata::SeatQuad>>& stands) {
    scratch.write("stadium\\crowd.sea", Bytes(makedata::CrowdModel(stands)));
    std::string path;
    ASSERT_EQ(scratch.dataPath(path, "stadium\\crowd.sea"), 0);
    ASSERT_EQ(crowd.load(path.c_str()), 0);
  }
  Atomic* atomic(int n) { return crowd.model().atomic(n); }
  // Gives an empty string when the material or its texture is missing, so a comparison fails with
  // a message instead of crashing.
  const char* textureOf(int material) const {
    const Texture* t = crowd.material(material) != nullptr ? crowd.material(material)->texture : nullptr;
    return t != nullptr ? t->name : "";
  }
  Crowd crowd;
};

TEST_F(CrowdTest, TheFramesOfEveryGroupKindAndSetHaveTheirPlaceAndName) {
  struct Case {
    int set, group, kind, frame, index;
    const char* name;
  };
  // The index runs by set, group, kind, then frame. A group of set 0 has 1 + 7 + 11 = 19 frames,
  // so its four groups fill 0 to 75. A group of set 1 has 1 + 8 + 12 = 21, so f1clap07 sits at 76
  // + 21 + 1 + 7 = 105. The letter goes on from set to set: a to d, then e to h.
  for (const Case& c :
       {Case{0, 0, 0, 0, 0, "a0clap00"}, Case{0, 0, 1, 6, 7, "a1clap06"}, Case{0, 0, 2, 10, 18, "a2clap10"},
        Case{0, 1, 0, 0, 19, "b0clap00"}, Case{0, 3, 2, 10, 75, "d2clap10"}, Case{1, 0, 0, 0, 76, "e0clap00"},
        Case{1, 1, 1, 7, 76 + 21 + 8, "f1clap07"}, Case{1, 3, 2, 11, 159, "h2clap11"}}) {
    EXPECT_EQ(Crowd::textureIndex(c.set, c.group, c.kind, c.frame), c.index) << c.name;
    char name[24];
    Crowd::frameName(name, c.set, c.group, c.kind, c.frame);
    EXPECT_STREQ(name, c.name);
  }
  // Each case steps just outside one range: set, group, kind, a seventh-kind frame too many in
  // either set, and a negative frame.
  for (const auto& [s, g, k, f] : {std::array{2, 0, 0, 0}, std::array{0, 4, 0, 0}, std::array{0, 0, 3, 0},
                                   std::array{0, 0, 1, 7}, std::array{1, 0, 2, 12}, std::array{0, 0, 0, -1}})
    EXPECT_EQ(Crowd::textureIndex(s, g, k, f), -1) << s << g << k << f;
  EXPECT_EQ(Crowd::frameCount(0, 1), 7);
  EXPECT_EQ(Crowd::frameCount(1, 2), 12);
  // loaded once: the empty seat's material shows seat00, every frame read
  EXPECT_STREQ(textureOf(4), "seat00");
  EXPECT_NE(crowd.texture(Crowd::kClapFrames), nullptr);
  EXPECT_NE(crowd.texture(159), nullptr);
  EXPECT_EQ(crowd.texture(75), nullptr) << "the missing frame";
}

TEST_F(CrowdTest, FillAndSpreadDecideTheSeatsByTheirDistanceAndShare) {
  loadSeats({Seats(3, 20), Seats(2, 10)});
  ASSERT_EQ(crowd.model().atomicCount(), 2);
  // fill 0, spread 0: no seat
  crowd.setup(0, 0xDEADBABE, 0, 0);
  EXPECT_EQ(crowd.takenSeats(), 0);
  for (int a = 0; a < 2; ++a) {
    Geometry* g = atomic(a)->geometry;
    // Material 4 is the empty seat, and each triangle of both stands must show it.
    for (int t = 0; t < g->triangleCount; ++t)
      EXPECT_EQ(g->materials.materials[g->triangles[t].material], crowd.material(4)) << "empty";
  }
  crowd.release();

  // fill 1, spread 1: a seat is taken when its normalised distance less its
  // random share is below 1
  loadSeats({Seats(3, 20), Seats(2, 10)});
  crowd.setup(0, 0xDEADBABE, 1, 1);
  const BoundingBox& b = crowd.bounds();
  // Below, x is scaled by depth / width, which makes the crowd's area a square with sides of
  // `depth`. `reach` is the diagonal of that square and brings distances to a scale where it
  // equals 1.
  const float depth = b.max.z - b.min.z, width = b.max.x - b.min.x, reach = std::sqrt(2 * depth * depth);
  EXPECT_GT(depth, 100);
  // From here the test repeats the seating's own draws, so nothing else may draw from the
  // generator until the loop ends.
  SeedRandom(0xDEADBABE);
  int expected = 0, quadIndex = 0;
  for (Atomic* a : scene_test::AtomicsOf(crowd.model().group())) {
    Geometry* g = a->geometry;
    const QuadEntry* e = GeometryQuadList::entries(g);
    const Matrix* m = GetFrameWorldMatrix(GetAtomicFrame(a));
    for (int q = 0; q < GeometryQuadList::count(g); ++q, ++quadIndex) {
      // One draw per quad, taken or not, and running on from stand to stand. Drawing just for the
      // taken seats would shift the numbers for all that follow.
      const std::uint32_t r = NextRandom();
      Vec3 sum{0, 0, 0};
      for (std::uint16_t t : {e[q].first, e[q].second})
        for (std::uint16_t v : g->triangles[t].vertex) sum = sum + g->morphTargets[0].positions[v];
      // The two triangles name six vertices, so the two corners on the shared diagonal count
      // twice. Their midpoint is the rectangle's centre, so the average still lands there.
      const Vec3 local = sum * (1.0f / 6);
      Vec3 c;
      TransformPoints(&c, &local, 1, m);
      c.x *= depth / width;
      // The low 16 bits give a share from 0 to 1. A seat at distance 1.1 with a share of 0.5 gives
      // 0.6 and is taken; with a share of 0 it stays empty.
      const float d = std::sqrt(c.x * c.x + c.z * c.z) / reach - float(r & 0xFFFF) / 65535.0f;
      const bool taken = d < 1;
      expected += taken;
      Material* shown = g->materials.materials[g->triangles[e[q].first].material];
      // The seat's number within its stand picks one of the four groups, so neighbours clap
      // differently: quad 6 belongs to group 6 & 3 = 2. `quadIndex` counts over all stands and
      // serves just the messages.
      EXPECT_EQ(shown, taken ? crowd.material(q & 3) : crowd.material(4)) << quadIndex;
      // Both triangles of a seat must show the same material, or half a spectator would appear.
      EXPECT_EQ(g->materials.materials[g->triangles[e[q].second].material], shown);
      if (taken) {
        // one of the three spectators of the picture
        float lowest = 1;
        for (std::uint16_t t : {e[q].first, e[q].second})
          for (std::uint16_t v : g->triangles[t].vertex) lowest = std::min(lowest, g->texCoords[0][v].u);
        // The picture holds three spectators side by side, so the seat's left edge is at u = 0,
        // 1/3 or 2/3. With r = 10 and q = 3, 13 % 3 = 1 gives 1/3.
        EXPECT_NEAR(lowest * 3, float((r + std::uint32_t(q)) % 3), 1e-4f) << quadIndex;
      }
    }
  }
  EXPECT_EQ(crowd.takenSeats(), expected);
  EXPECT_GT(expected, 0);
  // the same seed on a second setup takes the same seats and keeps every
  // picture inside the texture
  std::vector<int> first;
  for (Atomic* a : scene_test::AtomicsOf(crowd.model().group()))
    for (int t = 0; t < a->geometry->triangleCount; ++t) first.push_back(a->geometry->triangles[t].material);
  // The model is not reloaded in between, so this setup meets texture coordinates the first one
  // has already moved. Moving them again from there would push some past 1, which the range checks
  // below catch.
  crowd.setup(0, 0xDEADBABE, 1, 1);
  std::vector<int> second;
  for (Atomic* a : scene_test::AtomicsOf(crowd.model().group())) {
    Geometry* g = a->geometry;
    for (int t = 0; t < g->triangleCount; ++t) second.push_back(g->triangles[t].material);
    for (int v = 0; v < g->vertexCount; ++v) {
      EXPECT_GE(g->texCoords[0][v].u, -1e-4f);
      EXPECT_LE(g->texCoords[0][v].u, 1 + 1e-4f);
    }
  }
  EXPECT_EQ(first, second);
}

TEST_F(CrowdTest, QuadsNamingTrianglesTheGeometryLacksAreSkipped) {
  loadSeats({Seats(1, 4)});
  Geometry* g = atomic(0)->geometry;
  // Four seats make eight triangles, so the valid numbers are 0 to 7.
  ASSERT_EQ(g->triangleCount, 8);
  // a list made in code, past the triangles
  GeometryQuadList::free(g);
  // The first entry is sound, the second has its second triangle one past the end, and the third
  // has its first far past it. Both halves of a quad therefore have to be checked.
  ASSERT_NE(GeometryQuadList::create(g, 3), nullptr);
  GeometryQuadList::entries(g)[0] = {0, 1};
  GeometryQuadList::entries(g)[1] = {6, 8};
  GeometryQuadList::entries(g)[2] = {4000, 5};
  crowd.setup(0, 1, 1, 1);
  // At most one, not exactly one: the sound quad may still be left empty by its distance and draw.
  EXPECT_LE(crowd.takenSeats(), 1);
  // a geometry without triangles
  const std::int32_t count = g->triangleCount;
  g->triangleCount = 0;
  crowd.setup(0, 1, 1, 1);
  EXPECT_EQ(crowd.takenSeats(), 0);
  // Put back so that the geometry is whole again when teardown releases it.
  g->triangleCount = count;
}

TEST_F(CrowdTest, TheGroupsPlayTheirKindsFramesAndWrapTheirPhase) {
  loadSeats({Seats(2, 8)});
  crowd.setup(0, 0xDEADBABE, 1, 1);
  EXPECT_STREQ(textureOf(0), "a0clap00") << "the still picture from the start";
  // Groups run from 0 to 3 and kinds from 0 to 2; a call outside either range returns -1.
  EXPECT_EQ(crowd.setReaction(4, 1, 0, 30), -1);
  EXPECT_EQ(crowd.setReaction(-1, 1, 0, 30), -1);
  EXPECT_EQ(crowd.setReaction(0, 3, 0, 30), -1);
  EXPECT_EQ(crowd.setReaction(0, -1, 0, 30), -1);
  // a phase at 7.5 in kind 1 of set 0 (7 frames) wraps to 0.5 in the same update
  ASSERT_EQ(crowd.setReaction(0, 1, 7.5f, 0), 0);
  // The last argument is the speed in frames per second: 30 over the 0.1 seconds below moves the
  // phase from 0 to 3.
  ASSERT_EQ(crowd.setReaction(1, 2, 0, 30), 0);
  // Kind 1 has 7 frames in set 0, so a phase of 1000 would take 142 wraps, far more than the ten
  // allowed.
  ASSERT_EQ(crowd.setReaction(2, 1, 1000, 1), 0);
  ASSERT_EQ(crowd.setReaction(3, 2, std::nanf(""), 1), 0);
  crowd.update(0.1f);
  EXPECT_FLOAT_EQ(crowd.phase(0), 0.5f);
  EXPECT_STREQ(textureOf(0), "a1clap00");
  EXPECT_FLOAT_EQ(crowd.phase(1), 3);
  EXPECT_STREQ(textureOf(1), "b2clap03");
  EXPECT_EQ(crowd.phase(2), 0) << "more than ten wraps start again";
  EXPECT_EQ(crowd.phase(3), 0) << "not a number starts again";
  // a missing frame leaves the group's picture as it was
  ASSERT_EQ(crowd.setReaction(3, 2, 9.5f, 0), 0);
  crowd.update(0);
  EXPECT_STREQ(textureOf(3), "d2clap09");
  // 10.5 is still inside the 11 frames of this kind, so the phase does not wrap. It picks frame
  // 10, the picture SetUp left out.
  ASSERT_EQ(crowd.setReaction(3, 2, 10.5f, 0), 0);
  crowd.update(0);
  EXPECT_STREQ(textureOf(3), "d2clap09");
  // the full house plays set 1
  crowd.setup(1, 0xDEADBABE, 1, 1);
  EXPECT_EQ(crowd.style(), 1);
  // The same phase wrapped to 0.5 in set 0. Here it is below the 8 frames and stays.
  ASSERT_EQ(crowd.setReaction(0, 1, 7.5f, 0), 0);
  crowd.update(0);
  EXPECT_FLOAT_EQ(crowd.phase(0), 7.5f) << "set 1 claps in 8 frames";
  EXPECT_STREQ(textureOf(0), "e1clap07");
  crowd.setup(7, 1, 1, 1);
  EXPECT_EQ(crowd.style(), 1) << "clamped";
}

TEST_F(CrowdTest, WithoutAModelSetupOnlyKeepsTheStyleAndUpdateDoesNothing) {
  crowd.setup(1, 0xDEADBABE, 1, 1);
  EXPECT_EQ(crowd.style(), 1);
  // The reaction is accepted and kept without a model. With one, the update would add 30 * 0.5 =
  // 15 frames; here the phase has to stay at 2.
  EXPECT_EQ(crowd.setReaction(0, 1, 2, 30), 0);
  crowd.update(0.5f);
  EXPECT_FLOAT_EQ(crowd.phase(0), 2);
  EXPECT_EQ(crowd.takenSeats(), 0);
}

// ---- through the stadium -------------------------------------------------------------------------

TEST_F(CrowdTest, TheStadiumLoadsCrowdAndPropsWithTheVenueAndMovesTheCrowdUnlessPaused) {
  // The world, crowd and marker files share the stem stad01, by which the stadium finds them when
  // it loads the venue.
  scratch.write("stadium\\stad01.bsp", CourtWorldBytes());
  scratch.write("stadium\\stad01.sea", Bytes(makedata::CrowdModel({Seats(3, 12)})));
  std::filesystem::create_directories(scratch.root() / "accessor");
  scratch.write("accessor\\bench02.dff",
                dressing_test::ModelBytes({dressing_test::Box({-90, -20, 0}, {90, 20, 45}, {40, 100, 60, 255})}));
  scratch.write("stadium\\stad01.spw", Bytes(makedata::MarkerModel({{10, {340, 0, -1010}}, {10, {-340, 0, -1010}}})));
  Stadium stadium;
  // The crowd's textures are loaded and released apart from the venue, so they last through the
  // reload below and have a release call of their own at the end.
  ASSERT_EQ(stadium.loadCrowdTextures(scratch), 0);
  ASSERT_EQ(stadium.load(scratch, Stadium::findInfo("stad01")), 0);
  ASSERT_TRUE(stadium.crowd().hasModel());
  EXPECT_EQ(stadium.props().count(), 2);
  for (Atomic* a : scene_test::AtomicsOf(stadium.crowd().model().group())) {
    EXPECT_EQ(a->header.flags & kAtomicCollisionTest, 0) << "the ball meets no spectator";
    EXPECT_EQ(a->geometry->flags & 0x20u, 0u) << "prelit";
  }
  stadium.setupCrowd(0, 0xDEADBABE, 0.5f, 0.2f);
  EXPECT_GT(stadium.crowd().takenSeats(), 0);
  // Turns each triangle's material into a number: 4 for an empty seat, 0 for the first group and 1
  // for the other three. Material pointers stay out of the result, so lists from two loads can be
  // compared.
  auto seats = [&] {
    std::vector<int> out;
    for (Atomic* a : scene_test::AtomicsOf(stadium.crowd().model().group()))
      for (int t = 0; t < a->geometry->triangleCount; ++t) {
        Material* m = a->geometry->materials.materials[a->geometry->triangles[t].material];
        out.push_back(m == stadium.crowd().material(4) ? 4 : m == stadium.crowd().material(0) ? 0 : 1);
      }
    return out;
  };
  // a second load of the venue fills the same seats
  const std::vector<int> first = seats();
  // Loads over the venue still held, without an unload in between, then seats the crowd again,
  // since the new model starts unseated.
  ASSERT_EQ(stadium.load(scratch, Stadium::findInfo("stad01")), 0);
  stadium.setupCrowd(0, 0xDEADBABE, 0.5f, 0.2f);
  EXPECT_EQ(seats(), first);
  EXPECT_EQ(stadium.setCrowdReaction(4, 1, 0, 30), -1);
  EXPECT_EQ(stadium.setCrowdReaction(0, 3, 0, 30), -1);
  ASSERT_EQ(stadium.setCrowdReaction(0, 1, 0, 30), 0);
  stadium.setPaused(true);
  stadium.update(0.1f);
  EXPECT_EQ(stadium.crowd().phase(0), 0) << "paused";
  stadium.setPaused(false);
  stadium.update(0.1f);
  // The phase is 3, not 6: the time spent paused is not made up afterwards.
  EXPECT_FLOAT_EQ(stadium.crowd().phase(0), 3);
  // Unloading takes the crowd model and the props with it, but the crowd's materials go with
  // releaseCrowdTextures.
  stadium.unload();
  EXPECT_FALSE(stadium.crowd().hasModel());
  EXPECT_EQ(stadium.props().count(), 0);
  stadium.releaseCrowdTextures();
  EXPECT_EQ(stadium.crowd().material(0), nullptr);
}

}  // namespace
