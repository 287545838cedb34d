// Fixed translations between SDL and DirectInput: scan codes, hats, axis
// values and device identities.
#include <cmath>
#include <cstring>

#include "platform/dinput/internal/objects.h"

namespace platform::dinput {

namespace {

// One translation row. ScanLookup indexes the rows by SDL scancode, so their order in the table
// carries no meaning.
struct ScanPair {
  SDL_Scancode sdl;
  BYTE dik;
};

// Two SDL keys may share one DirectInput code, as BACKSLASH and NONUSHASH do here. One SDL
// scancode must not get two rows, because the later row would replace the earlier one in
// ScanLookup.
constexpr ScanPair kScanTable[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5},
    {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_W, DIK_W},
    {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_Y, DIK_Y},
    {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_J, DIK_J},
    {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B},
    {SDL_SCANCODE_N, DIK_N},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5},
    {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7},
    {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_F13, DIK_F13},
    {SDL_SCANCODE_F14, DIK_F14},
    {SDL_SCANCODE_F15, DIK_F15},
    {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_KP_COMMA, DIK_NUMPADCOMMA},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
};

// Turns the row list into an array indexed by scancode, so that a translation is one read instead
// of a search. Scancodes without a row keep the initial 0, which ScancodeToDik passes on as "no
// key".
struct ScanLookup {
  std::array<BYTE, SDL_NUM_SCANCODES> dik{};
  constexpr ScanLookup() {
    for (const ScanPair& p : kScanTable) dik[p.sdl] = p.dik;
  }
};
// Being constexpr, the array is filled at compile time and is ready before any code runs.
constexpr ScanLookup kScanLookup;

// FNV-1a: xor in a byte, then multiply by the 64-bit FNV prime, wrapping on overflow. The running
// hash goes in and comes out, so chained calls give the same result as one call over the joined
// bytes.
std::uint64_t Fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// Compares the whole raw identity, byte for byte.
bool SameSdlGuid(const SDL_JoystickGUID& a, const SDL_JoystickGUID& b) {
  return std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

// A null path and an empty one both count as no path; JoystickInstanceGuid then falls back to
// counting.
bool HasPath(const char* path) { return path != nullptr && path[0] != '\0'; }

}  // namespace

BYTE ScancodeToDik(SDL_Scancode code) {
  // The bounds check comes first because the code is used directly as an array index.
  if (code < 0 || code >= SDL_NUM_SCANCODES) return 0;
  return kScanLookup.dik[code];
}

// DirectInput gives a POV as hundredths of a degree clockwise from up, so right is 9000 and left
// is 27000. Up is 0, which is why the centre needs a value of its own, with all bits set.
DWORD HatToPov(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;  // centred, or opposite directions at once
  }
}

LONG MapAxis(Sint16 value, LONG min, LONG max, DWORD deadZone) {
  // Deflection -1..1 from the centre; the two halves of SDL's range differ by one.
  double t = value < 0 ? value / 32768.0 : value / 32767.0;
  // Capped at 1.0. At that cap each magnitude falls in the dead zone below, so the division by 1.0
  // - dz is never reached with a zero divisor.
  const double dz = (deadZone > 10000 ? 10000 : deadZone) / 10000.0;
  const double magnitude = std::fabs(t);
  if (magnitude <= dz) {
    t = 0.0;
  } else {
    // Rescales what lies outside the dead zone to start again from 0, so the output does not jump
    // at the zone's edge and full deflection still reaches the end of the range.
    t = (t < 0 ? -1.0 : 1.0) * (magnitude - dz) / (1.0 - dz);
  }
  // Subtracted as doubles, because max - min can exceed what a LONG holds.
  const double span = static_cast<double>(max) - static_cast<double>(min);
  // Adding 0.5 before floor rounds to the nearest integer, halves upwards, for negative results
  // too. A centred stick in 0..65535 gives 32767.5 and becomes 32768.
  const double v = std::floor(static_cast<double>(min) + (t + 1.0) * 0.5 * span + 0.5);
  // Clamped while still a double, so the cast below only sees values inside the range.
  if (v <= min) return min;
  if (v >= max) return max;
  return static_cast<LONG>(v);
}

// Builds an identity for one device by hashing its SDL GUID together with its path or, without a
// path, its ordinal among identical pathless devices. With a path, the result does not depend on
// the device index.
GUID JoystickInstanceGuid(int deviceIndex) {
  const SDL_JoystickGUID sdl = SDL_JoystickGetDeviceGUID(deviceIndex);
  const char* path = SDL_JoystickPathForIndex(deviceIndex);
  // Both halves hash the same bytes; only the different start values make them differ.
  std::uint64_t hi = Fnv1a(0xCBF29CE484222325ull, sdl.data, sizeof sdl.data);
  std::uint64_t lo = Fnv1a(0x84222325CBF29CE4ull, sdl.data, sizeof sdl.data);
  if (HasPath(path)) {
    // The "path" and "ord" tags keep the two kinds of input apart, so a path whose bytes equal an
    // ordinal's does not hash alike.
    hi = Fnv1a(hi, "path", 4);
    lo = Fnv1a(lo, "path", 4);
    hi = Fnv1a(hi, path, std::strlen(path));
    lo = Fnv1a(lo, path, std::strlen(path));
  } else {
    std::uint32_t ordinal = 0;
    // Counts only lower indices. With identical pathless devices at 0, 2 and 3, the ordinals are
    // 0, 1 and 2, so each gets its own GUID, but one that depends on the enumeration order.
    for (int i = 0; i < deviceIndex; ++i) {
      if (!HasPath(SDL_JoystickPathForIndex(i)) && SameSdlGuid(SDL_JoystickGetDeviceGUID(i), sdl)) ++ordinal;
    }
    // Split by shifts, low byte first, so the hash does not depend on the machine's byte order.
    const unsigned char bytes[4] = {static_cast<unsigned char>(ordinal), static_cast<unsigned char>(ordinal >> 8),
                                    static_cast<unsigned char>(ordinal >> 16),
                                    static_cast<unsigned char>(ordinal >> 24)};
    hi = Fnv1a(hi, "ord", 3);
    lo = Fnv1a(lo, "ord", 3);
    hi = Fnv1a(hi, bytes, 4);
    lo = Fnv1a(lo, bytes, 4);
  }
  GUID g{};
  // The casts keep the low bits of each shift: hi 0x1122334455667788 gives Data1 0x11223344, Data2
  // 0x5566 and Data3 0x7788. Data4 takes lo from its lowest byte upwards.
  g.Data1 = static_cast<DWORD>(hi >> 32);
  g.Data2 = static_cast<WORD>(hi >> 16);
  g.Data3 = static_cast<WORD>(hi);
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(lo >> (8 * i));
  return g;
}

// Copies the SDL GUID unchanged, with neither path nor index mixed in, so devices that SDL gives
// the same GUID share one product identity.
GUID JoystickProductGuid(int deviceIndex) {
  const SDL_JoystickGUID sdl = SDL_JoystickGetDeviceGUID(deviceIndex);
  GUID g{};
  // The copy below fills the GUID exactly only while both are the same size.
  static_assert(sizeof g == sizeof sdl.data);
  std::memcpy(&g, sdl.data, sizeof g);
  return g;
}

}  // namespace platform::dinput
