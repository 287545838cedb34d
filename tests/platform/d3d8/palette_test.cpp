// Texture palettes: kept by number although no P8 texture can be made, with
// the answers of Direct3D 8 for numbers never set and entries it refuses.
#include <array>

#include "tests/platform/d3d8/d3d8_fixture.h"

namespace {

// Drives a device's texture palette calls with numbers and entries it should take or refuse, then
// reads back what it kept. A ramp of 256 distinct entries serves as the test palette, so a swapped
// or shifted entry would show. The calls depend on order: a number must be refused before it is
// set and accepted afterwards, and the reset comes last because it clears what the earlier calls
// stored.
std::array<PALETTEENTRY, 256> Ramp(BYTE flags) {
  std::array<PALETTEENTRY, 256> p{};
  for (int i = 0; i < 256; ++i) p[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), flags};
  return p;
}

}  // namespace

TEST_F(D3D8Test, PalettesAreKeptByNumberAndLostAtReset) {
  IDirect3DDevice8* dev = device();
  D3DCAPS8 caps{};
  dev->GetDeviceCaps(&caps);
  const bool alphaPalettes = (caps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) != 0;
  const auto opaque = Ramp(0xFF);
  const auto translucent = Ramp(0x80);
  std::array<PALETTEENTRY, 256> read{};
  UINT current = 0;

  // The table's initializers run from top to bottom, so building it makes the calls; the loop
  // below only compares the stored results.
  struct Call {
    const char* name;
    HRESULT result;
    HRESULT expected;
  };
  const Call calls[] = {
      {"current palette before any is set", dev->GetCurrentTexturePalette(&current), D3D_OK},
      {"a palette never set cannot be read", dev->GetPaletteEntries(3, read.data()), D3DERR_INVALIDCALL},
      {"a palette never set cannot be current", dev->SetCurrentTexturePalette(3), D3DERR_INVALIDCALL},
      {"entries are needed", dev->SetPaletteEntries(3, nullptr), D3DERR_INVALIDCALL},
      {"numbers stop at 16383", dev->SetPaletteEntries(16384, opaque.data()), D3DERR_INVALIDCALL},
      {"the highest number", dev->SetPaletteEntries(16383, opaque.data()), D3D_OK},
      {"alpha entries need alpha palettes", dev->SetPaletteEntries(4, translucent.data()),
       alphaPalettes ? D3D_OK : D3DERR_INVALIDCALL},
      {"set", dev->SetPaletteEntries(3, opaque.data()), D3D_OK},
      {"read back", dev->GetPaletteEntries(3, read.data()), D3D_OK},
      {"made current", dev->SetCurrentTexturePalette(3), D3D_OK},
  };
  for (const Call& c : calls) EXPECT_EQ(c.result, c.expected) << c.name;
  // Entry 200 of the ramp has red 200, green 255 - 200 = 55 and the flags given to Ramp.
  EXPECT_EQ(read[200].peRed, 200);
  EXPECT_EQ(read[200].peGreen, 55);
  EXPECT_EQ(read[200].peFlags, 0xFF);
  // Asked again because current still holds the answer from before palette 3 was selected.
  ASSERT_EQ(dev->GetCurrentTexturePalette(&current), D3D_OK);
  EXPECT_EQ(current, 3u);

  // A reset loses the palettes, as every other device state.
  D3DPRESENT_PARAMETERS p = windowedParams();
  ASSERT_EQ(dev->Reset(&p), D3D_OK);
  EXPECT_EQ(dev->GetPaletteEntries(3, read.data()), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->GetCurrentTexturePalette(&current), D3D_OK);
  EXPECT_EQ(current, 0xFFFFu);
}
