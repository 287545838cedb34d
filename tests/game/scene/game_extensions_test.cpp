// The game's data extensions on engine objects: written by their own writers
// into a model, read back with the model, broken sub-chunks refused without
// leaks, and the operations' edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/plugins/animation.h"
#include "engine/plugins/attach.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/extensions/atomic_extra_block.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/extensions/atomic_owner.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/extension_ids.h"
#include "game/scene/extensions/geometry_quad_list.h"
#include "game/scene/extensions/material_name.h"
#include "game/scene/extensions/tag_list.h"
#include "game/scene/game_extensions.h"
#include "scene_fixture.h"

namespace {

using chunkwriter::AtomicGroupRecord;
using chunkwriter::GeometryRecord;
using chunkwriter::SubChunkRecord;
using scene_test::AtomicsOf;
using scene_test::GameSubChunks;
using scene_test::ReadGroup;

// Two quads side by side: triangles (0, 1, 2) (2, 1, 3) and (2, 3, 4) (4, 3, 5).
GeometryRecord TwoQuads() {
  // Six vertices in two columns and three rows: vertex v lies at x = v % 2, y = v / 2. The quads
  // share the middle row, vertices 2 and 3.
  GeometryRecord g;
  g.targets.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}}, {}, std::nullopt});
  g.texCoords.push_back({{0, 0}, {1, 0}, {0, 0.5f}, {1, 0.5f}, {0, 1}, {1, 1}});
  // The fourth number is the material index, so the first quad starts on material 0 and the second
  // on material 1. Triangles 0 and 1 form quad 0, triangles 2 and 3 quad 1.
  g.triangles = {{0, 1, 2, 0}, {2, 1, 3, 0}, {2, 3, 4, 1}, {4, 3, 5, 1}};
  g.materials = {chunkwriter::MaterialRecord{}, chunkwriter::MaterialRecord{}};
  return g;
}

// A group of two atomics on one geometry, each part given its sub-chunks.
AtomicGroupRecord Model(std::vector<SubChunkRecord> atomic0, std::vector<SubChunkRecord> atomic1 = {},
                        std::vector<SubChunkRecord> geometry = {}, std::vector<SubChunkRecord> material = {},
                        std::vector<SubChunkRecord> group = {}) {
  AtomicGroupRecord r;
  r.geometries.push_back(TwoQuads());
  r.geometries[0].extensions = std::move(geometry);
  // Only material 0 takes the sub-chunks. Material 1 stays without any, which lets a test see what
  // a read leaves when the data is absent.
  r.geometries[0].materials[0].extensions = std::move(material);
  // Both atomics name geometry 0, so a change to the geometry or its materials shows through
  // either one. Their order matters too: after a read, atomic1 comes first in the group.
  r.atomics.push_back({0, 0, 5, std::move(atomic0)});
  r.atomics.push_back({0, 0, 5, std::move(atomic1)});
  r.extensions = std::move(group);
  return r;
}

// The bits of a quiet NaN and of both infinities as words of a body.
constexpr std::int32_t kNaN = 0x7FC00000;
constexpr std::int32_t kInfinity = 0x7F800000;
// The literal 0xFF800000 is unsigned and too large for an int32, so the same bits are given as a
// negative number: 0x100000000 - 0x00800000 = 0xFF800000.
constexpr std::int32_t kMinusInfinity = -0x00800000;  // 0xFF800000

// Builds a sub-chunk body from 32-bit words, low byte first whatever the host's byte order. A word
// can also carry two 16-bit fields: 0x00010000 becomes 00 00 01 00, read as 0 and then 1. The cast
// to unsigned keeps the shift well defined for negative words.
std::vector<std::uint8_t> Ints(std::initializer_list<std::int32_t> values) {
  std::vector<std::uint8_t> out;
  for (std::int32_t v : values)
    for (int s = 0; s < 32; s += 8) out.push_back(std::uint8_t(std::uint32_t(v) >> s));
  return out;
}

class GameExtensionsTest : public scene_test::GameEngineTest {};

