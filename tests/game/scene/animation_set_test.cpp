// The animation set: both packed groups of the sample pack with their tags,
// and sets written here with a chunk missing, a tag chunk missing or empty,
// or another chunk where the tags might be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "data_path_source.h"
#include "engine/plugins/animation.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/extensions/tag_list.h"
#include "scene_fixture.h"
#include "tools/makedata/engine_bytes.h"
#include "tools/makedata/game_data_writers.h"
#include "tools/makedata/sample_player.h"

namespace {

// Data paths under a folder: the mounted pack's "data\", or a folder of files.
class FolderPaths : public DataPathSource {
 public:
  // The folder must end in its own separator, because dataPath joins it to the name without adding
  // one.
  explicit FolderPaths(std::string folder, char separator = '\\') : folder_(std::move(folder)), separator_(separator) {}
  int dataPath(std::string& out, std::string_view name) override {
    out = folder_ + std::string(name);
    for (char& c : out)
      if (c == '\\') c = separator_;
    return 0;
  }

 private:
  std::string folder_;
  char separator_;
};

class AnimationSetTest : public scene_test::GameEngineTest {
 protected:
  // Undoes only what the test set up: the pack is unmounted if it was mounted, the folder removed
  // if one was made. The base fixture is torn down last.
  void TearDown() override {
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    GameEngineTest::TearDown();
  }
  // Returns false when CM_BIN_DIR is unset or the pack has not been generated, which lets the
  // caller skip instead of fail. A successful mount is remembered in mounted_ so that TearDown
  // undoes it.
  bool mountSamplePack() {
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) return false;
    mounted_ = PackFileSystem::mount(pack.c_str(), "data\\") == 1;
    return mounted_;
  }
  // anim\<name>.anl in a folder of this test's own.
  FolderPaths writeSet(const char* name, const std::vector<std::uint8_t>& bytes) {
    // Made on the first call and kept for the rest of the test; a later set of the same name
    // overwrites the file, as the loops over cases do.
    if (folder_.empty()) {
      // mkdtemp writes the final name over the X's, so it needs a writable string and not a
      // literal.
      std::string templ = (std::filesystem::temp_directory_path() / "cm-animset-XXXXXX").string();
      EXPECT_NE(mkdtemp(templ.data()), nullptr);
      folder_ = templ;
      std::filesystem::create_directories(folder_ + "/anim");
    }
    const std::string path = folder_ + "/anim/" + name + ".anl";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return FolderPaths(folder_ + "/", '/');
  }
  // An animation chunk whose duration tells which one it is: 1 + id / 100 s.
  static std::vector<std::uint8_t> AnimationChunk(int id) {
    Animation* a = CreateAnimation(kStandardKeyFrameScheme, 2, 0, 1.0f + float(id) / 100);
    std::vector<std::uint8_t> bytes;
    if (a == nullptr) return bytes;
    static_cast<StandardKeyFrame*>(a->keys)[0].q.w = 1;
    static_cast<StandardKeyFrame*>(a->keys)[1] = {nullptr, 1.0f, {{0, 0, 0}, 1}, {0, 0, 0}};
    makedata::Written(bytes, [&](BinaryStream* s) { return WriteAnimation(a, s); });
    DestroyAnimation(a);
    return bytes;
  }
  static void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
  }
  // The ceremonies group: each animation with a one-tag list keyed by its id.
  // `timedTag`'s tag at `tagTime` in place of 0.5 s.
  static std::vector<std::uint8_t> CeremonySet(int skipAnimation = -1, int skipTags = -1, int emptyTags = -1,
                                               int otherChunk = -1, int timedTag = -1, float tagTime = 0.5f) {
    // The ids passed in pick the chunk to spoil. The default -1 matches none of 61 to 95, so
    // CeremonySet() with no arguments is a whole set.
    std::vector<std::uint8_t> bytes;
    for (int id = 61; id <= 95; ++id) {
      // Only the animation is left out. Its tag chunk is still written, so with 63 the reader
      // finds the tags of 62 followed by those of 63 where an animation is due.
      if (id != skipAnimation) Append(bytes, AnimationChunk(id));
      // Takes the place of the tag chunk: the next line skips writing the tags for this id.
      if (id == otherChunk) Append(bytes, {2, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0x02, 0x0C, 'a', 'b', 'c', 0});
      if (id == skipTags || id == otherChunk) continue;
      // A null list still gets a chunk, one of length 0, unlike skipTags, which writes no chunk at
      // all.
      TagList* tags = id == emptyTags ? nullptr : TagList::create(1);
      // The key repeats the id, so a list attached to the wrong animation can be told from the
      // right one.
      if (tags != nullptr) tags->entries[0] = {id == timedTag ? tagTime : 0.5f, id};
      EXPECT_TRUE(makedata::AppendTagChunk(tags, bytes));
      TagList::destroy(tags);
    }
    return bytes;
  }
  // A missing animation gives -1, which no expected duration can equal, so the comparison fails
  // without a null pointer being read.
  static float DurationOf(const AnimationSet& set, int id) {
    const Animation* a = set.animation(id);
    return a != nullptr ? a->duration : -1.0f;
  }

  bool mounted_ = false;
  std::string folder_;
};

