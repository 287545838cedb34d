// Handles on textures, dictionaries, debug text and cameras read from the
// sample pack on the real layer: reads, full and empty handles, moves and
// double destroys (each object freed once).
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

#include "engine/core/kernel/stream.h"
#include "tests/handles/view/view_fixture.h"

namespace {

// The trailing separator is part of the value, since file names are joined straight on to it. The
// pack is mounted under "data\", so the path resolves only while the mount holds.
constexpr const char* kTextures = "data\\effects\\textures\\";

// A skip or a fatal failure in SetUp keeps the test body from running, so the bodies can rely on
// the pack and on the image path being set.
class HandlesTest : public ViewEngineTest {
 protected:
  void SetUp() override {
    // The base goes first: it starts the engine and mounts the pack, which decides mounted_.
    ViewEngineTest::SetUp();
    if (!mounted_) GTEST_SKIP() << "no generated sample pack";
    // Reads by bare name, such as "flare01", search this path.
    ASSERT_NE(SetImagePath(kTextures), nullptr);
  }
};

std::int32_t CountTextures(TextureDictionary* dictionary) {
  // The count travels through the untyped argument of the walk, because a lambda that captures
  // could not be passed as a plain callback. Returning the texture lets the walk go on to the next
  // one.
  std::int32_t n = 0;
  ForEachTextureInDictionary(
      dictionary,
      [](Texture* t, void* count) {
        ++*static_cast<std::int32_t*>(count);
        return t;
      },
      &n);
  return n;
}

TEST_F(HandlesTest, TextureReadsFromThePackAndAFullHandleKeepsItsTexture) {
  TextureHandle texture;
  EXPECT_FALSE(texture.isValid());
  // A failed read leaves the handle empty, so the same handle can be used for the next read.
  EXPECT_EQ(texture.read("nosuchtexture", nullptr), -1);
  EXPECT_FALSE(texture.isValid());
  ASSERT_EQ(texture.read("flare01", nullptr), 0);
  Texture* first = texture.texture();
  EXPECT_EQ(GetRasterWidth(texture.raster()), 64);
  // A full handle refuses both kinds of read, even for a texture that exists; it has to be
  // released or assigned over first.
  EXPECT_EQ(texture.read("punktum", nullptr), -1);
  EXPECT_EQ(texture.readFromPath(kTextures, "punktum", nullptr), -1);
  EXPECT_EQ(texture.texture(), first) << "the old texture stays";

  TextureHandle other;
  ASSERT_EQ(other.readFromPath(kTextures, "punktum", nullptr), 0);
  texture = std::move(other);  // dust released once, punktum moved over
  EXPECT_FALSE(other.isValid());
  EXPECT_STREQ(texture.texture()->name, "punktum");
  TextureHandle moved(std::move(texture));
  EXPECT_FALSE(texture.isValid());
  EXPECT_EQ(moved.release(), 0);
  EXPECT_EQ(moved.release(), 0) << "a second release does nothing";
}

// The filter sits in the low byte of the word and the addressing in the two hex digits above it,
// one for each direction. Addressing 3 turns 0x1102 into 0x3302, and 0x13 does the same because
// just its low digit counts. Filter 0x104 is cut to 0x04, so 0x21FF becomes 0x2104 and the
// addressing is untouched.
TEST_F(HandlesTest, TextureModeWordTakesFilterAndAddressing) {
  TextureHandle texture;
  EXPECT_EQ(texture.setFilter(2), 0) << "empty: nothing to change";
  EXPECT_EQ(texture.setAddressing(3), 0);
  ASSERT_EQ(texture.read("flare01", nullptr), 0);
  struct Case {
    std::uint32_t before;
    bool addressing;
    std::uint32_t mode, after;
  } cases[] = {{0x1102, true, 3, 0x3302},
               {0x1102, true, 0x13, 0x3302},
               {0x3302, false, 1, 0x3301},
               {0x21FF, false, 0x104, 0x2104}};
  for (const Case& c : cases) {
    // The word is stored directly, so no case depends on what the one before it left.
    texture.texture()->filterAddressing = c.before;
    if (c.addressing) {
      texture.setAddressing(c.mode);
    } else {
      texture.setFilter(c.mode);
    }
    EXPECT_EQ(texture.texture()->filterAddressing, c.after) << std::hex << c.before << " " << c.mode;
  }
}

TEST_F(HandlesTest, DictionaryReadsWritesAndMovesItsTextures) {
  TextureDictionaryHandle empty;
  // Named per process: test runs side by side share the temporary folder.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("cm-handles-skids-" + std::to_string(::getpid()) + ".txd")).string();
  EXPECT_EQ(empty.writeFile(path.c_str()), -1);
  EXPECT_EQ(empty.destroy(), 0);
  EXPECT_EQ(empty.readFile("data\\effects\\textures\\missing.txd"), -1);
  EXPECT_FALSE(empty.isValid());
  EXPECT_EQ(empty.readFile("data\\effects\\textures\\dust.bmp"), -1) << "no dictionary chunk";

  // This handle owns the dictionary for most of the test; later steps borrow it, empty it and
  // finally move it away, so their order matters.
  TextureDictionaryHandle skids;
  ASSERT_EQ(skids.readFile("data\\effects\\textures\\skids.txd"), 0);
  EXPECT_EQ(CountTextures(skids.dictionary()), 3);
  EXPECT_NE(FindTexture(skids.dictionary(), "grskid"), nullptr);
  EXPECT_EQ(skids.readFile("data\\effects\\textures\\skids.txd"), -1) << "full";
  EXPECT_EQ(skids.create(), -1);

  // Written and read back through the handle.
  ASSERT_EQ(skids.writeFile(path.c_str()), 0);
  TextureDictionaryHandle again;
  ASSERT_EQ(again.readFile(path.c_str()), 0);
  EXPECT_EQ(CountTextures(again.dictionary()), 3);
  // The textures are in memory by now, so the file can go before the later checks.
  std::remove(path.c_str());

  // Current dictionary: textures are looked up there first.
  ASSERT_EQ(skids.makeCurrent(), 0);
  TextureDictionaryHandle current;
  EXPECT_EQ(TextureDictionaryHandle::current(current).dictionary(), skids.dictionary());
  // The handle was filled with the dictionary that skids owns. Forgetting drops it without
  // destroying it, which leaves skids as its one owner.
  current.forget();
  TextureHandle skid;
  ASSERT_EQ(skid.read("caskid", nullptr), 0);
  EXPECT_EQ(skid.texture(), FindTexture(skids.dictionary(), "caskid"));
  // The engine's current dictionary is cleared while it still exists, so that it does not point at
  // a destroyed one after the moves below.
  SetCurrentTextureDictionary(nullptr);

  // Moved to another dictionary: the texture the handle holds lives on.
  TextureDictionaryHandle target;
  ASSERT_EQ(target.create(), 0);
  EXPECT_EQ(skids.moveTexturesTo(target, true), 0);
  EXPECT_EQ(CountTextures(skids.dictionary()), 0);
  EXPECT_EQ(CountTextures(target.dictionary()), 3);
  EXPECT_EQ(skid.texture()->dictionary, target.dictionary());
  EXPECT_EQ(skid.texture()->refCount, 1) << "the handle's reference went, the dictionary keeps its own";
  EXPECT_EQ(again.moveTexturesTo(target, false), 0);
  // The second set has the same three names as the first, and all are kept: 3 + 3 = 6, with no
  // merging by name.
  EXPECT_EQ(CountTextures(target.dictionary()), 6);

  // Moves and destroys: each dictionary freed once.
  TextureDictionaryHandle taken(std::move(target));
  EXPECT_FALSE(target.isValid());
  EXPECT_EQ(target.destroy(), 0);
  // The texture belongs to the dictionary that taken holds now, so this handle lets go of it
  // before the next assignment destroys that dictionary.
  skid.release();
  // Assigning over a full handle destroys what it held, then takes the emptied dictionary from
  // skids.
  taken = std::move(skids);
  EXPECT_EQ(taken.destroy(), 0);
  EXPECT_EQ(taken.destroy(), 0);
}

// This handle answers 1 both for a destroy when empty and for a create when full, whereas the
// texture and dictionary handles above answer 0 and -1.
TEST_F(HandlesTest, DebugTextDrawsThroughTheViewCameraAndFailsWhenEmpty) {
  DebugTextHandle text;
  EXPECT_EQ(text.destroy(), 1) << "empty";
  EXPECT_EQ(text.print("none", 0, 0), nullptr);
  ASSERT_EQ(text.create(nullptr, nullptr), 0);
  EXPECT_EQ(text.create(nullptr, nullptr), 1) << "full";
  ASSERT_EQ(view_.create(window_, kWindowWidth, kWindowHeight, true), 0);
  const RGBA black{0, 0, 0, 255};
  // The black background means that white pixels counted later can come only from the text.
  ASSERT_TRUE(view_.handle().clear(&black, 3));
  // Text is drawn into the camera being updated, so the print must stand between beginUpdate and
  // endUpdate.
  ASSERT_TRUE(view_.handle().beginUpdate());
  EXPECT_EQ(text.print("I", 10, 10), text.charset());
  ASSERT_TRUE(view_.handle().endUpdate());
  int width = 0;
  const std::vector<std::uint32_t> pixels = backBuffer(&width);
  int white = 0;
  // The scan covers a patch 8 wide and 14 high from the print position, 112 pixels in all. The
  // mask drops the top byte, so just the colour is compared.
  for (int y = 10; y < 24; ++y) {
    for (int x = 10; x < 18; ++x) white += (pixels[std::size_t(y * width + x)] & 0xFFFFFF) == 0xFFFFFF;
  }
  EXPECT_GT(white, 10) << "white text by default";
  DebugTextHandle moved(std::move(text));
  EXPECT_EQ(text.destroy(), 1);
  EXPECT_EQ(moved.destroy(), 0);
  EXPECT_EQ(moved.destroy(), 1);
}

TEST_F(HandlesTest, CameraHandleOwnsItsFrameAndRasters) {
  CameraHandle empty;
  EXPECT_EQ(empty.destroy(), 0);
  // Operations on an empty handle report failure by false or null and need no check by the caller
  // beforehand.
  EXPECT_FALSE(empty.clear(nullptr, 3));
  EXPECT_FALSE(empty.beginUpdate());
  EXPECT_FALSE(empty.endUpdate());
  EXPECT_EQ(empty.setFarClip(10), nullptr);

  CameraHandle camera;
  ASSERT_EQ(camera.create(), 0);
  ASSERT_NE(camera.frame(), nullptr);
  EXPECT_EQ(camera.setNearClip(0.5f), camera.camera());
  EXPECT_EQ(camera.setFarClip(50), camera.camera());
  // The far plane was set to 50 just above; a refused value is reported by null instead of the
  // camera.
  EXPECT_EQ(camera.setNearClip(50), nullptr) << "the engine refuses near == far";
  // Once attached to the camera, both rasters are freed by the handle's destroy, so the test keeps
  // no pointers to them.
  SetCameraFrameBuffer(camera.camera(), CreateRaster(kWindowWidth, kWindowHeight, 0, kRasterTypeCamera));
  SetCameraZBuffer(camera.camera(), CreateRaster(kWindowWidth, kWindowHeight, 0, kRasterTypeZBuffer));
  CameraHandle moved(std::move(camera));
  EXPECT_FALSE(camera.isValid());
  // The camera goes out and back, so the handle that made it is full again and its destroy has
  // real work to do.
  camera = std::move(moved);
  EXPECT_EQ(camera.destroy(), 0);  // frame, rasters and camera; the fixture checks no device object is left
  EXPECT_EQ(camera.destroy(), 0);
}

}  // namespace
