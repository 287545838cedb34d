// Textures, surfaces and buffers: CPU copies, GL uploads, DXT, copies, locks.
#include <cstring>
#include <random>

#include "d3d8_fixture.h"

namespace {

// Checks that what is written into textures, surfaces and buffers comes back unchanged, both
// through a lock and from GL. A table of formats and a few helpers compute level sizes, make
// repeatable byte patterns and fill levels row by row; the tests then compare bytes or decoded
// texels. Others cover rectangle and lock rules, copies between surfaces, and the restoring of
// discarded textures. Most release what they create and expect the last count to be 0, so a leaked
// reference fails the test.
struct FormatCase {
  D3DFORMAT format;
  UINT bytesPerPixel;  // 0: compressed
  UINT blockBytes;
};
// One of the two sizes is 0 in each row, and blockBytes decides which formula applies. A DXT block
// covers 4x4 texels, in 8 bytes for DXT1 and 16 for the others.
const FormatCase kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, 0}, {D3DFMT_X8R8G8B8, 4, 0}, {D3DFMT_R5G6B5, 2, 0}, {D3DFMT_X1R5G5B5, 2, 0},
    {D3DFMT_A1R5G5B5, 2, 0}, {D3DFMT_A4R4G4B4, 2, 0}, {D3DFMT_L8, 1, 0},     {D3DFMT_DXT1, 0, 8},
    {D3DFMT_DXT2, 0, 16},    {D3DFMT_DXT3, 0, 16},    {D3DFMT_DXT4, 0, 16},  {D3DFMT_DXT5, 0, 16},
};

// Compressed sizes round up to whole blocks: a 2x1 level of DXT1 still takes one block of 8 bytes,
// and a width of 5 takes two blocks across.
UINT LevelBytes(const FormatCase& f, UINT w, UINT h) {
  if (f.blockBytes) return std::max(1u, (w + 3) / 4) * std::max(1u, (h + 3) / 4) * f.blockBytes;
  return w * h * f.bytesPerPixel;
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated. Different seeds
// keep levels and formats apart.
std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = std::uint8_t(rng());
  return v;
}

// Writes `bytes` (tightly packed rows) into a locked level.
void WriteLevel(IDirect3DTexture8* t, UINT level, const std::vector<std::uint8_t>& bytes, UINT rowBytes) {
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
  for (std::size_t row = 0; row * rowBytes < bytes.size(); ++row)
    std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + row * lr.Pitch, bytes.data() + row * rowBytes, rowBytes);
  ASSERT_EQ(t->UnlockRect(level), D3D_OK);
}

}  // namespace

TEST_F(D3D8Test, LevelDescriptionsGiveTheExactByteSize) {
  device();
  for (const FormatCase& f : kFormats) {
    IDirect3DTexture8* t = nullptr;
    // Zero levels asks for the full chain. From 64x16 that is seven, with widths 64, 32, 16, 8, 4,
    // 2 and 1.
    ASSERT_EQ(device_->CreateTexture(64, 16, 0, 0, f.format, D3DPOOL_MANAGED, &t), D3D_OK) << f.format;
    ASSERT_EQ(t->GetLevelCount(), 7u);
    for (UINT level = 0; level < 7; ++level) {
      D3DSURFACE_DESC d{};
      ASSERT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
      // The height reaches 1 at level 4 and has to stay there while the width goes on shrinking; a
      // plain shift would give 0.
      const UINT w = std::max(1u, 64u >> level), h = std::max(1u, 16u >> level);
      EXPECT_EQ(d.Width, w);
      EXPECT_EQ(d.Height, h);
      EXPECT_EQ(d.Size, LevelBytes(f, w, h)) << "format " << f.format << " level " << level;
      EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    }
    D3DSURFACE_DESC d{};
    // Levels count from 0, so 7 is the first number past the end.
    EXPECT_EQ(t->GetLevelDesc(7, &d), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->Release(), 0u);
  }
}

