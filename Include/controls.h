// Constants shared by the configuration, the set-up dialogs, the input devices, the controller
// ports and the input mapper: key indexes, axis numbering, the layout of a stored controller
// mapping, port values, binding flags, the default layouts and the two binding records.
#pragma once

#include <array>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Key indexes 0..105: what the configuration stores and shows and what the mapper asks the
// keyboard about. Index 0 is no key (scan code 0 is never down).

struct KeyInfo {
  const char* name;  // as the configuration shows it
  uint8_t scanCode;  // DirectInput keyboard scan code
  char character;    // what the key types, '#' for none
};

inline constexpr int kKeyIndexCount = 106;

// Rows grouped as on the keyboard.
// clang-format off
inline constexpr std::array<KeyInfo, kKeyIndexCount> kKeyTable = {{
    {"-", 0x00, '#'},
    {"A", 0x1E, 'A'}, {"B", 0x30, 'B'}, {"C", 0x2E, 'C'}, {"D", 0x20, 'D'}, {"E", 0x12, 'E'},
    {"F", 0x21, 'F'}, {"G", 0x22, 'G'}, {"H", 0x23, 'H'}, {"I", 0x17, 'I'}, {"J", 0x24, 'J'},
    {"K", 0x25, 'K'}, {"L", 0x26, 'L'}, {"M", 0x32, 'M'}, {"N", 0x31, 'N'}, {"O", 0x18, 'O'},
    {"P", 0x19, 'P'}, {"Q", 0x10, 'Q'}, {"R", 0x13, 'R'}, {"S", 0x1F, 'S'}, {"T", 0x14, 'T'},
    {"U", 0x16, 'U'}, {"V", 0x2F, 'V'}, {"W", 0x11, 'W'}, {"X", 0x2D, 'X'}, {"Y", 0x15, 'Y'},
    {"Z", 0x2C, 'Z'},
    {"1", 0x02, '1'}, {"2", 0x03, '2'}, {"3", 0x04, '3'}, {"4", 0x05, '4'}, {"5", 0x06, '5'},
    {"6", 0x07, '6'}, {"7", 0x08, '7'}, {"8", 0x09, '8'}, {"9", 0x0A, '9'}, {"0", 0x0B, '0'},
    {"F1", 0x3B, '#'}, {"F2", 0x3C, '#'}, {"F3", 0x3D, '#'}, {"F4", 0x3E, '#'},
    {"F5", 0x3F, '#'}, {"F6", 0x40, '#'}, {"F7", 0x41, '#'}, {"F8", 0x42, '#'},
    {"F9", 0x43, '#'}, {"F10", 0x44, '#'}, {"F11", 0x57, '#'}, {"F12", 0x58, '#'},
    {"NUM 1", 0x4F, '1'}, {"NUM 2", 0x50, '2'}, {"NUM 3", 0x51, '3'}, {"NUM 4", 0x4B, '4'},
    {"NUM 5", 0x4C, '5'}, {"NUM 6", 0x4D, '6'}, {"NUM 7", 0x47, '7'}, {"NUM 8", 0x48, '8'},
    {"NUM 9", 0x49, '9'}, {"NUM 0", 0x52, '0'}, {"NUM /", 0xB5, '/'}, {"NUM *", 0x37, '*'},
    {"NUM -", 0x4A, '-'}, {"NUM +", 0x4E, '+'}, {"NUM .", 0x53, ','}, {"NUM Enter", 0x9C, '#'},
    {"ESC", 0x01, '#'}, {"RETURN", 0x1C, '#'}, {"SPACE", 0x39, ' '}, {"BACKSPACE", 0x0E, '#'},
    {"TAB", 0x0F, '#'}, {"LSHIFT", 0x2A, '#'}, {"RSHIFT", 0x36, '#'}, {"LCONTROL", 0x1D, '#'},
    {"RCONTROL", 0x9D, '#'}, {"LALT", 0x38, '#'}, {"RALT", 0xB8, '#'},
    {"UP", 0xC8, '#'}, {"DOWN", 0xD0, '#'}, {"LEFT", 0xCB, '#'}, {"RIGHT", 0xCD, '#'},
    {"INSERT", 0xD2, '#'}, {"DELETE", 0xD3, '#'}, {"HOME", 0xC7, '#'}, {"END", 0xCF, '#'},
    {"PGUP", 0xC9, '#'}, {"PGDN", 0xD1, '#'}, {"NUMLOCK", 0x45, '#'}, {"CAPSLOCK", 0x3A, '#'},
    {"SCROLL", 0x46, '#'}, {"SYSRQ", 0xB7, '#'},
    {"/", 0x35, '/'}, {"*", 0x37, '*'}, {"-", 0x0C, '-'}, {"+", 0x4E, '+'}, {"=", 0x0D, '='},
    {"\\", 0x2B, '\\'}, {"{", 0x1A, '['}, {"}", 0x1B, ']'}, {";", 0x27, ';'}, {":", 0x28, ':'},
    {"GRAVE", 0x29, '\xB4'}, {",", 0x33, ','}, {".", 0x34, '.'},
    {"LWIN", 0xDB, '#'}, {"RWIN", 0xDC, '#'}, {"APPS", 0xDD, '#'},
}};
// clang-format on

