// The textures of the sample data read back by the engine's readers.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "tests/engine/d3d8/raster_fixture.h"
#include "tools/makedata/textures.h"

namespace {

struct Reader {
  BinaryStream stream;
  explicit Reader(const std::vector<std::uint8_t>& bytes) {
    StreamMemory memory{const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())};
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  }
  ~Reader() { CloseStream(&stream, nullptr); }
};

bool EndsWith(const std::string& s, const char* end) {
  const std::string e = end;
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

TEST_F(RasterTest, SampleTexturesReadBackWithTheEngineReaders) {
  const makedata::PackFiles files = makedata::BuildTextureFiles();
  ASSERT_FALSE(files.empty());
  int pictures = 0, dds = 0, dictionaries = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_TRUE(file.name.starts_with("effects\\textures\\") || file.name.starts_with("stadium\\textures\\") ||
                file.name.starts_with("player\\textures\\") || file.name.starts_with("accessor\\textures\\"));
    Reader reader(file.data);
    if (EndsWith(file.name, ".bmp")) {
      Image* image = ReadBmpImageFromStream(&reader.stream);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->depth, 32);
      DestroyImage(image);
      ++pictures;
    } else if (EndsWith(file.name, ".dds")) {
      Texture* texture = ReadDdsStream("sample", &reader.stream);
      ASSERT_NE(texture, nullptr);
      EXPECT_NE(GetD3D8RasterExtension(texture->raster)->fourCC, 0u);
      ReleaseTexture(texture);
      ++dds;
    } else {
      ASSERT_TRUE(EndsWith(file.name, ".txd"));
      std::uint32_t length = 0, version = 0;
      ASSERT_TRUE(FindChunk(&reader.stream, kChunkTextureDictionary, &length, &version));
      TextureDictionary* dictionary = ReadTextureDictionary(&reader.stream);
      ASSERT_NE(dictionary, nullptr);
      for (const char* name : {"caskid", "clskid", "grskid"}) {
        Texture* texture = FindTexture(dictionary, name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(GetRasterMipLevelCount(texture->raster), 6);
        EXPECT_EQ(texture->filterAddressing, 0x1106u);
      }
      DestroyTextureDictionary(dictionary);
      ++dictionaries;
    }
  }
  // with the four full-screen pictures of the boot and the front end, the
  // wardrobe's 465 clothes, the loading word and the backdrop's globe (the
  // blob shadows' circle and square and the court effects' three are DDS),
  // and the scene viewer's sky
  EXPECT_EQ(pictures, 29 + 465 + 2 + 1);
  // Every texture the models name, and the venues', is there to be found by
  // name in the folder its loader searches.
  const struct {
    const char* folder;
    std::vector<const char*> names;
  } folders[] = {{"effects\\textures\\", {"flare01", "spot01"}},
                 {"accessor\\textures\\", {"rck01", "ball", "chair01"}},
                 {"stadium\\textures\\",
                  {"court01", "grass01", "line01", "post01", "stand01", "envgsteel", "grassdet", "board01", "enveboard",
                   "envsglass", "clouds01", "clouds02", "clouds03"}}};
  for (const auto& folder : folders) {
    for (const char* name : folder.names) {
      const std::string path = std::string(folder.folder) + name + ".bmp";
      EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.name == path; })) << path;
    }
  }
  // the flare, rings and flash, the blob shadows' circle and square, the
  // court effects' pictures with alpha, the target's two outer rings and the
  // four points labels
  EXPECT_EQ(dds, 24);
  EXPECT_EQ(dictionaries, 1);
}

}  // namespace