TEST_F(D3D8Test, EveryFormatAndLevelRoundTripsThroughGl) {
  device();
  for (const FormatCase& f : kFormats) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 8, 0, 0, f.format, D3DPOOL_MANAGED, &t), D3D_OK);
    std::vector<std::vector<std::uint8_t>> written;
    // All levels are written before any is read back, so a write that spilled into another level
    // would be noticed. A 16x8 texture has five levels, down to 1x1.
    for (UINT level = 0; level < t->GetLevelCount(); ++level) {
      const UINT w = std::max(1u, 16u >> level), h = std::max(1u, 8u >> level);
      // At 16 texels wide, a DXT1 row is 4 blocks * 8 = 32 bytes and an R5G6B5 row is 16 * 2 = 32
      // bytes.
      const UINT rowBytes = f.blockBytes ? std::max(1u, (w + 3) / 4) * f.blockBytes : w * f.bytesPerPixel;
      written.push_back(Pattern(LevelBytes(f, w, h), f.format * 31 + level));
      WriteLevel(t, level, written.back(), rowBytes);
    }
    for (UINT level = 0; level < t->GetLevelCount(); ++level) {
      // The CPU copy reads back unchanged (for DXT: the compressed blocks).
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
      const UINT w = std::max(1u, 16u >> level);
      const UINT rowBytes = f.blockBytes ? std::max(1u, (w + 3) / 4) * f.blockBytes : w * f.bytesPerPixel;
      for (std::size_t row = 0; row * rowBytes < written[level].size(); ++row)
        ASSERT_EQ(std::memcmp(static_cast<std::uint8_t*>(lr.pBits) + row * lr.Pitch,
                              written[level].data() + row * rowBytes, rowBytes),
                  0)
            << "format " << f.format << " level " << level << " row " << row;
      ASSERT_EQ(t->UnlockRect(level), D3D_OK);
      // And what GL holds of a plain format is the same bytes: no precision lost.
      if (!f.blockBytes) {
        std::vector<std::uint8_t> gl;
        ASSERT_TRUE(d3d8test::ReadTextureLevelRaw(t, 0, level, gl));
        EXPECT_EQ(gl, written[level]) << "format " << f.format << " level " << level;
      }
    }
    EXPECT_EQ(t->Release(), 0u);
  }
}