// The source objects stay alive to the end: extra points into the first atomic's own block and is
// compared after the read and again after the clone, and holder serves as the owner pointer of the
// tagged atomics.
TEST_F(GameExtensionsTest, EachExtensionWrittenIntoAModelReadsBackEqual) {
  // Objects carrying the data, written by the extensions' own writers.
  Atomic* atomic = CreateAtomic();
  ASSERT_NE(atomic, nullptr);
  // set answers the id it replaces, here the default of a new atomic. The new id needs more than
  // 16 bits: cut to a 16-bit field it would come back as 0x42.
  EXPECT_EQ(AtomicUserId::set(atomic, 0x10042), 0xFFFF);
  float* extra = AtomicExtraBlock::values(atomic);
  // Steps of one half from -1 are exact in binary, so the values can be compared bit for bit
  // later.
  for (int i = 0; i < AtomicExtraBlock::kValues; ++i) extra[i] = 0.5f * float(i) - 1.0f;
  const std::vector<SubChunkRecord> atomicData = GameSubChunks(&g_atomicPluginRegistry, atomic);

  // Six vertices and four triangles match TwoQuads, so the triangle indexes in the list are also
  // in range for the geometry that will read them.
  Geometry* geometry = CreateGeometry(6, 4, kGeometryTexCoords1);
  ASSERT_NE(GeometryQuadList::create(geometry, 2), nullptr);
  GeometryQuadList::entries(geometry)[0] = {0, 1};
  // The higher triangle comes first in this entry, so a reader that swapped or sorted the pair
  // would be noticed.
  GeometryQuadList::entries(geometry)[1] = {3, 2};
  const std::vector<SubChunkRecord> geometryData = GameSubChunks(&g_geometryPluginRegistry, geometry);

  Material* material = CreateMaterial();
  ASSERT_EQ(MaterialName::set(material, "Shoes"), 0);
  const std::vector<SubChunkRecord> materialData = GameSubChunks(&g_materialPluginRegistry, material);

  AtomicGroup* holder = CreateAtomicGroup();
  VectorArray* vectors = AtomicGroupVectors::create(3);
  vectors->vectors[0] = {1, 2, 3};
  vectors->vectors[1] = {-4, 5.5f, 6};
  vectors->vectors[2] = {0, 0, -7};
  // The group takes the array over: it is never destroyed here on its own, and goes when holder is
  // destroyed.
  AtomicGroupVectors::set(holder, vectors);
  const std::vector<SubChunkRecord> groupData = GameSubChunks(&g_atomicGroupPluginRegistry, holder);

  // The spare words of the list bodies are written as 0, never an address.
  ASSERT_EQ(geometryData.size(), 1u);
  // In order: the count 2 as a 32-bit word, the spare word, then the pairs (0, 1) and (3, 2) as
  // 16-bit triangle indexes, 16 bytes in all.
  EXPECT_EQ(geometryData[0].data, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 2, 0}));
  // The owner adds no sub-chunk, as it is a pointer that holds only for the running program. The
  // id comes first and the extra block second; the byte comparisons below index them in that
  // order.
  ASSERT_EQ(atomicData.size(), 2u);  // id and extra block
  ASSERT_EQ(materialData.size(), 1u);
  ASSERT_EQ(groupData.size(), 1u);
  // Three vectors of 12 bytes and nothing else. The body has no count, so a reader must get it
  // from the length: 36 / 12 = 3.
  EXPECT_EQ(groupData[0].data.size(), 36u);

  // Only the first atomic and the first material get data; the second of each shows the values
  // left when a model carries no sub-chunk.
  AtomicGroup* group = ReadGroup(Model(atomicData, {}, geometryData, materialData, groupData));
  ASSERT_NE(group, nullptr);
  const std::vector<Atomic*> atomics = AtomicsOf(group);
  ASSERT_EQ(atomics.size(), 2u);
  // newest first: the second atomic of the file leads, and carries no id
  EXPECT_EQ(AtomicUserId::get(atomics[0]), 0xFFFF);
  EXPECT_EQ(AtomicUserId::get(atomics[1]), 0x10042);
  EXPECT_EQ(std::memcmp(AtomicExtraBlock::values(atomics[1]), extra, 24), 0);
  // Without a sub-chunk the block still exists and reads as zeros, not as null.
  for (int i = 0; i < AtomicExtraBlock::kValues; ++i) EXPECT_EQ(AtomicExtraBlock::values(atomics[0])[i], 0.0f);
  const Geometry* read = atomics[0]->geometry;
  ASSERT_EQ(GeometryQuadList::count(read), 2);
  EXPECT_EQ(GeometryQuadList::entries(read)[1].first, 3);
  EXPECT_EQ(GeometryQuadList::entries(read)[1].second, 2);
  EXPECT_STREQ(MaterialName::get(read->materials.materials[0]), "Shoes");
  // A material that was never named answers an empty string; null is kept for the case where the
  // extension is not registered.
  EXPECT_STREQ(MaterialName::get(read->materials.materials[1]), "");
  const VectorArray* got = AtomicGroupVectors::get(group);
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->count, 3);
  EXPECT_EQ(got->vectors[1].y, 5.5f);
  EXPECT_EQ(got->vectors[2].z, -7.0f);

  // Written again from what was read: the same bytes.
  EXPECT_EQ(GameSubChunks(&g_atomicPluginRegistry, atomics[1])[0].data, atomicData[0].data);
  EXPECT_EQ(GameSubChunks(&g_atomicPluginRegistry, atomics[1])[1].data, atomicData[1].data);
  EXPECT_EQ(GameSubChunks(&g_geometryPluginRegistry, read)[0].data, geometryData[0].data);
  EXPECT_EQ(GameSubChunks(&g_materialPluginRegistry, read->materials.materials[0])[0].data, materialData[0].data);
  EXPECT_EQ(GameSubChunks(&g_atomicGroupPluginRegistry, group)[0].data, groupData[0].data);
  // The material name sub-chunk is written even for an empty name.
  EXPECT_EQ(GameSubChunks(&g_materialPluginRegistry, read->materials.materials[1]).size(), 1u);

  // Clones keep ids, owners, the extra block and a copy of the vectors.
  AtomicOwner::tagGroup(group, kAtomicOwnerAccessory, holder);
  AtomicGroup* clone = CloneAtomicGroup(group);
  ASSERT_NE(clone, nullptr);
  const std::vector<Atomic*> cloned = AtomicsOf(clone);
  ASSERT_EQ(cloned.size(), 2u);
  EXPECT_NE(FindAtomicById(clone, 0x10042), nullptr);
  for (Atomic* a : cloned) {
    EXPECT_EQ(AtomicOwner::kind(a), kAtomicOwnerAccessory);
    // The owner is copied as a plain pointer, so original and clone refer to the same holder.
    EXPECT_EQ(AtomicOwner::owner(a), holder);
  }
  EXPECT_EQ(std::memcmp(AtomicExtraBlock::values(FindAtomicById(clone, 0x10042)), extra, 24), 0);
  ASSERT_NE(AtomicGroupVectors::get(clone), nullptr);
  // The clone must have an array of its own, because each group frees the one it holds; a shared
  // array would be freed twice.
  EXPECT_NE(AtomicGroupVectors::get(clone), got);
  EXPECT_EQ(AtomicGroupVectors::get(clone)->vectors[1].x, -4.0f);

  DestroyAtomicGroup(clone);
  DestroyAtomicGroup(group);
  DestroyAtomicGroup(holder);
  DestroyMaterial(material);
  DestroyGeometry(geometry);
  DestroyAtomic(atomic);
}

