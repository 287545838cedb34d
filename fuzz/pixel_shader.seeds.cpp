// Seeds of pixel_shader: small ps.1.1 and ps.1.4 programs of the kinds the
// effects draw with (texture reads, blends, bump offsets, constants).
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"

namespace {

constexpr std::uint32_t kEnd = 0x0000FFFF;
// Bit 31 marks a parameter token; the register type starts at bit 28 and the write mask at bit 16,
// so Dst(0, 1, 7) is 0x80070001: r1, colour channels only.
std::uint32_t Dst(std::uint32_t type, std::uint32_t index, std::uint32_t mask = 0xF) {
  return 0x80000000u | (type << 28) | index | (mask << 16);
}
// The swizzle takes two bits per channel: 0xE4 keeps their order, 0xFF repeats alpha. Modifier 4
// is _bx2, 2 * (x - 0.5).
std::uint32_t Src(std::uint32_t type, std::uint32_t index, std::uint32_t swizzle = 0xE4, std::uint32_t mod = 0) {
  return 0x80000000u | (type << 28) | index | (swizzle << 16) | (mod << 24);
}

// Low byte first, as the target copies input straight into DWORDs: 0xFFFF0101 becomes 01 01 FF FF.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint32_t> tokens) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t t : tokens)
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(t >> (8 * i)));
  return out;
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  const std::uint32_t r0 = Dst(0, 0), v0 = Src(1, 0), c0 = Src(2, 0), t0 = Src(3, 0), t1 = Src(3, 1);
  seeds.add("diffuse", Bytes({0xFFFF0101, 1, r0, v0, kEnd}));
  // environment over base: t0 x d + t1 x t1.alpha x c0
  seeds.add("environment", Bytes({0xFFFF0101, 66, Dst(3, 0), 66, Dst(3, 1), 5, r0, t0, v0, 5, Dst(0, 1), t1,
                                  Src(3, 1, 0xFF), 4, r0, Src(0, 1), c0, Src(0, 0), kEnd}));
  seeds.add("bump", Bytes({0xFFFF0101, 66, Dst(3, 0), 67, Dst(3, 1), Src(3, 0, 0xE4, 4), 18, r0, c0, t1, v0, kEnd}));
  // def loads c1 with 0.5, 1, 0, 1; cnd then picks c1 where r0's alpha exceeds 0.5, else v0.
  seeds.add("cnd and def", Bytes({0xFFFF0101, 81, Dst(2, 1), 0x3F000000, 0x3F800000, 0, 0x3F800000, 66, Dst(3, 0), 1,
                                  r0, t0, 80, r0, Src(0, 0, 0xFF), Src(2, 1), v0, kEnd}));
  seeds.add("ps14", Bytes({0xFFFF0104, 66, r0, t0, 64, Dst(0, 1, 7), t1, 8, r0, Src(0, 0, 0xE4, 4), Src(0, 1), 0xFFFD,
                           2, r0, r0, v0, kEnd}));
  // The comment token's upper half counts the DWORDs to skip, here one, so 0x41424344 is never
  // taken for an instruction.
  seeds.add("comment", Bytes({0xFFFF0101, 0x0001FFFE, 0x41424344, 64, Dst(3, 0), 1, r0, t0, kEnd}));
}