TEST_F(D3D8Test, DxtDecodesTheSameWithAndWithoutS3tc) {
  device();
  for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // A 16x8 level is 4 blocks wide and 2 high. Both passes use the same blocks, so any difference
    // in the texels comes from the decoding path.
    std::vector<std::uint8_t> blocks = Pattern(4 * 2 * blockBytes, format);
    // Make sure both DXT1 colour modes occur: the first block in three-colour mode.
    const UINT colour = format == D3DFMT_DXT1 ? 0 : 8;
    // Colours are little-endian: the first is 0x2010 and the second 0xF000. In DXT1, a first
    // colour not greater than the second selects the three-colour mode.
    blocks[colour + 0] = 0x10, blocks[colour + 1] = 0x20, blocks[colour + 2] = 0x00, blocks[colour + 3] = 0xF0;
    std::vector<std::uint32_t> texels[2];
    for (int pass = 0; pass < 2; ++pass) {
      // Switched before the texture is created, so that the whole texture is handled on one path:
      // uploaded compressed in pass 0, decoded first in pass 1.
      d3d8test::ForceNoS3tc(pass == 1);
      IDirect3DTexture8* t = nullptr;
      ASSERT_EQ(device_->CreateTexture(16, 8, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
      WriteLevel(t, 0, blocks, 4 * blockBytes);
      EXPECT_EQ(d3d8test::IsUploadedCompressed(t), pass == 0);
      ASSERT_TRUE(d3d8test::ReadTextureLevelTexels(t, 0, 0, texels[pass]));
      // The compressed copy is what a lock sees, either way.
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
      // The pitch counts a row of blocks: 32 bytes for DXT1 and 64 for the others, whichever path
      // the upload took.
      EXPECT_EQ(lr.Pitch, INT(4 * blockBytes));
      EXPECT_EQ(std::memcmp(lr.pBits, blocks.data(), blocks.size()), 0);
      ASSERT_EQ(t->UnlockRect(0), D3D_OK);
      EXPECT_EQ(t->Release(), 0u);
    }
    ASSERT_EQ(texels[0].size(), 16u * 8u);
    EXPECT_EQ(texels[0], texels[1]) << "format " << format;
  }
}

// Widths above 4 that are no multiple of 4: a row of blocks covers the last,
// partial block too, and the texels decode the same on either path.
TEST_F(D3D8Test, DxtRowsOfWidthsThatAreNoMultipleOfFour) {
  device();
  for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
    const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    for (UINT width : {5u, 6u, 7u, 9u, 13u}) {
      const UINT height = 6;
      // Rounds up to whole blocks: width 5 needs 2 and width 13 needs 4, so a DXT1 row takes 16 or
      // 32 bytes.
      const UINT rowBytes = (width + 3) / 4 * blockBytes;
      // Height 6 also rounds up, to two rows of blocks.
      const std::vector<std::uint8_t> blocks = Pattern(rowBytes * 2, width * 31 + format);
      std::vector<std::uint32_t> texels[2];
      for (int pass = 0; pass < 2; ++pass) {
        d3d8test::ForceNoS3tc(pass == 1);
        IDirect3DTexture8* t = nullptr;
        ASSERT_EQ(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        EXPECT_EQ(lr.Pitch, INT(rowBytes)) << "format " << format << " width " << width;
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        WriteLevel(t, 0, blocks, rowBytes);
        ASSERT_TRUE(d3d8test::ReadTextureLevelTexels(t, 0, 0, texels[pass]));
        EXPECT_EQ(t->Release(), 0u);
      }
      // The texels read back have the real width and height, without the padding of the partial
      // blocks.
      ASSERT_EQ(texels[0].size(), std::size_t{width} * height);
      EXPECT_EQ(texels[0], texels[1]) << "format " << format << " width " << width;
    }
  }
  // The last pass leaves the switch on, so it is turned off again here.
  d3d8test::ForceNoS3tc(false);
}

TEST_F(D3D8Test, DxtDecodeOfKnownBlocks) {
  device();
  // Forces the CPU decoder, since the exact values of the in-between colours may differ from one
  // GL driver to another.
  d3d8test::ForceNoS3tc(true);
  // DXT1, colour 0 = pure red (0xF800) > colour 1 = pure blue (0x001F): four colours.
  const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0xFF};
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3D_OK);
  WriteLevel(t, 0, std::vector<std::uint8_t>(block, block + 8), 8);
  std::vector<std::uint32_t> texels;
  ASSERT_TRUE(d3d8test::ReadTextureLevelTexels(t, 0, 0, texels));
  EXPECT_EQ(texels[0], 0xFFFF0000u);  // index 0
  EXPECT_EQ(texels[1], 0xFF0000FFu);  // index 1
  // Thirds with the 8-bit weights of the GL's decoder (85 and 170 of 256).
  EXPECT_EQ(texels[2], 0xFFAA0054u);
  EXPECT_EQ(texels[3], 0xFF5500A9u);
  EXPECT_EQ(texels[12], 0xFF5500A9u);  // bottom row all index 3
  EXPECT_EQ(t->Release(), 0u);
}