TEST_F(GameExtensionsTest, TagListChunkWrittenAndReadBackEqual) {
  TagList* list = TagList::create(3);
  list->entries[0] = {0.25f, 7};
  list->entries[1] = {0.74f, 1};
  list->entries[2] = {1.5f, 1};
  // A head of two words and three entries of a time and a key: 8 + 3 * 8 = 32 bytes.
  EXPECT_EQ(TagList::streamSize(list), 32);
  const std::vector<std::uint8_t> body =
      scene_test::WrittenBytes([&](BinaryStream* s) { return TagList::write(list, s); });
  ASSERT_EQ(body.size(), 32u);
  // Bytes 4 to 7 are the second word of the head, which is written as 0.
  EXPECT_EQ(std::vector<std::uint8_t>(body.begin() + 4, body.begin() + 8), std::vector<std::uint8_t>(4, 0));
  std::vector<std::uint8_t> bytes = body;
  // The stream works on this buffer in place, so bytes has to outlive it. The copy is needed
  // because body is const and StreamMemory takes a writable pointer.
  StreamMemory memory{bytes.data(), std::uint32_t(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  // The bytes hold the body alone, with no chunk header, so the caller has to pass the length.
  TagList* read = TagList::read(s, std::uint32_t(bytes.size()));
  CloseStream(s, nullptr);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read->entries[i].time, list->entries[i].time);
    EXPECT_EQ(read->entries[i].key, list->entries[i].key);
  }
  // the first of the key, not a later one
  EXPECT_EQ(TagList::find(read, 1), &read->entries[1]);
  EXPECT_EQ(TagList::find(read, 2), nullptr);
  TagList::destroy(read);
  TagList::destroy(list);

  // A list of no entries is still an object that must be destroyed, and a search in it finds
  // nothing, even for key 0.
  TagList* empty = TagList::create(0);
  EXPECT_EQ(TagList::find(empty, 0), nullptr);
  TagList::destroy(empty);
}