// The key indexes named by the defaults and by the mapper's fixed menu keys.
enum KeyIndex : int {
  kKeyNone = 0,
  kKeyA = 1,
  kKeyD = 4,
  kKeyE = 5,
  kKeyF = 6,
  kKeyG = 7,
  kKeyK = 11,
  kKeyL = 12,
  kKeyO = 15,
  kKeyP = 16,
  kKeyQ = 17,
  kKeyR = 18,
  kKeyS = 19,
  kKeyT = 20,
  kKeyX = 24,
  kKeyZ = 26,
  kKeyEsc = 65,
  kKeyReturn = 66,
  kKeySpace = 67,
  kKeyBackspace = 68,
  kKeyLShift = 70,
  kKeyRShift = 71,
  kKeyLControl = 72,
  kKeyRControl = 73,
  kKeyUp = 76,
  kKeyDown = 77,
  kKeyLeft = 78,
  kKeyRight = 79,
};

// ---------------------------------------------------------------------------------------------
// Joystick axes: the program's axis numbers 0..7 and their byte offsets in the 80-byte
// joystick state (x, y, z rotation, slider 0, slider 1, z, x rotation, y rotation).

inline constexpr int kJoystickAxisCount = 8;
inline constexpr std::array<int, kJoystickAxisCount> kAxisStateOffset = {0, 4, 20, 24, 28, 8, 12, 16};
inline constexpr int kJoystickPovCount = 4;
inline constexpr int kJoystickButtonCount = 32;

// ---------------------------------------------------------------------------------------------
// A stored controller mapping: 17 signed ints (68 bytes). A keyboard mapping holds key indexes,
// a joystick mapping button, axis and POV numbers; -1 is undefined.

inline constexpr int kMappingWords = 17;
inline constexpr int kMappingBytes = kMappingWords * 4;
inline constexpr int kMappingSlots = 6;  // two keyboard mappings, four joysticks
inline constexpr int kKeyboardSlots = 2;
inline constexpr int kJoystickSlots = 4;
inline constexpr int kUnbound = -1;

enum MappingWord : int {
  kWordReserved = 0,
  kWordGuid = 1,  // words 1-4: the joystick's instance GUID
  kWordNormal = 5,
  kWordLob = 6,
  kWordTopSpin = 7,
  kWordBackSpin = 8,
  kWordCurveLeft = 9,
  kWordCurveRight = 10,
  kWordUp = 11,     // keyboard: up key; joystick: horizontal movement axis
  kWordDown = 12,   // keyboard: down key; joystick: vertical movement axis
  kWordRight = 13,  // keyboard only
  kWordLeft = 14,   // keyboard: left key; joystick: POV index
  kWordMoveKind = 15,
  kWordSpecial = 16,
};
inline constexpr int kWordAxisX = kWordUp;
inline constexpr int kWordAxisY = kWordDown;
inline constexpr int kWordPov = kWordLeft;

// Movement kinds of word 15.
enum MovementKind : int {
  kMoveNone = 0,
  kMoveKeys = 1,  // keyboard default; never read
  kMovePov = 2,
  kMoveAxes = 4,
};

// The six action bindings (shots, curve, spin) and Special, in mapping-word form.
inline constexpr std::array<int, 7> kActionWords = {kWordNormal,    kWordLob,        kWordTopSpin, kWordBackSpin,
                                                    kWordCurveLeft, kWordCurveRight, kWordSpecial};
inline constexpr std::array<int, 4> kDirectionWords = {kWordUp, kWordDown, kWordRight, kWordLeft};

// The kind of binding the set-up dialog has just changed (conflict removal).
enum BindingType : int {
  kBindMovement = 0,
  kBindNormal = 1,
  kBindLob = 2,
  kBindTopSpin = 3,
  kBindBackSpin = 4,
  kBindCurveLeft = 5,
  kBindCurveRight = 6,
  kBindSpecial = 7,
};

// Undefined-control mask bits and their names, in bit order.
inline constexpr std::array<const char*, 8> kControlNames = {
    "Movement", "Normal shot", "Lob shot", "Top spin shot", "Back spin shot", "Curve left", "Curve right", "Special"};

using MappingWords = std::array<int32_t, kMappingWords>;

// Words 5-14 and 16 undefined, the rest zero.
inline constexpr MappingWords kUndefinedMapping = {0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1};