TEST_F(D3D8Test, LockRectangleAndLockRules) {
  device();
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr{};
  // Left 2, top 3, with right 5 and bottom 7 exclusive: 3 texels wide and 4 high.
  const RECT r{2, 3, 5, 7};
  ASSERT_EQ(t->LockRect(0, &lr, &r, 0), D3D_OK);
  // The pitch is that of the whole level, 8 * 4 = 32, not of the locked rectangle.
  EXPECT_EQ(lr.Pitch, 32);
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  // Writes through the pointer of the first lock, so the refused second lock must have left lr as
  // it was. The pointer starts at the rectangle's corner, not at the level's.
  static_cast<std::uint32_t*>(lr.pBits)[0] = 0xDEADBEEF;
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
  std::vector<std::uint8_t> gl;
  ASSERT_TRUE(d3d8test::ReadTextureLevelRaw(t, 0, 0, gl));
  std::uint32_t texel;
  // The corner (2, 3) lies at texel 3 * 8 + 2 = 26, byte 104 of the level.
  std::memcpy(&texel, gl.data() + (3 * 8 + 2) * 4, 4);
  EXPECT_EQ(texel, 0xDEADBEEFu);
  // The right edge of 9 passes the width of 8 by one.
  const RECT outside{4, 4, 9, 5};
  EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->Release(), 0u);

  IDirect3DTexture8* dxt = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &dxt), D3D_OK);
  // Rectangles on compressed levels must lie on block edges; a left edge of 2 falls inside a
  // block.
  const RECT blocks{4, 8, 12, 16}, unaligned{2, 0, 8, 4};
  ASSERT_EQ(dxt->LockRect(0, &lr, &blocks, 0), D3D_OK);
  D3DLOCKED_RECT whole{};
  ASSERT_EQ(dxt->UnlockRect(0), D3D_OK);
  ASSERT_EQ(dxt->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Only the addresses are compared, after the first lock has ended, so both locks must give out
  // the same storage. The pitch is 4 blocks * 16 = 64 bytes; top 8 is block row 2 and left 4 is
  // block column 1, hence 2 * 64 + 16.
  EXPECT_EQ(static_cast<std::uint8_t*>(lr.pBits) - static_cast<std::uint8_t*>(whole.pBits), 2 * 64 + 16);
  ASSERT_EQ(dxt->UnlockRect(0), D3D_OK);
  EXPECT_EQ(dxt->LockRect(0, &lr, &unaligned, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(dxt->Release(), 0u);

  // Render-target textures are not locked: they are read through a copy.
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(rt->Release(), 0u);
  // A render target is accepted only in the default pool; the managed pool is refused.
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &rt),
            D3DERR_INVALIDCALL);
}