// A sub-chunk of the table put where it belongs in the model.
enum class Part { kAtomic, kGeometry, kMaterial, kGroup };
// One damaged or borderline sub-chunk: the part of the model that carries it, its plugin id and
// its raw body, which may be of any length.
struct BrokenCase {
  const char* what;
  Part part;
  std::uint32_t id;
  std::vector<std::uint8_t> body;
  bool reads;  // else the whole model read fails
};

TEST_F(GameExtensionsTest, BrokenSubChunksAreRefusedOrReadAsSpecifiedWithoutLeaks) {
  // Fills the whole 32-byte name field and leaves no room for a terminating zero.
  const std::string name32(32, 'n');
  // Some counts are picked for their arithmetic. 0x40000002 entries of 4 bytes come to
  // 0x100000008, which is only 8 in 32 bits, so a size check done in 32 bits could be fooled. The
  // word 0x00040000 pairs triangle 0 with triangle 4, one past the last of the four. Sizes just
  // below and just above the right one are tried for the id, the extra block and the name.
  const std::vector<BrokenCase> cases = {
      {"id of 8 bytes", Part::kAtomic, kAtomicUserIdPluginId, Ints({20, 0}), false},
      {"id of 3 bytes", Part::kAtomic, kAtomicUserIdPluginId, {20, 0, 0}, false},
      {"extra block of 20 bytes", Part::kAtomic, kAtomicExtraBlockPluginId, Ints({0, 0, 0, 0, 0}), false},
      {"extra block of 28 bytes", Part::kAtomic, kAtomicExtraBlockPluginId, Ints({0, 0, 0, 0, 0, 0, 0}), false},
      {"name of 31 bytes", Part::kMaterial, kMaterialNamePluginId, std::vector<std::uint8_t>(31, 'a'), false},
      {"name of 33 bytes", Part::kMaterial, kMaterialNamePluginId, std::vector<std::uint8_t>(33, 'a'), false},
      {"name of 32 characters", Part::kMaterial, kMaterialNamePluginId,
       std::vector<std::uint8_t>(name32.begin(), name32.end()), true},
      {"quad list head cut short", Part::kGeometry, kGeometryQuadListPluginId, Ints({1}), false},
      {"quad list of negative count", Part::kGeometry, kGeometryQuadListPluginId, Ints({-1, 0, 0}), false},
      {"quad list of huge count", Part::kGeometry, kGeometryQuadListPluginId, Ints({0x7FFFFFFF, 0, 0}), false},
      {"quad list count past the body", Part::kGeometry, kGeometryQuadListPluginId, Ints({0x40000002, 0, 0}), false},
      {"quad entries cut short", Part::kGeometry, kGeometryQuadListPluginId, Ints({2, 0, 0x00010000}), false},
      {"quad triangle index out of range", Part::kGeometry, kGeometryQuadListPluginId, Ints({1, 0, 0x00040000}), false},
      {"quad list of no entries", Part::kGeometry, kGeometryQuadListPluginId, Ints({0, 0}), true},
      {"vectors under 12 bytes", Part::kGroup, kAtomicGroupVectorsPluginId, Ints({0, 0}), false},
      {"vectors not whole", Part::kGroup, kAtomicGroupVectorsPluginId, Ints({0, 0, 0, 0}), false},
      {"two vectors", Part::kGroup, kAtomicGroupVectorsPluginId, Ints({0, 0, 0, 0, 0, 0}), true},
      {"a NaN vector", Part::kGroup, kAtomicGroupVectorsPluginId, Ints({0, 0, 0, 0, kNaN, 0}), false},
      {"an infinite vector", Part::kGroup, kAtomicGroupVectorsPluginId, Ints({kInfinity, 0, 0, 0, 0, 0}), false},
      {"a vector at minus infinity", Part::kGroup, kAtomicGroupVectorsPluginId, Ints({0, 0, 0, 0, 0, kMinusInfinity}),
       false},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the read and compared after the group is gone, so a refused read must also give
    // back whatever it had built before it met the bad sub-chunk.
    const std::size_t before = live();
    std::vector<SubChunkRecord> sub = {{c.id, c.body}};
    // The sub-chunk goes to one part only and the rest of the model is sound, so a failed read can
    // come from nothing else.
    AtomicGroupRecord record = c.part == Part::kAtomic     ? Model(sub)
                               : c.part == Part::kGeometry ? Model({}, {}, sub)
                               : c.part == Part::kMaterial ? Model({}, {}, {}, sub)
                                                           : Model({}, {}, {}, {}, sub);
    AtomicGroup* group = ReadGroup(record);
    EXPECT_EQ(group != nullptr, c.reads);
    // No single request may reach 1 MiB. A count such as 0x7FFFFFFF therefore has to be checked
    // against the body before it is used as an allocation size.
    EXPECT_LT(memory().largestRequest(), std::size_t(1) << 20);
    if (group != nullptr) {
      const Geometry* g = AtomicsOf(group)[0]->geometry;
      if (c.part == Part::kMaterial) {
        // The first 31 characters survive and the last byte gives way to the terminator.
        EXPECT_EQ(std::string(MaterialName::get(g->materials.materials[0])), name32.substr(0, 31));
      } else if (c.part == Part::kGeometry) {
        // The one geometry case that reads has zero entries, which count reports just as it does
        // for a geometry without a list.
        EXPECT_EQ(GeometryQuadList::count(g), 0);
      } else if (c.part == Part::kGroup) {
        // Six words are 24 bytes, which makes two vectors of 12.
        EXPECT_EQ(AtomicGroupVectors::get(group)->count, 2);
      }
      DestroyAtomicGroup(group);
    }
    EXPECT_EQ(live(), before);
  }
}