// Keyboard mapping 1 when no file says otherwise.
inline constexpr MappingWords kDefaultKeyboardMapping = {
    0,          0,         0,      0,        0,         kKeyZ,    kKeyX,     kKeyA,        kKeyS,
    kKeyLShift, kKeySpace, kKeyUp, kKeyDown, kKeyRight, kKeyLeft, kMoveKeys, kKeyBackspace};

// ---------------------------------------------------------------------------------------------
// Port assignment values of the configuration: 0 unused, 1..2 keyboard mappings, 3..6 joysticks.

inline constexpr int kPortCount = 4;
enum PortValue : int {
  kPortUnused = 0,
  kPortKeyboard1 = 1,
  kPortKeyboard2 = 2,
  kPortJoystick1 = 3,
  kPortValueMax = 6,
};

// Device kinds of the controller ports' port table.
enum PortDeviceKind : int { kDeviceNone = 0, kDeviceKeyboard = 1, kDeviceJoystick = 2 };

// ---------------------------------------------------------------------------------------------
// Binding records handed from the configuration to the ports and read by the mapper.

struct BinaryStream;

// The pair of stream operations a binding record points at. 0 when every byte moved, else -1.
struct BindingStreamOps {
  int (*read)(void* record, BinaryStream* stream);
  int (*write)(const void* record, BinaryStream* stream);
};

// Streamed as 16 bytes: a zero word, then the twelve key bytes in field order.
struct KeyboardBinding {
  const BindingStreamOps* ops = nullptr;
  uint8_t left = 0;
  uint8_t right = 0;
  uint8_t up = 0;
  uint8_t down = 0;
  uint8_t normal = 0;
  uint8_t lob = 0;
  uint8_t curveLeft = 0;
  uint8_t curveRight = 0;
  uint8_t topSpin = 0;
  uint8_t backSpin = 0;
  uint8_t back = 0;  // not read by the mapper
  uint8_t special = 0;
};
inline constexpr int kKeyboardBindingBytes = 16;
inline constexpr int kKeyboardBindingKeys = 12;

// Input flags of a joystick binding.
enum JoystickBindingFlag : int32_t {
  kFlagPovMove = 0x1,
  kFlagNormalButton = 0x2,
  kFlagLobButton = 0x4,
  kFlagCurveButtons = 0x8,
  kFlagSpinButtons = 0x10,
  kFlagAxisMove = 0x100,
  kFlagNormalAxis = 0x200,
  kFlagLobAxis = 0x400,
  kFlagCurveAxes = 0x800,
  kFlagSpinAxes = 0x1000,
};
inline constexpr int32_t kFlagAllButtons = kFlagNormalButton | kFlagLobButton | kFlagCurveButtons | kFlagSpinButtons;

// Streamed as 64 bytes: a zero word, then the fifteen words in field order.
struct JoystickBinding {
  const BindingStreamOps* ops = nullptr;
  int32_t flags = 0;
  int32_t buttonCount = 0;
  int32_t povCount = 0;
  int32_t axisCount = 0;
  int32_t pov = 0;
  int32_t axisX = 0;
  int32_t axisY = 0;
  int32_t normal = 0;
  int32_t lob = 0;
  int32_t curveLeft = 0;
  int32_t curveRight = 0;
  int32_t topSpin = 0;
  int32_t backSpin = 0;
  int32_t extra = 0;  // a further button, not read by the mapper
  int32_t special = 0;
};
inline constexpr int kJoystickBindingBytes = 64;
inline constexpr int kJoystickBindingWords = 15;

// The data of a keyboard binding, in stream order, without the operations word.
struct KeyboardLayout {
  uint8_t left, right, up, down, normal, lob, curveLeft, curveRight, topSpin, backSpin, back, special;
};

// The two layouts the ports start with.
inline constexpr std::array<KeyboardLayout, 2> kKeyboardLayouts = {{
    {kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyRControl, kKeyRShift, kKeyK, kKeyL, kKeyO, kKeyP, kKeyBackspace,
     kKeyReturn},
    {kKeyD, kKeyG, kKeyR, kKeyF, kKeyLControl, kKeyLShift, kKeyE, kKeyT, kKeyQ, kKeyA, kKeyBackspace, kKeyReturn},
}};

// ---------------------------------------------------------------------------------------------
// What the mapper reads of a device. The ports wrap the input devices in these, so that the
// simulation never sees the platform.

class KeyStateSource {
 public:
  virtual ~KeyStateSource() = default;
  virtual bool keyDown(int index) const = 0;  // false outside 0..105
};

class JoystickStateSource {
 public:
  virtual ~JoystickStateSource() = default;
  virtual bool button(int n) const = 0;  // false outside the device's buttons
  virtual int pov(int n) const = 0;      // -1 centred or outside the device's POVs
  virtual int axis(int n) const = 0;     // -1 outside the device's axes
};