TEST_F(D3D8Test, RenderTargetTextureClearedThenCopiedTopRowFirst) {
  device();
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
  IDirect3DSurface8* oldTarget = nullptr;
  IDirect3DSurface8* oldDepth = nullptr;
  // These calls hand out references, kept so that the device's own target and depth surface can be
  // put back, and released at the end.
  ASSERT_EQ(device_->GetRenderTarget(&oldTarget), D3D_OK);
  ASSERT_EQ(device_->GetDepthStencilSurface(&oldDepth), D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
  D3DVIEWPORT8 vp{};
  ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
  // The viewport was not set here; changing the target must have sized it to the new surface.
  EXPECT_EQ(vp.Width, 16u);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0), D3D_OK);
  // Clears only rows 0 and 1, giving a picture whose top and bottom differ, so a vertical flip on
  // the way from GL would show.
  const D3DRECT top{0, 0, 16, 2};
  ASSERT_EQ(device_->Clear(1, &top, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(oldTarget, oldDepth), D3D_OK);

  IDirect3DSurface8* image = nullptr;
  ASSERT_EQ(device_->CreateImageSurface(16, 8, D3DFMT_A8R8G8B8, &image), D3D_OK);
  // Null rectangles with a count of 0 copy the whole surface.
  ASSERT_EQ(device_->CopyRects(level, nullptr, 0, image, nullptr), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(image->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The pitch is in bytes and each texel has four, hence the division before adding x.
  auto at = [&](int x, int y) { return static_cast<std::uint32_t*>(lr.pBits)[y * lr.Pitch / 4 + x]; };
  EXPECT_EQ(at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(at(15, 1), 0xFF0000FFu);
  EXPECT_EQ(at(0, 2), 0x80FF0000u);
  EXPECT_EQ(at(15, 7), 0x80FF0000u);
  ASSERT_EQ(image->UnlockRect(), D3D_OK);

  // A part of the image back into a second target, at another place.
  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(target, nullptr), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  const RECT part{0, 0, 4, 4};
  // The 4x4 part lands on columns 2 to 5 and rows 4 to 7. Its blue rows 0 and 1 become rows 4 and
  // 5, and its red rows 2 and 3 become rows 6 and 7.
  const POINT to{2, 4};
  ASSERT_EQ(device_->CopyRects(image, &part, 1, target, &to), D3D_OK);
  std::vector<std::uint32_t> pixels;
  UINT w = 0, h = 0;
  ASSERT_TRUE(d3d8test::ReadRenderTarget(target, pixels, w, h));
  EXPECT_EQ(pixels[0], 0xFF00FF00u);
  EXPECT_EQ(pixels[4 * 8 + 2], 0xFF0000FFu);
  EXPECT_EQ(pixels[6 * 8 + 5], 0x80FF0000u);
  // Column 6 is just right of the copied part and must keep the green of the clear.
  EXPECT_EQ(pixels[7 * 8 + 6], 0xFF00FF00u);
  // An 8x8 part placed at (2, 4) would run past the 8x8 target, and the copy must be refused, not
  // clipped.
  const RECT tooFar{0, 0, 8, 8};
  EXPECT_EQ(device_->CopyRects(image, &tooFar, 1, target, &to), D3DERR_INVALIDCALL);
  IDirect3DSurface8* other = nullptr;
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &other), D3D_OK);
  // The sizes match but the formats do not, and CopyRects does not convert.
  EXPECT_EQ(device_->CopyRects(other, nullptr, 0, target, nullptr), D3DERR_INVALIDCALL);

  // The old target goes back before the surfaces are released, so the device no longer draws into
  // one of them.
  ASSERT_EQ(device_->SetRenderTarget(oldTarget, oldDepth), D3D_OK);
  for (IUnknown* u : std::initializer_list<IUnknown*>{other, target, image, level, oldTarget, oldDepth}) u->Release();
  EXPECT_EQ(rt->Release(), 0u);
}

TEST_F(D3D8Test, CubeTextureFacesAreSeparateLevels) {
  device();
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(device_->CreateCubeTexture(8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  EXPECT_EQ(cube->GetLevelCount(), 4u);
  for (UINT face = 0; face < 6; ++face) {
    D3DLOCKED_RECT lr{};
    // Level 1 of an 8x8 face is 4x4, the 16 texels filled below.
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 1, &lr, nullptr, 0), D3D_OK);
    // Each value names its face and texel, so data that ended up on the wrong face can be
    // recognised: texel 3 of face 4 is 0x403.
    for (int i = 0; i < 16; ++i) static_cast<std::uint32_t*>(lr.pBits)[i] = 0x100u * face + i;
    ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(face), 1), D3D_OK);
  }
  std::vector<std::uint8_t> gl;
  ASSERT_TRUE(d3d8test::ReadTextureLevelRaw(cube, 4, 1, gl));
  std::uint32_t texel;
  std::memcpy(&texel, gl.data() + 3 * 4, 4);
  EXPECT_EQ(texel, 0x403u);
  IDirect3DSurface8* s = nullptr;
  // Faces run from 0 to 5, so 6 is the first invalid one.
  EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(6), 0, &s), D3DERR_INVALIDCALL);
  EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(D3D8Test, DiscardedManagedTexturesComeBackFromTheirCopy) {
  device();
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &t), D3D_OK);
  const auto bytes = Pattern(32, 7);
  WriteLevel(t, 0, bytes, 8);
  // An argument of 0 asks for all managed textures to be discarded, so the read below can succeed
  // only if the bytes are uploaded again from the CPU copy.
  ASSERT_EQ(device_->ResourceManagerDiscardBytes(0), D3D_OK);
  std::vector<std::uint8_t> gl;
  ASSERT_TRUE(d3d8test::ReadTextureLevelRaw(t, 0, 0, gl));
  EXPECT_EQ(gl, bytes);
  EXPECT_EQ(t->Release(), 0u);
}