TEST_F(GameExtensionsTest, BrokenTagBodiesAreRefusedAndTheBodyIsPassed) {
  struct TagCase {
    const char* what;
    std::vector<std::uint8_t> body;
    std::uint32_t length;  // as a chunk header would claim
  };
  // The lengths agree with the bodies; it is the content that is wrong. Two entries need 8 + 2 * 8
  // = 24 bytes, so a count of 2 in a body of 16 is too many. The NaN sits in the second entry, so
  // checking the first time alone would miss it.
  const std::vector<TagCase> cases = {
      {"head cut short", Ints({1}), 4},
      {"negative count", Ints({-5, 0}), 8},
      {"huge count", Ints({0x7FFFFFFF, 0, 0, 0}), 16},
      {"count past the body", Ints({2, 0, 0, 1}), 16},
      {"a NaN time", Ints({2, 0, 0, 1, kNaN, 2}), 24},
      {"an infinite time", Ints({1, 0, kInfinity, 1}), 16},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = live();
    std::vector<std::uint8_t> bytes = c.body;
    bytes.push_back(0xAB);  // what follows the body
    StreamMemory memory{bytes.data(), std::uint32_t(bytes.size())};
    BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
    // A refusal must still move the stream by the claimed length, so that a caller can go on with
    // the next chunk. The marker byte is read next only if exactly that many bytes were passed.
    EXPECT_EQ(TagList::read(s, c.length), nullptr);
    std::uint8_t next = 0;
    EXPECT_EQ(ReadStream(s, &next, 1), 1u);
    EXPECT_EQ(next, 0xAB);
    CloseStream(s, nullptr);
    // The local StreamMemory hides the fixture's memory(), hence the this.
    EXPECT_LT(this->memory().largestRequest(), std::size_t(1) << 20);
    // The stream is closed before this count, so nothing it may hold is taken for a leak of the
    // reader.
    EXPECT_EQ(live(), before);
  }
}

