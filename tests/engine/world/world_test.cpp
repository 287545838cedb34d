// Worlds read from chunks made by tools/chunkwriter's world builder and the
// sample court world: sectors, frustum lists, placement of atomics, lights and
// cameras, rendering sector by sector, and broken world files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/frame/camera.h"
#include "engine/core/kernel/chunk.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"
#include "model_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/sample_world.h"

namespace {

namespace cw = chunkwriter;
using world_test::ReadChunkWith;
using world_test::WorldEngineTest;

// A walk's callback that adds each item to the container `d` points at.
template <typename Container, typename T>
T* AddTo(T* item, void* d) {
  // Inserting at end() suits both kinds of container: a vector appends and so keeps the walk's
  // order, while a set takes the position as a hint and drops repeats.
  static_cast<Container*>(d)->insert(static_cast<Container*>(d)->end(), item);
  // A non-null return keeps the walk going to the next item.
  return item;
}

// Null means the world was refused. Otherwise the caller owns the world and has to end it with
// DestroyWorld.
World* ReadWorldBytes(const std::vector<std::uint8_t>& bytes) {
  return ReadChunkWith(bytes, kChunkWorld, [](BinaryStream* s, std::uint32_t* l) { return ReadWorld(s, l); });
}

std::vector<std::uint8_t> Bytes(const cw::WorldRecord& record) {
  cw::ChunkWriter w;
  cw::worldChunk(w, record);
  return w.take();
}

// The vector keeps the order of the walk and would keep a sector visited twice, so its size can be
// checked against an expected count.
std::vector<WorldSector*> Sectors(World* world) {
  std::vector<WorldSector*> out;
  ForEachWorldSector(world, AddTo<std::vector<WorldSector*>>, &out);
  return out;
}

// Boxes that merely touch count as meeting. With x ranges 0 to 1 and 1 to 2, 0 <= 2 and 1 <= 1
// both hold. Neighbouring cells can share a face, so an object ending exactly on it is expected in
// both.
bool BoxesMeet(const BoundingBox& a, const BoundingBox& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y && a.min.z <= b.max.z &&
         b.min.z <= a.max.z;
}

// The faces belong to the box, so a vertex lying on the plane between two cells is inside either
// of them. A NaN coordinate fails its comparisons and counts as outside.
bool Inside(const BoundingBox& box, const Vec3& p) {
  return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
         p.z <= box.max.z;
}

// A court world with its frames and camera, placed and synchronised.
class CourtWorldTest : public WorldEngineTest {
 protected:
  // The texture callback has to be in place before the world is read, since the materials'
  // textures are looked up during the read and a later test requires each material to have one.
  void SetUp() override {
    WorldEngineTest::SetUp();
    // Every texture the court names is found.
    SetTextureReadCallback([](const char* name, const char*) {
      Texture* texture = CreateTexture(nullptr);
      SetTextureName(texture, name);
      return texture;
    });
    record_ = makedata::CourtWorld();
    world_ = ReadWorldBytes(Bytes(record_));
    ASSERT_NE(world_, nullptr);
    // Any error left by the read is dropped, so that a code checked later comes from the test's
    // own calls.
    test_support::ClearError();
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp has failed, and then there is no world to
    // destroy. The world has to go before the base class closes the engine.
    if (world_ != nullptr) DestroyWorld(world_);
    WorldEngineTest::TearDown();
  }

  // A camera on its own frame at `eye` looking straight down.
  Camera* DownwardCamera(Vec3 eye, float halfWindow) {
    Camera* camera = CreateCamera();
    Frame* frame = CreateFrame();
    // The axes are unit vectors at right angles, with `at` equal to right cross up: (1,0,0) x
    // (0,0,1) = (0,-1,0). The top of the view therefore points along +z.
    Matrix m{};
    m.right = {1, 0, 0};
    m.up = {0, 0, 1};
    m.at = {0, -1, 0};
    m.pos = eye;
    OptimizeMatrix(&m, nullptr);
    TransformFrame(frame, &m, 0);
    SetCameraFrame(camera, frame);
    const Vec2 window{halfWindow, halfWindow};
    SetCameraViewWindow(camera, &window);
    // The far plane lies well beyond the highest eye used here, 20000, so the ground is not
    // clipped away.
    SetCameraFarClipPlane(camera, 50000);
    SetCameraNearClipPlane(camera, 10);
    AddCameraToWorld(world_, camera);
    // Frame changes wait for the sync, so it comes last. The tests read the frustum planes
    // directly and would otherwise see those of the old position.
    SyncDirtyFrames();
    return camera;
  }