TEST_F(D3D8Test, BufferLocksKeepWhatWasWritten) {
  device();
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  BYTE* data = nullptr;
  struct Case {
    UINT offset, size;
    DWORD flags;
    HRESULT result;
  };
  // The discarding lock has to come first, since it gives up the old contents; the later locks
  // must keep what is already there. Offset 60 with 8 bytes ends at 68, past the 64 of the buffer,
  // and offset 65 starts beyond it.
  const Case cases[] = {
      {0, 0, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK, D3D_OK},
      {16, 16, D3DLOCK_NOOVERWRITE, D3D_OK},
      {60, 4, D3DLOCK_NOSYSLOCK, D3D_OK},
      {0, 0, D3DLOCK_READONLY, D3D_OK},
      {60, 8, 0, D3DERR_INVALIDCALL},
      {65, 0, 0, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    const HRESULT hr = vb->Lock(c.offset, c.size, &data, c.flags);
    EXPECT_EQ(hr, c.result) << c.offset << "+" << c.size;
    if (hr == D3D_OK) {
      // A size of 0 locks from the offset to the end. The fill value is offset + 1, so a byte
      // tells which lock wrote it last.
      if (!(c.flags & D3DLOCK_READONLY)) std::memset(data, int(c.offset + 1), c.size ? c.size : 64 - c.offset);
      EXPECT_EQ(vb->Unlock(), D3D_OK);
    }
  }
  // Each successful lock has been unlocked by now, and the refused ones must not count as locks.
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(data[0], 1);
  // Byte 20 lies in the lock at 16, so it holds 17; byte 40 was touched only by the first fill and
  // stays 1; byte 63 belongs to the lock at 60 and holds 61.
  EXPECT_EQ(data[20], 17);
  EXPECT_EQ(data[40], 1);
  EXPECT_EQ(data[63], 61);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  D3DVERTEXBUFFER_DESC d{};
  ASSERT_EQ(vb->GetDesc(&d), D3D_OK);
  EXPECT_EQ(d.Size, 64u);
  EXPECT_EQ(d.FVF, DWORD(D3DFVF_XYZ));
  EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);

  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device_->CreateIndexBuffer(20000, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_DONOTCLIP,
                                       D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib),
            D3D_OK);
  // The last of the 10000 indices of 16 bits: 19998 + 2 is exactly the buffer's size.
  ASSERT_EQ(ib->Lock(19998, 2, &data, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK), D3D_OK);
  data[0] = 7;
  ASSERT_EQ(ib->Unlock(), D3D_OK);
  ASSERT_EQ(device_->SetIndices(ib, 3), D3D_OK);
  IDirect3DIndexBuffer8* got = nullptr;
  UINT base = 0;
  ASSERT_EQ(device_->GetIndices(&got, &base), D3D_OK);
  EXPECT_EQ(base, 3u);
  // One reference remains, the test's own: the device's use of the buffer does not show in the
  // count. For the same reason the next Release gives 0 while the buffer is still set.
  EXPECT_EQ(got->Release(), 1u);
  EXPECT_EQ(ib->Release(), 0u);
  ASSERT_EQ(device_->SetIndices(nullptr, 0), D3D_OK);
  // An index buffer takes only the 16-bit and 32-bit index formats; 103 is neither.
  EXPECT_EQ(device_->CreateIndexBuffer(16, 0, D3DFORMAT(103), D3DPOOL_MANAGED, &ib), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(D3D8Test, CopyBetweenRenderTargetsStaysInGl) {
  device(16, 16);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  // The top four rows turn red and the rest stays green, so the copied rows reveal both their
  // offset and their direction.
  const D3DRECT top{0, 0, 16, 4};
  ASSERT_EQ(device_->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
  const RECT from{2, 2, 6, 6};
  // The 4x4 part lands on columns 1 to 4 and rows 3 to 6, so source row y arrives at row y + 1 and
  // the colour changes between rows 4 and 5.
  const POINT to{1, 3};
  ASSERT_EQ(device_->CopyRects(bb, &from, 1, level, &to), D3D_OK);
  std::vector<std::uint32_t> pixels;
  UINT w = 0, h = 0;
  ASSERT_TRUE(d3d8test::ReadRenderTarget(level, pixels, w, h));
  EXPECT_EQ(pixels[3 * 8 + 1], 0xFFFF0000u);  // source row 2: red
  EXPECT_EQ(pixels[4 * 8 + 4], 0xFFFF0000u);  // source row 3
  EXPECT_EQ(pixels[5 * 8 + 1], 0xFF00FF00u);  // source row 4: green
  EXPECT_EQ(pixels[6 * 8 + 4], 0xFF00FF00u);
  // The level's surface is released before its texture, whose own count must then fall to 0.
  level->Release();
  bb->Release();
  EXPECT_EQ(rt->Release(), 0u);
}