TEST_F(GameExtensionsTest, UserIdsOwnersAndNames) {
  // Both atomics carry the same id, which makes the order of the search visible.
  AtomicGroup* group = ReadGroup(Model({{kAtomicUserIdPluginId, Ints({20})}}, {{kAtomicUserIdPluginId, Ints({20})}}));
  ASSERT_NE(group, nullptr);
  const std::vector<Atomic*> atomics = AtomicsOf(group);
  // set answers the previous id; the first in group order is found
  EXPECT_EQ(FindAtomicById(group, 20), atomics[0]);
  EXPECT_EQ(AtomicUserId::set(atomics[0], 21), 20);
  // With the first atomic renumbered, the search for 20 goes on to the second.
  EXPECT_EQ(FindAtomicById(group, 20), atomics[1]);
  EXPECT_EQ(FindAtomicById(group, 22), nullptr);
  // Sets the id on both atomics and answers 0 for success. 40000 is above 32767, so a signed
  // 16-bit field would turn it negative.
  EXPECT_EQ(SetGroupUserId(group, 40000), 0);
  for (Atomic* a : atomics) EXPECT_EQ(AtomicUserId::get(a), 40000);

  EXPECT_EQ(AtomicOwner::kind(atomics[0]), kAtomicOwnerNone);
  EXPECT_EQ(AtomicOwner::owner(atomics[0]), nullptr);
  // Any address will do as an owner: the test only compares the pointer.
  int owner = 0;
  EXPECT_EQ(AtomicOwner::set(atomics[1], kAtomicOwnerPlayer, &owner), 0);
  EXPECT_EQ(AtomicOwner::kind(atomics[1]), kAtomicOwnerPlayer);
  EXPECT_EQ(AtomicOwner::owner(atomics[1]), &owner);
  EXPECT_EQ(AtomicOwner::kind(atomics[0]), kAtomicOwnerNone);

  // names ignore ASCII case; every matching material of every atomic is called
  Geometry* g = atomics[0]->geometry;
  MaterialName::set(g->materials.materials[0], "top");
  // Topaz begins with the letters of the name searched for, so a comparison of the prefix alone
  // would wrongly call this material too.
  MaterialName::set(g->materials.materials[1], "Topaz");
  std::vector<Material*> called;
  EXPECT_EQ(ApplyTextureByMaterialName(
                group, "TOP",
                [](Material* m, void* d) { return static_cast<std::vector<Material*>*>(d)->push_back(m), m; }, &called),
            0);
  // both atomics share the geometry: its "top" material once for each
  EXPECT_EQ(called, (std::vector<Material*>{g->materials.materials[0], g->materials.materials[0]}));
  // A null callback is refused with -1, although a material of that name exists.
  EXPECT_EQ(ApplyTextureByMaterialName(group, "top", nullptr, nullptr), -1);
  DestroyAtomicGroup(group);
}