TEST_F(AnimationSetTest, BothSampleGroupsLoadWithTheirTags) {
  if (!mountSamplePack()) GTEST_SKIP() << "no generated sample pack";
  FolderPaths data("data\\");
  AnimationSet set;
  // the ceremonies first: the animations of play are not there yet
  ASSERT_EQ(set.loadGroupPacked(data, "anims2", AnimationSet::kGroupCeremony), 0);
  EXPECT_TRUE(set.isGroupLoaded(AnimationSet::kGroupCeremony));
  EXPECT_FALSE(set.isGroupLoaded(AnimationSet::kGroupPlay));
  EXPECT_EQ(set.animation(60), nullptr);
  for (int id = 61; id <= 95; ++id) EXPECT_NE(set.animation(id), nullptr) << id;
  ASSERT_EQ(set.loadGroupPacked(data, "anims1", AnimationSet::kGroupPlay), 0);
  // The count and the loop below work together: the loop finds a contact tag for each listed
  // stroke, and the equal count rules out tags on other animations.
  int tagged = 0;
  for (int id = 0; id <= 60; ++id) {
    EXPECT_NE(set.animation(id), nullptr) << id;
    if (set.tags(id) != nullptr) ++tagged;
  }
  // every stroke and serve carries its contact tag, nothing else a tag
  EXPECT_EQ(tagged, makedata::kStrokeContactCount);
  for (int i = 0; i < makedata::kStrokeContactCount; ++i) {
    const makedata::StrokeContact& c = makedata::StrokeContacts()[i];
    const TagEntry* tag = TagList::find(set.tags(c.id), makedata::kContactTagKey);
    ASSERT_NE(tag, nullptr) << c.id;
    EXPECT_FLOAT_EQ(tag->time, c.contact) << c.id;
  }
  const TagEntry* contact = TagList::find(set.tags(makedata::kAnimForehand), makedata::kContactTagKey);
  ASSERT_NE(contact, nullptr);
  ASSERT_NE(makedata::FindStrokeContact(makedata::kAnimForehand), nullptr);
  EXPECT_FLOAT_EQ(contact->time, makedata::FindStrokeContact(makedata::kAnimForehand)->contact);
  EXPECT_EQ(set.tags(makedata::kAnimIdle), nullptr);
  // Valid ids run from 0 to 95; one step outside at either end gives null.
  EXPECT_EQ(set.animation(96), nullptr);
  EXPECT_EQ(set.animation(-1), nullptr);
  EXPECT_EQ(set.tags(96), nullptr);
  // a loaded group does not load twice
  EXPECT_EQ(set.loadGroupPacked(data, "anims1", AnimationSet::kGroupPlay), -1);
  // The refused second load must leave the animations of the first in place.
  EXPECT_NE(set.animation(0), nullptr);
  // Unloading play must not touch the ceremonies, which share the same set.
  EXPECT_EQ(set.unloadGroup(AnimationSet::kGroupPlay), 0);
  EXPECT_EQ(set.animation(0), nullptr);
  EXPECT_NE(set.animation(61), nullptr);
  EXPECT_EQ(set.unloadGroup(AnimationSet::kGroupPlay), 0);  // not loaded: nothing changes
  EXPECT_NE(set.animation(61), nullptr);
}