  void DestroyCameraAndFrame(Camera* camera) {
    // The camera does not own its frame. The pointer is fetched while the camera still exists, and
    // the frame is destroyed after it.
    Frame* frame = GetCameraFrame(camera);
    RemoveCameraFromWorld(world_, camera);
    DestroyCamera(camera);
    DestroyFrame(frame);
  }

  // The order of the list matters as well as its content: the back-to-front test compares its
  // first and last sectors.
  std::vector<WorldSector*> FrustumList(Camera* camera) {
    std::vector<WorldSector*> out;
    ForEachSectorInFrustum(camera, AddTo<std::vector<WorldSector*>>, &out);
    return out;
  }

  cw::WorldRecord record_;
  World* world_ = nullptr;
};

TEST_F(CourtWorldTest, EverySectorTriangleOnceAndInsideItsCell) {
  std::size_t triangles = 0;
  // A triangle's key is its nine coordinates, vertex by vertex. Sectors hold the triangles in
  // another order than the record, so both sides are sorted by key. A multiset keeps repeats, so a
  // triangle lost or stored twice shows up. Equality is exact: the coordinates and the order of
  // the corners must survive writing and reading unchanged.
  std::multiset<std::array<float, 9>> read, written;
  for (WorldSector* sector : Sectors(world_)) {
    triangles += sector->triangleCount;
    ASSERT_NE(sector->mesh, nullptr);
    // Three indices to a triangle means the mesh is a plain triangle list, without the shared
    // indices of a strip.
    EXPECT_EQ(sector->mesh->totalIndexCount, 3u * sector->triangleCount);
    EXPECT_EQ(GetSectorWorld(sector), world_);
    for (std::uint16_t t = 0; t < sector->triangleCount; ++t) {
      std::array<float, 9> key;
      for (int k = 0; k < 3; ++k) {
        const Vec3& p = sector->positions[sector->triangles[t].vertex[k]];
        EXPECT_TRUE(Inside(sector->box, p)) << "a vertex outside its sector's cell";
        key[3 * k] = p.x;
        key[3 * k + 1] = p.y;
        key[3 * k + 2] = p.z;
      }
      read.insert(key);
    }
    EXPECT_NE(sector->prelight, nullptr);
    EXPECT_NE(sector->texCoords[0], nullptr);
  }
  for (const cw::WorldTriangle& t : record_.triangles) {
    std::array<float, 9> key;
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) key[3 * k + j] = t.vertices[k].position[j];
    written.insert(key);
  }
  EXPECT_EQ(triangles, record_.triangles.size());
  EXPECT_EQ(read, written);
  EXPECT_GT(Sectors(world_).size(), 8u);
  // The world is as large as a court with its surroundings.
  EXPECT_GE(world_->box.max.x - world_->box.min.x, makedata::kCourtLength);
  EXPECT_EQ(world_->materials.count, 5);
  for (std::int32_t m = 0; m < world_->materials.count; ++m) {
    EXPECT_NE(world_->materials.materials[m]->texture, nullptr) << "material " << m;
  }
}