TEST_F(GameExtensionsTest, QuadsMoveTheirFourCornersOnceAndTakeMaterials) {
  // The last two words hold the pairs (0, 1) and (2, 3): quad 0 is triangles 0 and 1, quad 1 is
  // triangles 2 and 3.
  AtomicGroup* group = ReadGroup(Model({}, {}, {{kGeometryQuadListPluginId, Ints({2, 0, 0x00010000, 0x00030002})}}));
  ASSERT_NE(group, nullptr);
  Geometry* g = AtomicsOf(group)[0]->geometry;
  std::vector<TexCoord> before(g->texCoords[0], g->texCoords[0] + 6);
  // The geometry is locked around the change of its texture coordinates and unlocked once the
  // change is made.
  ASSERT_EQ(LockGeometry(g, kGeometryLockAll), g);
  // Triangles (0, 1, 2) and (2, 1, 3) share vertices 1 and 2. Moving the corners triangle by
  // triangle would shift those two twice, u by 0.5 instead of 0.25.
  EXPECT_EQ(GeometryQuadList::offsetQuadTexCoords(g, 0, 0.25f, -0.5f), g);
  UnlockGeometry(g);
  // vertices 0, 1, 2 of the first triangle and 3, the one corner of the second outside it
  for (int v = 0; v < 6; ++v) {
    // Vertices 2 and 3 belong to quad 1 as well, so moving quad 0 also moves that edge of its
    // neighbour; only 4 and 5 stay.
    const bool moved = v < 4;
    EXPECT_FLOAT_EQ(g->texCoords[0][v].u, before[v].u + (moved ? 0.25f : 0.0f)) << v;
    EXPECT_FLOAT_EQ(g->texCoords[0][v].v, before[v].v + (moved ? -0.5f : 0.0f)) << v;
  }
  // Valid quads are 0 and 1. The index equal to the count and a negative one both answer null.
  EXPECT_EQ(GeometryQuadList::offsetQuadTexCoords(g, 2, 1, 1), nullptr);
  EXPECT_EQ(GeometryQuadList::offsetQuadTexCoords(g, -1, 1, 1), nullptr);

  Material* m = g->materials.materials[0];
  // Quad 1 is triangles 2 and 3, which started on material 1; both must change, and the material
  // is one the geometry already has.
  EXPECT_EQ(GeometryQuadList::setQuadMaterial(g, 1, m), g);
  EXPECT_EQ(g->triangles[2].material, 0);
  EXPECT_EQ(g->triangles[3].material, 0);
  // a geometry that has a list cannot be given another
  EXPECT_EQ(GeometryQuadList::create(g, 3), nullptr);
  // Once freed, the list counts as empty, and even quad 0 is out of range for the operations.
  GeometryQuadList::free(g);
  EXPECT_EQ(GeometryQuadList::count(g), 0);
  EXPECT_EQ(GeometryQuadList::setQuadMaterial(g, 0, m), nullptr);
  DestroyAtomicGroup(group);
}

TEST_F(GameExtensionsTest, VectorsCopyIntoKeysBelowBothCounts) {
  AtomicGroup* group = ReadGroup(Model({}, {}, {}, {}, {{kAtomicGroupVectorsPluginId, Ints({0, 0, 0, 0, 0, 0})}}));
  ASSERT_NE(group, nullptr);
  VectorArray* v = AtomicGroupVectors::get(group);
  ASSERT_EQ(v->count, 2);
  // The nines mark vector 0, which must not reach key 0: copying starts at index 1.
  v->vectors[0] = {9, 9, 9};
  v->vectors[1] = {1, 2, 3};
  StandardKeyFrame keys[3] = {};
  // A start value that occurs in neither vector shows which keys were written.
  for (StandardKeyFrame& k : keys) k.t = {-1, -1, -1};
  // Two vectors and three keys: only index 1 is both above 0 and below the two counts, so keys 0
  // and 2 keep their -1.
  AtomicGroupVectors::copyInto(v, keys, 3);
  EXPECT_EQ(keys[0].t.x, -1.0f);
  EXPECT_EQ(keys[1].t.x, 1.0f);
  EXPECT_EQ(keys[1].t.z, 3.0f);
  EXPECT_EQ(keys[2].t.x, -1.0f);

  // More vectors than the buffer's keys: only the keys there are are written.
  VectorArray* many = AtomicGroupVectors::create(50);
  for (int i = 0; i < 50; ++i) many->vectors[i] = {float(i), 0, 0};
  // Four keys are there but the call is told of two. The last two act as guards: a copy that ran
  // on would leave 2 and 3 in them.
  StandardKeyFrame two[4] = {};
  AtomicGroupVectors::copyInto(many, two, 2);
  EXPECT_EQ(two[1].t.x, 1.0f);
  EXPECT_EQ(two[2].t.x, 0.0f);
  EXPECT_EQ(two[3].t.x, 0.0f);
  // From here the group owns many, and v points to freed memory and must not be used again.
  AtomicGroupVectors::set(group, many);  // frees the array it held
  EXPECT_EQ(AtomicGroupVectors::get(group), many);
  // Zeroes the vectors in place; the array stays with the group, which frees it when destroyed.
  AtomicGroupVectors::clear(many);
  EXPECT_EQ(many->vectors[49].x, 0.0f);
  DestroyAtomicGroup(group);
}