TEST_F(AnimationSetTest, AFailedLoadKeepsNothingAndLeavesTheGroupUnmarked) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Cutting off exactly the last tag chunk would still load, as the next test shows, so the 300
  // bytes taken from the end must not amount to just that chunk.
  const std::vector<std::uint8_t> whole = CeremonySet();
  const std::vector<Case> cases = {{"third animation missing", CeremonySet(63)},
                                   {"cut short", std::vector<std::uint8_t>(whole.begin(), whole.end() - 300)},
                                   {"empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderPaths paths = writeSet("broken", c.bytes);
    // Counted after the file is written and compared while the set still exists, so the failed
    // load itself has to free what it read; the set's destructor cannot hide a leftover.
    const std::size_t before = live();
    AnimationSet set;
    EXPECT_EQ(set.loadGroupPacked(paths, "broken", AnimationSet::kGroupCeremony), -1);
    EXPECT_FALSE(set.isGroupLoaded(AnimationSet::kGroupCeremony));
    // Covers 61 and 62 too, which were read before the gap at 63 was met: a partly read group is
    // dropped whole.
    for (int id = 0; id < kAnimationCount; ++id) EXPECT_EQ(set.animation(id), nullptr) << id;
    EXPECT_EQ(live(), before);
  }
  AnimationSet set;
  // Written only to have a folder to look in; the load then asks for a name that has no file
  // there.
  FolderPaths paths = writeSet("unused", {});
  EXPECT_EQ(set.loadGroupPacked(paths, "missing", AnimationSet::kGroupCeremony), -1);
}

TEST_F(AnimationSetTest, TagChunksAreOptionalAndCostNoAnimation) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // The one id expected to have no tags, or -1 when each animation keeps its list.
    int untagged;
  };
  // The accepted range includes the end: 1.75 s is past the 1.7 s of animation 70, while a tag
  // exactly at its end is kept. That last time uses the same expression as AnimationChunk, so both
  // floats round alike.
  const std::vector<Case> cases = {
      {"a tag chunk missing", CeremonySet(-1, 70), 70},
      {"a tag chunk of length 0", CeremonySet(-1, -1, 70), 70},
      {"another chunk where the tags might be", CeremonySet(-1, -1, -1, 70), 70},
      {"the last tag chunk missing", CeremonySet(-1, 95), 95},
      // animation 70 lasts 1.7 s
      {"a tag past its animation", CeremonySet(-1, -1, -1, -1, 70, 1.75f), 70},
      {"a tag before its animation", CeremonySet(-1, -1, -1, -1, 70, -0.01f), 70},
      {"a tag at no time", CeremonySet(-1, -1, -1, -1, 70, NAN), 70},
      {"a tag at an infinite time", CeremonySet(-1, -1, -1, -1, 70, INFINITY), 70},
      {"a tag at the end of its animation", CeremonySet(-1, -1, -1, -1, 70, 1.0f + float(70) / 100), -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderPaths paths = writeSet("set", c.bytes);
    AnimationSet set;
    ASSERT_EQ(set.loadGroupPacked(paths, "set", AnimationSet::kGroupCeremony), 0);
    for (int id = 61; id <= 95; ++id) {
      // Checked for each id, since a tag chunk skipped wrongly could lose the following animation
      // or move it to another id.
      EXPECT_FLOAT_EQ(DurationOf(set, id), 1.0f + float(id) / 100) << id;
      if (id == c.untagged) {
        EXPECT_EQ(set.tags(id), nullptr);
      } else {
        ASSERT_NE(set.tags(id), nullptr) << id;
        EXPECT_EQ(set.tags(id)->entries[0].key, id);
      }
    }
  }
}

}  // namespace