// The list is tested from two sides: it may not hold a sector wholly in the forbidden half, and it
// must hold any sector with a vertex in view. A sector whose box reaches the frustum without a
// vertex inside may go either way.
TEST_F(CourtWorldTest, CameraSeesTheSectorsOfItsHalf) {
  struct Case {
    const char* name;
    Vec3 eye;
    float halfWindow;
    std::function<bool(const BoundingBox&)> forbidden;  // no listed sector may lie wholly here
  };
  // The half window is measured at distance 1, so at height 1000 a window of 0.4 reaches 400 to
  // either side on the ground. Around x = 800 that covers 400 to 1200, clear of the south half.
  // The last case reaches 6000 each way.
  const Case cases[] = {
      {"above the north half", {800, 1000, 0}, 0.4f, [](const BoundingBox& b) { return b.max.x < 0; }},
      {"above the south half", {-800, 1000, 0}, 0.4f, [](const BoundingBox& b) { return b.min.x > 0; }},
      {"above the east stand", {0, 800, 1800}, 0.3f, [](const BoundingBox& b) { return b.max.z < 0; }},
      {"high above the net", {0, 6000, 0}, 1.0f, [](const BoundingBox&) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera* camera = DownwardCamera(c.eye, c.halfWindow);
    const std::vector<WorldSector*> list = FrustumList(camera);
    // The set drops repeats, so it is smaller than the list if a sector was listed twice.
    const std::set<WorldSector*> listed(list.begin(), list.end());
    EXPECT_EQ(listed.size(), list.size()) << "a sector listed twice";
    for (WorldSector* s : list) EXPECT_FALSE(c.forbidden(s->box));
    // Every sector with a vertex inside the frustum is listed.
    for (WorldSector* s : Sectors(world_)) {
      bool seen = false;
      for (std::uint16_t v = 0; v < s->vertexCount && !seen; ++v) {
        bool inside = true;
        // The plane normals point out of the frustum, so a vertex is inside when its signed
        // distance is negative for all the planes. A vertex exactly on a plane counts as outside,
        // which leaves borderline sectors unjudged.
        for (const FrustumPlane& p : camera->frustumPlanes)
          inside = inside && DotVec3(p.normal, s->positions[v]) - p.distance < 0;
        seen = inside;
      }
      if (seen) {
        EXPECT_TRUE(listed.contains(s));
      }
    }
    EXPECT_FALSE(list.empty());
    // The widest window takes in the whole court, so here the list must be complete and not merely
    // free of wrong sectors.
    if (c.halfWindow >= 1.0f) {
      EXPECT_EQ(list.size(), Sectors(world_).size());
    }
    DestroyCameraAndFrame(camera);
  }
}

TEST_F(CourtWorldTest, BackToFrontOrderTurnsWithTheCamera) {
  // A camera at the net looking along the court: sectors far from it come first.
  for (float side : {-1.0f, 1.0f}) {
    // The camera looks straight down from 20000, moved 4000 along x to one side. Both ends of the
    // court stay in view, and only the side it stands on decides which is the farther.
    Camera* camera = DownwardCamera({side * 4000, 20000, 0}, 1.0f);
    const std::vector<WorldSector*> list = FrustumList(camera);
    ASSERT_GT(list.size(), 2u);
    const float firstX = (list.front()->box.min.x + list.front()->box.max.x) / 2;
    const float lastX = (list.back()->box.min.x + list.back()->box.max.x) / 2;
    // For side -1 the far sectors have the larger x, so lastX - firstX is negative and the factor
    // makes it positive again. The small tolerance lets equal centres pass.
    EXPECT_GT(side * (lastX - firstX), -1e-1f) << "side " << side;
    DestroyCameraAndFrame(camera);
  }
}

// The render callbacks get no user pointer, so the records are static. They outlive a test and
// must be cleared before a run that counts on them.
struct Recorder {
  static inline std::vector<WorldSector*> sectors;
  static inline std::map<Atomic*, int> atomics;
  static WorldSector* Sector(WorldSector* s) {
    sectors.push_back(s);
    return s;
  }
  static Atomic* Draw(Atomic* a) {
    ++atomics[a];
    return a;
  }
};

// An atomic group of one box-shaped atomic of the given half size on its own frame.
AtomicGroup* BoxGroup(float half) {
  AtomicGroup* group = CreateAtomicGroup();
  Frame* frame = CreateFrame();
  SetGroupFrame(group, frame);
  Atomic* atomic = CreateAtomic();
  // Two opposite corners and no triangles are enough, because the tests use the atomic's bounds
  // and do not draw its geometry.
  Geometry* g = CreateGeometry(2, 0, 0);
  g->morphTargets[0].positions[0] = {-half, -half, -half};
  g->morphTargets[0].positions[1] = {half, half, half};
  // The sphere reaches the corners of the box: the half diagonal is half * sqrt(3), so a half size
  // of 50 gives a radius of about 86.6.
  g->morphTargets[0].sphere = {{0, 0, 0}, half * 1.7321f};
  SetAtomicGeometry(atomic, g, 0);
  // The atomic holds its own reference to the geometry. This gives up the creator's, so the
  // geometry goes when the atomic does.
  DestroyGeometry(g);
  // Group and atomic share one frame, so moving the group's frame moves the atomic's bounds
  // directly.
  SetAtomicFrame(atomic, frame);
  AddAtomicToGroup(group, atomic);
  return group;
}

// The result stays null for a group without atomics.
Atomic* FirstAtomic(AtomicGroup* group) {
  Atomic* first = nullptr;
  ForEachAtomic(
      group,
      [](Atomic* a, void* d) {
        *static_cast<Atomic**>(d) = a;
        // Null ends the walk after the first atomic; returning `a` would leave the last one in
        // `first`.
        return static_cast<Atomic*>(nullptr);
      },
      &first);
  return first;
}

// A set makes the comparison independent of the order in which the ties were made.
std::set<WorldSector*> TiedSectors(Atomic* atomic) {
  std::set<WorldSector*> out;
  ForEachSectorOfAtomic(atomic, AddTo<std::set<WorldSector*>>, &out);
  return out;
}

TEST_F(CourtWorldTest, RendersSectorBySectorAndEachAtomicOncePerCameraUpdate) {
  SetWorldSectorRenderCallback(world_, Recorder::Sector);
  AtomicGroup* group = BoxGroup(400);  // straddles the net and the centre line
  Atomic* atomic = FirstAtomic(group);
  // The atomic's own render callback is replaced, so a draw is counted and needs no pipeline.
  atomic->render = Recorder::Draw;
  ASSERT_NE(AddGroupToWorld(world_, group), nullptr);
  Camera* camera = DownwardCamera({0, 6000, 0}, 1.0f);
  // The atomic must be tied to several sectors, or the check for one draw per update would prove
  // nothing: the sector walk meets it again in each of them.
  ASSERT_GT(TiedSectors(atomic).size(), 2u);
  Recorder::sectors.clear();
  Recorder::atomics.clear();
  for (int update = 1; update <= 2; ++update) {
    ASSERT_EQ(BeginCameraUpdate(camera), camera);
    EXPECT_EQ(GetEngineInstance()->currentWorld, world_);
    RenderWorld(world_);
    EndCameraUpdate(camera);
    // The count is 1 after the first update and 2 after the second. An atomic drawn once per
    // sector would exceed this, and one still marked as drawn from the previous update would fall
    // short.
    EXPECT_EQ(Recorder::atomics[atomic], update);
  }
  // The camera stands still, so both updates walk the same list and the recorder holds twice its
  // length.
  EXPECT_EQ(Recorder::sectors.size(), 2 * FrustumList(camera).size());
  EXPECT_EQ(GetEngineInstance()->currentWorld, nullptr);
  // Restoring the default callback: no pipeline draws sectors here, so the walk still succeeds.
  SetWorldSectorRenderCallback(world_, nullptr);
  EXPECT_EQ(world_->render, DefaultWorldSectorRender);
  DestroyCameraAndFrame(camera);
  RemoveGroupFromWorld(world_, group);
  DestroyAtomicGroup(group);
}

TEST_F(CourtWorldTest, AtomicsAreRetiedWhereTheyMoveAndUntiedWhenRemoved) {
  AtomicGroup* group = BoxGroup(50);
  Atomic* atomic = FirstAtomic(group);
  ASSERT_NE(AddGroupToWorld(world_, group), nullptr);
  // A second placing is refused with its own error and must leave the first one intact, since the
  // rest of the test moves the group around in this world.
  EXPECT_EQ(AddGroupToWorld(world_, group), nullptr);
  EXPECT_EQ(test_support::ErrorCode(), ErrGroupInWorld);
  const Vec3 places[] = {{0, 50, 0}, {-1100, 50, -500}, {1000, 200, 2000}, {600, 50, 400}};
  for (const Vec3& at : places) {
    // The frame is moved by the difference from where it is now. From (0, 50, 0) to (-1100, 50,
    // -500) that is (-1100, 0, -500), so the steps do not add up.
    const Vec3 move = at - GetGroupFrame(group)->model.pos;
    TranslateFrame(GetGroupFrame(group), &move, 2);
    SyncDirtyFrames();
    // Ties follow the world bounding sphere and not the two vertices, so the box here is larger
    // than the atomic: about 86.6 to each side instead of 50.
    const BoundingSphere s = *GetAtomicWorldBoundingSphere(atomic);
    const Vec3 r{s.radius, s.radius, s.radius};
    // BoundingBox takes its maximum corner first.
    const BoundingBox box{s.centre + r, s.centre - r};
    // The expected sectors come from testing every sector's box in turn, without the tree, so an
    // error in the tree walk cannot hide in both results.
    std::set<WorldSector*> expected;
    for (WorldSector* sector : Sectors(world_))
      if (BoxesMeet(sector->box, box)) expected.insert(sector);
    // Tied to every sector it reaches, and only to sectors its box touches along the split.
    const std::set<WorldSector*> tied = TiedSectors(atomic);
    // Without this check an empty result on both sides would pass the two loops below, which
    // together require the sets to be equal.
    EXPECT_FALSE(tied.empty());
    for (WorldSector* sector : tied) EXPECT_TRUE(expected.contains(sector)) << at.x << " " << at.z;
    for (WorldSector* sector : expected) EXPECT_TRUE(tied.contains(sector)) << at.x << " " << at.z;
    // The atomic has the collision flag: each of its sectors lists it among its collision atomics.
    for (WorldSector* sector : tied) {
      std::pair<Atomic*, bool> search{atomic, false};
      ForEachAtomicInSector(
          sector,
          [](Atomic* a, void* d) {
            auto* p = static_cast<std::pair<Atomic*, bool>*>(d);
            p->second = p->second || a == p->first;
            return a;
          },
          &search);
      EXPECT_TRUE(search.second);
    }
  }
  ASSERT_NE(RemoveGroupFromWorld(world_, group), nullptr);
  EXPECT_TRUE(TiedSectors(atomic).empty());
  // Removal has to clear both of a sector's rings. A tie left behind would point at an atomic that
  // is destroyed at the end of the test.
  for (WorldSector* sector : Sectors(world_)) {
    EXPECT_TRUE(RingEmpty(&sector->collisionAtomicTies));
    EXPECT_TRUE(RingEmpty(&sector->atomicTies));
  }
  test_support::ClearError();
  EXPECT_EQ(RemoveGroupFromWorld(world_, group), nullptr);
  EXPECT_EQ(test_support::ErrorCode(), ErrGroupInNoWorld);
  DestroyAtomicGroup(group);
}

TEST_F(CourtWorldTest, LightsTieToTheSectorsInTheirRange) {
  Frame* frame = CreateFrame();
  const Vec3 at{500, 100, 300};
  TranslateFrame(frame, &at, 0);
  Light* point = CreateLight(kLightPoint);
  SetLightFrame(point, frame);
  SetLightRadius(point, 400);
  Light* sun = CreateLight(kLightDirectional);
  SetLightFrame(sun, frame);
  ASSERT_NE(AddLightToWorld(world_, point), nullptr);
  ASSERT_NE(AddLightToWorld(world_, sun), nullptr);
  EXPECT_EQ(AddLightToWorld(world_, point), nullptr);  // already placed
  // The frame's move takes effect at the sync, so the ties are looked at after it.
  SyncDirtyFrames();
  // The light's position plus and minus its radius of 400, maximum first: 500 + 400 = 900 and 500
  // - 400 = 100 along x, 100 - 400 = -300 at the bottom.
  const BoundingBox box{{900, 500, 700}, {100, -300, -100}};
  std::set<WorldSector*> expected, tied, listing;
  for (WorldSector* sector : Sectors(world_)) {
    if (BoxesMeet(sector->box, box)) expected.insert(sector);
    std::pair<Light*, bool> search{point, false};
    // The tie is followed both ways, from sector to light here and from light to sector below,
    // since a half-linked tie would show in one direction only.
    ForEachLightInSector(
        sector,
        [](Light* l, void* d) {
          auto* p = static_cast<std::pair<Light*, bool>*>(d);
          p->second = p->second || l == p->first;
          return l;
        },
        &search);
    if (search.second) listing.insert(sector);
  }
  EXPECT_EQ(listing, expected);
  ForEachSectorOfLight(point, AddTo<std::set<WorldSector*>>, &tied);
  EXPECT_EQ(tied, expected);
  // A directional light has no range and is tied to no sector; the world's own list is where it is
  // found.
  std::set<WorldSector*> sunSectors;
  ForEachSectorOfLight(sun, AddTo<std::set<WorldSector*>>, &sunSectors);
  EXPECT_TRUE(sunSectors.empty());
  // Global lights come first.
  std::vector<Light*> order;
  ForEachWorldLight(world_, AddTo<std::vector<Light*>>, &order);
  // The sun was added second and still comes first, so the order does not depend on when a light
  // was placed.
  EXPECT_EQ(order, (std::vector<Light*>{sun, point}));
  RemoveLightFromWorld(world_, point);
  for (WorldSector* sector : Sectors(world_)) EXPECT_TRUE(RingEmpty(&sector->lightTies));
  DestroyLight(point);
  DestroyLight(sun);  // still placed: it leaves the world as it goes
  order.clear();
  ForEachWorldLight(world_, AddTo<std::vector<Light*>>, &order);
  EXPECT_TRUE(order.empty());
  DestroyFrame(frame);
}

TEST_F(WorldEngineTest, DestroyingAWorldRemovesWhatIsStillPlaced) {
  const std::size_t before = live();
  World* world = ReadWorldBytes(Bytes(makedata::CourtWorld()));
  ASSERT_NE(world, nullptr);
  AtomicGroup* group = BoxGroup(100);
  AddGroupToWorld(world, group);
  Camera* camera = CreateCamera();
  AddCameraToWorld(world, camera);
  Light* light = CreateLight(kLightAmbient);
  AddLightToWorld(world, light);
  SyncDirtyFrames();
  // The world goes first, with group, camera and light still in it. They survive it, but must no
  // longer refer to it, or destroying them below would reach into freed memory.
  EXPECT_TRUE(DestroyWorld(world));
  EXPECT_EQ(GetGroupWorld(group), nullptr);
  EXPECT_EQ(GetAtomicWorld(FirstAtomic(group)), nullptr);
  EXPECT_EQ(GetCameraWorld(camera), nullptr);
  EXPECT_EQ(GetLightWorld(light), nullptr);
  // The group takes along the frame that BoxGroup made. Nothing else here destroys it, and the
  // final count would show it.
  DestroyAtomicGroup(group);
  DestroyCamera(camera);
  DestroyLight(light);
  EXPECT_EQ(live(), before);
}

TEST_F(WorldEngineTest, CreatedWorldHasOneEmptySector) {
  const BoundingBox box{{10, 10, 10}, {-10, -10, -10}};
  World* world = CreateWorld(&box);
  ASSERT_NE(world, nullptr);
  const std::vector<WorldSector*> sectors = Sectors(world);
  ASSERT_EQ(sectors.size(), 1u);
  // An empty sector points at a shared global mesh header, so code that draws or counts needs no
  // null check.
  EXPECT_EQ(sectors[0]->mesh, &g_emptyMeshHeader);
  EXPECT_EQ(DefaultWorldSectorRender(sectors[0]), sectors[0]);
  EXPECT_EQ(GetSectorWorld(sectors[0]), world);
  // A sector that belongs to no world must give null.
  WorldSector stranger{};
  EXPECT_EQ(GetSectorWorld(&stranger), nullptr);
  DestroyWorld(world);
}

// Broken worlds -------------------------------------------------------------------------------

cw::SectorRecord Triangle(std::uint16_t material = 0) {
  cw::SectorRecord s;
  s.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  s.prelight = {{1, 1, 1, 255}, {1, 1, 1, 255}, {1, 1, 1, 255}};
  s.uvs = {{0, 0}, {1, 0}, {0, 1}};
  // The material comes first, then the three vertices, so element 3 is the last vertex index.
  s.triangles = {{material, 0, 1, 2}};
  return s;
}

// A world of one plane and two sectors, each piece replaceable.
std::vector<std::uint8_t> TwoSectorWorld(const std::function<void(cw::WorldStruct&)>& editStruct = {},
                                         const cw::SectorRecord& left = Triangle(), std::int32_t axis = 0,
                                         float planeValue = 0.5f) {
  // The totals match the two sectors below: one triangle and three vertices each, and one plane
  // with two leaves.
  cw::WorldStruct s;
  s.rootIsAtomic = false;
  s.triangles = 2;
  s.vertices = 6;
  s.planes = 1;
  s.atomics = 2;
  // The edit runs after the defaults, so a case changes just the fields it wants to break.
  if (editStruct) editStruct(s);
  cw::ChunkWriter w;
  w.chunk(cw::kChunkWorld, [&](cw::ChunkWriter& c) {
    cw::worldStruct(c, s);
    // The list has a single material, so index 1 is the first one out of range.
    const cw::MaterialRecord materials[1] = {{}};
    cw::materialListChunk(c, materials);
    // The two flags say whether the left and the right child are sectors with geometry rather than
    // further planes. The left child is written first.
    cw::planeSectorChunk(c, axis, planeValue, 1, 0, true, true, [&](cw::ChunkWriter& p) {
      cw::atomicSectorChunk(p, left, s.flags);
      cw::atomicSectorChunk(p, Triangle(), s.flags);
    });
    c.emptyExtension();
  });
  return w.take();
}

// Planes nested `depth` deep down the left side.
std::vector<std::uint8_t> DeepWorld(int depth) {
  // Every plane has a leaf on its right and the last one also has a leaf on its left, so depth 10
  // gives 10 planes, 11 sectors, 11 triangles and 33 vertices.
  cw::WorldStruct s;
  s.rootIsAtomic = false;
  s.planes = static_cast<std::uint32_t>(depth);
  s.atomics = s.planes + 1;
  s.triangles = s.atomics;
  s.vertices = 3 * s.atomics;
  // The lambda calls itself through the std::function it captures by reference. Depth must be at
  // least 1, because the recursion ends when level + 1 equals it.
  std::function<void(cw::ChunkWriter&, int)> nest = [&](cw::ChunkWriter& c, int level) {
    cw::planeSectorChunk(c, 0, 0, 1, 0, level + 1 == depth, true, [&](cw::ChunkWriter& p) {
      if (level + 1 == depth) {
        cw::atomicSectorChunk(p, Triangle(), s.flags);
      } else {
        nest(p, level + 1);
      }
      cw::atomicSectorChunk(p, Triangle(), s.flags);
    });
  };
  cw::ChunkWriter w;
  w.chunk(cw::kChunkWorld, [&](cw::ChunkWriter& c) {
    cw::worldStruct(c, s);
    const cw::MaterialRecord materials[1] = {{}};
    cw::materialListChunk(c, materials);
    nest(c, 0);
    c.emptyExtension();
  });
  return w.take();
}

TEST_F(WorldEngineTest, WorldsWithinTheWalkersDepthRead) {
  // A depth of 63 must still read, while the broken worlds below include one of 65 that must be
  // refused.
  for (int depth : {1, 10, 63}) {
    World* world = ReadWorldBytes(DeepWorld(depth));
    ASSERT_NE(world, nullptr) << depth;
    EXPECT_EQ(Sectors(world).size(), static_cast<std::size_t>(depth + 1));
    DestroyWorld(world);
  }
}

TEST_F(WorldEngineTest, BrokenWorldsAreRefusedWithoutLeaks) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
  };
  // Each case starts from a readable world and breaks one thing, so a refusal can be put down to
  // that. One plane makes a tree of two leaves, for example, so a count of five sectors cannot
  // fit.
  const Case cases[] = {
      {"sector material beyond the list", [] { return TwoSectorWorld({}, Triangle(1)); }},
      {"sector window base beyond the list",
       [] {
         cw::SectorRecord s = Triangle();
         // The base is added to the triangle's own index: 1 + 0 = 1, past a list of one, although
         // the index alone would be valid.
         s.materialBase = 1;
         return TwoSectorWorld({}, s);
       }},
      {"triangle vertex beyond the sector",
       [] {
         cw::SectorRecord s = Triangle();
         s.triangles[0][3] = 3;
         return TwoSectorWorld({}, s);
       }},
      {"sector vertices beyond the world's totals",
       [] {
         return TwoSectorWorld([](cw::WorldStruct& s) {
           s.vertices = 1;
           s.triangles = 0;
         });
       }},
      {"sector count beyond its struct",
       [] {
         cw::SectorRecord s = Triangle();
         // The sector claims 1000 vertices but holds data for three. The world's total is raised
         // to 2000 so that the totals do not rule the claim out first.
         s.vertexCountPatch = 1000;
         return TwoSectorWorld([](cw::WorldStruct& w) { w.vertices = 2000; }, s);
       }},
      {"sector count beyond 16 bits",
       [] {
         cw::SectorRecord s = Triangle();
         // Cut to 16 bits, 0x10001 becomes 1, which is the true count. A reader that narrowed the
         // value before checking it would accept this sector.
         s.triangleCountPatch = 0x10001;
         return TwoSectorWorld({}, s);
       }},
      {"plane axis 2", [] { return TwoSectorWorld({}, Triangle(), 2); }},
      {"plane and sector counts that make no tree",
       [] { return TwoSectorWorld([](cw::WorldStruct& s) { s.atomics = 5; }); }},
      {"nine texture sets", [] { return TwoSectorWorld([](cw::WorldStruct& s) { s.flags |= 9u << 16; }); }},
      {"deeper than the walkers' stacks", [] { return DeepWorld(65); }},
      {"NaN plane value", [] { return TwoSectorWorld({}, Triangle(), 0, kNaN); }},
      {"infinite plane value", [] { return TwoSectorWorld({}, Triangle(), 4, -kInf); }},
      {"NaN sector box",
       [] {
         cw::SectorRecord s = Triangle();
         s.boxPatch = std::array<cw::Vec3f, 2>{cw::Vec3f{0, kNaN, 0}, cw::Vec3f{1, 0, 1}};
         return TwoSectorWorld({}, s);
       }},
      {"infinite sector box",
       [] {
         cw::SectorRecord s = Triangle();
         s.boxPatch = std::array<cw::Vec3f, 2>{cw::Vec3f{0, 0, 0}, cw::Vec3f{1, kInf, 1}};
         return TwoSectorWorld({}, s);
       }},
      {"NaN sector vertex",
       [] {
         cw::SectorRecord s = Triangle();
         s.positions[1][2] = kNaN;
         // The box is given finite values, so the NaN in the vertex cannot show up in the box and
         // has to be caught on its own.
         s.boxPatch = std::array<cw::Vec3f, 2>{cw::Vec3f{0, 0, 0}, cw::Vec3f{1, 0, 1}};
         return TwoSectorWorld({}, s);
       }},
      {"NaN origin", [] { return TwoSectorWorld([](cw::WorldStruct& s) {
                            s.origin = {0, kNaN, 0};
                          }); }},
      {"totals sized for a chunk longer than the file",
       [] {
         // At 12 bytes a position, 0x08000000 vertices need 0x60000000 bytes. That fits the length
         // claimed below, so only the real size of the data can expose it.
         std::vector<std::uint8_t> bytes = TwoSectorWorld([](cw::WorldStruct& s) { s.vertices = 0x08000000; });
         const std::uint32_t claimed = 0xC0000000u;
         // A chunk header is three 32-bit words, type, length and version, so the outer chunk's
         // length is at byte 4.
         std::memcpy(&bytes[4], &claimed, 4);
         return bytes;
       }},
      {"cut short",
       [] {
         std::vector<std::uint8_t> bytes = TwoSectorWorld();
         // The chunk headers keep their full lengths, so the data ends before the chunks do.
         bytes.erase(bytes.end() - 30, bytes.end());
         return bytes;
       }},
      {"bad struct version",
       [] {
         std::vector<std::uint8_t> bytes = TwoSectorWorld();
         const std::uint32_t old = PackVersionStamp(0x30000, 0);
         // The outer header takes 12 bytes, and the version of the struct chunk behind it is 8
         // bytes into its own header, at byte 20.
         std::memcpy(&bytes[12 + 8], &old, 4);
         return bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = c.bytes();
    // With the error cleared first, a code found afterwards must come from this read.
    test_support::ClearError();
    const std::size_t before = live();
    World* world = ReadWorldBytes(bytes);
    EXPECT_EQ(world, nullptr);
    // A world accepted by mistake is still destroyed, so the block count below reports leaks and
    // not the world itself.
    if (world != nullptr) DestroyWorld(world);
    EXPECT_NE(test_support::ErrorCode(), ErrNone);
    EXPECT_EQ(live(), before);
  }
  // The unbroken fixture reads, its origin the inverse of what is stored.
  World* world = ReadWorldBytes(TwoSectorWorld([](cw::WorldStruct& s) { s.origin = {10, 20, 30}; }));
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(Sectors(world).size(), 2u);
  EXPECT_EQ(world->origin.x, 10.0f);
  EXPECT_EQ(world->origin.y, 20.0f);
  EXPECT_EQ(world->origin.z, 30.0f);
  DestroyWorld(world);
}

TEST_F(WorldEngineTest, WorldReadFailsCleanlyWhenMemoryRunsOut) {
  const std::vector<std::uint8_t> bytes = Bytes(makedata::CourtWorld());
  const std::size_t before = live();
  const long start = memory().allocations();
  // A run without failures measures how many allocations there are to fail.
  DestroyWorld(ReadWorldBytes(bytes));
  const long needed = memory().allocations() - start;
  // About 60 points are spread over the run: 600 allocations give steps of 10. With fewer than 120
  // the step is 1 and each is tried.
  for (long n = 0; n < needed; n += std::max(1L, needed / 60)) {
    memory().failAfter(n);
    World* world = ReadWorldBytes(bytes);
    // Failures are switched off before the clean-up, so the block count judges the read alone.
    memory().failNone();
    // The test accepts a world that was read in spite of the failure, as long as nothing is left
    // over.
    if (world != nullptr) DestroyWorld(world);
    EXPECT_EQ(live(), before) << "failing after " << n;
  }
}

// The world module and its pipelines open with the engine; a start cut short
// anywhere in them gives back every block.
TEST(WorldModuleStartTest, AStartThatRunsOutOfMemoryLeavesNothingBehind) {
  test_support::TestMemory memory;
  // An attach refused for want of memory is part of the start that fails.
  const auto attach = [] { AttachWorldPlugin(); };
  long needed = 0;
  {
    // The inner scope closes the engine before the blocks are counted, and `memory` was declared
    // first, so it outlives the engine. The allocations are read while the engine runs, which
    // leaves out any made while closing.
    test_support::StartedEngine engine(attach, kEngineDirectAllocation, test_support::TestMemory::table());
    ASSERT_TRUE(engine.ok());
    needed = memory.allocations();
  }
  ASSERT_EQ(memory.liveBlocks(), 0u);
  // Here every allocation of the start is failed in turn, with no steps skipped.
  for (long n = 0; n < needed; ++n) {
    memory.failAfter(n);
    {
      test_support::StartedEngine engine(attach, kEngineDirectAllocation, test_support::TestMemory::table());
      memory.failNone();
    }
    EXPECT_EQ(memory.liveBlocks(), 0u) << "failing after " << n;
  }
}

TEST_F(WorldEngineTest, CollisionNodeSizes) {
  std::uint8_t nodes[kCollisionNodeBytes] = {};
  // Nodes take three bytes and the root is node 1, at byte 3. A leaf root uses nodes 0 and 1, 6
  // bytes; with two children there are four nodes, 12 bytes.
  EXPECT_EQ(GetSectorCollisionSize(nodes), 6u);
  nodes[3] = 0x80;  // the root has two leaf children
  EXPECT_EQ(GetSectorCollisionSize(nodes), 12u);
  // All nodes from 1 to 127 now claim children, the last of them at byte 381. Following them leads
  // out of the array, and the size comes back as 0.
  for (int n = 1; n < 128; ++n) nodes[3 * n] = 0x80;  // children beyond the 384 bytes
  EXPECT_EQ(GetSectorCollisionSize(nodes), 0u);
}

}  // namespace