// Without the shell's defaults an atomic has -1, after them 65535.
TEST(GameExtensionDefaults, IdsBeforeAndAfterTheStartDefaults) {
  // Declared before the engine so that it is destroyed after it: the engine frees its last blocks
  // through this table while shutting down.
  test_support::TestMemory memory;
  test_support::StartedEngine engine([] { ASSERT_TRUE(test_support::AttachEngineAndGamePlugins()); }, 0,
                                     test_support::TestMemory::table());
  ASSERT_TRUE(engine.ok());
  // An id is stored when the atomic is created, so this one keeps the value in force before the
  // start defaults.
  Atomic* early = CreateAtomic();
  EXPECT_EQ(AtomicUserId::get(early), -1);
  StartGameExtensions();
  Atomic* late = CreateAtomic();
  EXPECT_EQ(AtomicUserId::get(late), 0xFFFF);
  // Changing the default does not reach atomics that already exist.
  EXPECT_EQ(AtomicUserId::get(early), -1);
  Atomic* copy = CloneAtomic(early);
  // The clone takes the id of its source, not the default now in force, which would be 65535.
  EXPECT_EQ(AtomicUserId::get(copy), -1);
  // the key-frame scheme is there once started
  EXPECT_NE(FindKeyFrameScheme(kRotationKeyFramesId), nullptr);
  for (Atomic* a : {early, late, copy}) DestroyAtomic(a);
}

// Registrations the engine refuses (it is open) leave every operation at its failure value.
TEST(GameExtensionDefaults, RefusedRegistrationsLeaveOperationsAtTheirFailureValues) {
  // Only the engine's own plugins are attached before it opens; the game's extensions come too
  // late.
  test_support::StartedEngine engine([] { ASSERT_EQ(AttachEnginePlugins(), 1); });
  ASSERT_TRUE(engine.ok());
  EXPECT_EQ(AttachGameExtensions(), -1);
  // Each registration is also tried alone, since the -1 of the joint call would not show which of
  // them were refused.
  for (auto r : {RegisterAtomicUserId, RegisterAtomicOwner, RegisterGeometryQuadList, RegisterAtomicExtraBlock,
                 RegisterMaterialName, RegisterAtomicGroupVectors})
    EXPECT_EQ(r(), -1);
  Atomic* atomic = CreateAtomic();
  AtomicGroup* group = CreateAtomicGroup();
  Material* material = CreateMaterial();
  Geometry* geometry = CreateGeometry(3, 1, 0);
  EXPECT_EQ(AtomicUserId::setDefault(5), -1);
  EXPECT_EQ(AtomicUserId::set(atomic, 5), -1);
  // The same -1 also stands for an atomic made before the start defaults, so this value alone does
  // not tell that the extension is absent.
  EXPECT_EQ(AtomicUserId::get(atomic), -1);
  EXPECT_EQ(SetGroupUserId(group, 5), -1);
  EXPECT_EQ(FindAtomicById(group, 5), nullptr);
  EXPECT_EQ(AtomicOwner::setDefault(1, nullptr), -1);
  EXPECT_EQ(AtomicOwner::set(atomic, 1, nullptr), -1);
  EXPECT_EQ(AtomicOwner::tagGroup(group, 1, nullptr), -1);
  EXPECT_EQ(AtomicOwner::kind(atomic), 0);
  EXPECT_EQ(GeometryQuadList::create(geometry, 1), nullptr);
  EXPECT_EQ(AtomicExtraBlock::values(atomic), nullptr);
  // Null here, where a registered extension answers an empty string for an unnamed material.
  EXPECT_EQ(MaterialName::get(material), nullptr);
  // The callback is valid, so the -1 cannot be the refusal of a null one.
  EXPECT_EQ(ApplyTextureByMaterialName(
                group, "x", [](Material* m, void*) { return m; }, nullptr),
            -1);
  EXPECT_EQ(AtomicGroupVectors::get(group), nullptr);
  // Destroying the objects has to work without the extensions' data as well.
  DestroyGeometry(geometry);
  DestroyMaterial(material);
  DestroyAtomicGroup(group);
  DestroyAtomic(atomic);
}

}  // namespace
