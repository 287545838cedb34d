// DirectInput 7 on SDL2: the keyboard, the mouse and joysticks, polled.
#pragma once

#include <cstddef>

#include "platform/win32/unknwn.h"
#include "platform/win32/wintypes.h"

// The highest version DirectInputCreateEx accepts; a larger one is refused.
#define DIRECTINPUT_VERSION 0x0700

// Interface and device identities.
inline constexpr GUID IID_IDirectInput7A = {
    0x9A4CB684, 0x236D, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
inline constexpr GUID IID_IDirectInputDevice7A = {
    0x57D7C6BC, 0x2356, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
// Differs from the keyboard GUID only in the last digit of Data1. CreateDeviceEx tests for these
// two first and looks for any other GUID among the joysticks.
inline constexpr GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Property identities. The originals are the small numbers 4 and 5 standing
// in for a GUID reference; here they are real GUID objects carrying the
// number in Data1, so a reference to one is always valid.
inline constexpr GUID DIPROP_RANGE = {4, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr GUID DIPROP_DEADZONE = {5, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Results.
#define DI_OK S_OK
// A success code, so SUCCEEDED() is true for it; compare with DI_OK to tell the two apart.
#define DI_NOEFFECT S_FALSE
#define DIERR_GENERIC E_FAIL
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOINTERFACE E_NOINTERFACE
#define DIERR_OUTOFMEMORY E_OUTOFMEMORY
#define DIERR_UNSUPPORTED E_NOTIMPL
// Codes of the form 0x8007xxxx carry a Win32 error number in the low word, here 5, access denied.
// The cast makes the value negative, which is what FAILED() tests.
#define DIERR_OTHERAPPHASPRIO ((HRESULT)0x80070005)
#define DIERR_OBJECTNOTFOUND ((HRESULT)0x80070002)
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000C)
#define DIERR_NOTINITIALIZED ((HRESULT)0x80070015)
// Reported once after a device loses its acquisition.
#define DIERR_INPUTLOST ((HRESULT)0x8007001E)
#define DIERR_ACQUIRED ((HRESULT)0x800700AA)
#define DIERR_OLDDIRECTINPUTVERSION ((HRESULT)0x8007047E)
#define DIERR_BETADIRECTINPUTVERSION ((HRESULT)0x80070481)
// CreateDeviceEx returns this when no joystick has the requested GUID, and also when SDL's
// joystick part is not running.
#define DIERR_DEVICENOTREG ((HRESULT)0x80040154)

// Device types: the low byte is the type, the next byte the subtype.
#define DIDEVTYPE_DEVICE 1
#define DIDEVTYPE_MOUSE 2
#define DIDEVTYPE_KEYBOARD 3
#define DIDEVTYPE_JOYSTICK 4
#define DIDEVTYPEJOYSTICK_TRADITIONAL 2
#define DIDEVTYPEJOYSTICK_GAMEPAD 5
// For 0x504 this gives 4, a joystick, and the subtype macro gives 5, a gamepad. Compare through
// these macros, since the raw value holds both.
#define GET_DIDEVICE_TYPE(dwDevType) ((DWORD)(dwDevType)&0xFF)
#define GET_DIDEVICE_SUBTYPE(dwDevType) (((DWORD)(dwDevType) >> 8) & 0xFF)

#define DIEDFL_ALLDEVICES 0x00000000
// EnumDevices accepts this flag but lists the same devices with or without it.
#define DIEDFL_ATTACHEDONLY 0x00000001
#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

// One of the first two flags is combined with one of the next two. A new device starts as
// nonexclusive and background, 2 | 8 = 0x0A.
#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008
#define DISCL_NOWINKEY 0x00000010

#define DIDC_ATTACHED 0x00000001
#define DIDC_POLLEDDEVICE 0x00000002

// These values go in DIPROPHEADER::dwHow and say how dwObj is read: the whole device, a byte
// offset into the state such as DIJOFS_X, or an object id.
#define DIPH_DEVICE 0
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2

// Keyboard scan codes (the 256-byte keyboard state is indexed by them).
#define DIK_ESCAPE 0x01
#define DIK_1 0x02
#define DIK_2 0x03
#define DIK_3 0x04
#define DIK_4 0x05
#define DIK_5 0x06
#define DIK_6 0x07
#define DIK_7 0x08
#define DIK_8 0x09
#define DIK_9 0x0A
// Zero follows nine, as on the keyboard, so DIK_1 + n - 1 works for 1 to 9 but not for 0.
#define DIK_0 0x0B
#define DIK_MINUS 0x0C
#define DIK_EQUALS 0x0D
#define DIK_BACK 0x0E
#define DIK_TAB 0x0F
// Letters follow the keyboard rows, not the alphabet, so a code cannot be computed from a
// character.
#define DIK_Q 0x10
#define DIK_W 0x11
#define DIK_E 0x12
#define DIK_R 0x13
#define DIK_T 0x14
#define DIK_Y 0x15
#define DIK_U 0x16
#define DIK_I 0x17
#define DIK_O 0x18
#define DIK_P 0x19
#define DIK_LBRACKET 0x1A
#define DIK_RBRACKET 0x1B
#define DIK_RETURN 0x1C
#define DIK_LCONTROL 0x1D
#define DIK_A 0x1E
#define DIK_S 0x1F
#define DIK_D 0x20
#define DIK_F 0x21
#define DIK_G 0x22
#define DIK_H 0x23
#define DIK_J 0x24
#define DIK_K 0x25
#define DIK_L 0x26
#define DIK_SEMICOLON 0x27
#define DIK_APOSTROPHE 0x28
#define DIK_GRAVE 0x29
#define DIK_LSHIFT 0x2A
#define DIK_BACKSLASH 0x2B
#define DIK_Z 0x2C
#define DIK_X 0x2D
#define DIK_C 0x2E
#define DIK_V 0x2F
#define DIK_B 0x30
#define DIK_N 0x31
#define DIK_M 0x32
#define DIK_COMMA 0x33
#define DIK_PERIOD 0x34
#define DIK_SLASH 0x35
#define DIK_RSHIFT 0x36
#define DIK_MULTIPLY 0x37
#define DIK_LMENU 0x38
#define DIK_SPACE 0x39
#define DIK_CAPITAL 0x3A
#define DIK_F1 0x3B
#define DIK_F2 0x3C
#define DIK_F3 0x3D
#define DIK_F4 0x3E
#define DIK_F5 0x3F
#define DIK_F6 0x40
#define DIK_F7 0x41
#define DIK_F8 0x42
#define DIK_F9 0x43
#define DIK_F10 0x44
#define DIK_NUMLOCK 0x45
#define DIK_SCROLL 0x46
// The keypad runs 7 8 9, 4 5 6, 1 2 3, 0 with minus and plus in between, so these codes cannot be
// computed from the digit either.
#define DIK_NUMPAD7 0x47
#define DIK_NUMPAD8 0x48
#define DIK_NUMPAD9 0x49
#define DIK_SUBTRACT 0x4A
#define DIK_NUMPAD4 0x4B
#define DIK_NUMPAD5 0x4C
#define DIK_NUMPAD6 0x4D
#define DIK_ADD 0x4E
#define DIK_NUMPAD1 0x4F
#define DIK_NUMPAD2 0x50
#define DIK_NUMPAD3 0x51
#define DIK_NUMPAD0 0x52
#define DIK_DECIMAL 0x53
#define DIK_OEM_102 0x56
#define DIK_F11 0x57
#define DIK_F12 0x58
#define DIK_F13 0x64
#define DIK_F14 0x65
#define DIK_F15 0x66
#define DIK_NUMPADEQUALS 0x8D
// Many codes from here on are a base key's code plus 0x80: keypad Enter is 0x1C + 0x80 = 0x9C.
// This keeps it apart from DIK_RETURN.
#define DIK_NUMPADENTER 0x9C
#define DIK_RCONTROL 0x9D
#define DIK_NUMPADCOMMA 0xB3
#define DIK_DIVIDE 0xB5
#define DIK_SYSRQ 0xB7
#define DIK_RMENU 0xB8
#define DIK_PAUSE 0xC5
// The navigation keys pair with the keypad in the same way: Home is keypad 7, 0x47 + 0x80 = 0xC7.
#define DIK_HOME 0xC7
#define DIK_UP 0xC8
#define DIK_PRIOR 0xC9
#define DIK_LEFT 0xCB
#define DIK_RIGHT 0xCD
#define DIK_END 0xCF
#define DIK_DOWN 0xD0
#define DIK_NEXT 0xD1
#define DIK_INSERT 0xD2
#define DIK_DELETE 0xD3
#define DIK_LWIN 0xDB
#define DIK_RWIN 0xDC
#define DIK_APPS 0xDD

// Device states.
struct DIMOUSESTATE {
  // Movement since the last read, not a position; lZ is the wheel.
  LONG lX;
  LONG lY;
  LONG lZ;
  // Left, right, middle, first side button. The high bit, 0x80, marks a button that is down.
  BYTE rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

struct DIJOYSTATE {
  LONG lX;
  LONG lY;
  LONG lZ;
  LONG lRx;
  LONG lRy;
  LONG lRz;
  // Fed by SDL axes 3 and 4, while SDL axis 2 goes to lRz; kProgramAxisOffset holds the whole
  // mapping.
  LONG rglSlider[2];
  // Hundredths of a degree clockwise from up, so right is 9000. Centred is 0xFFFFFFFF, so test for
  // that before using it as an angle.
  DWORD rgdwPOV[4];
  BYTE rgbButtons[32];
};
// Six axes and two sliders take 32 bytes, four POVs 16 and the buttons 32. The DIJOFS offsets and
// the data format's size rest on this layout.
static_assert(sizeof(DIJOYSTATE) == 80);

#define DIJOFS_X offsetof(DIJOYSTATE, lX)
#define DIJOFS_Y offsetof(DIJOYSTATE, lY)
#define DIJOFS_Z offsetof(DIJOYSTATE, lZ)
#define DIJOFS_RX offsetof(DIJOYSTATE, lRx)
#define DIJOFS_RY offsetof(DIJOYSTATE, lRy)
#define DIJOFS_RZ offsetof(DIJOYSTATE, lRz)
// Slider 1 is at 24 + 4 = 28. None of the three indexed macros checks n against the array's size.
#define DIJOFS_SLIDER(n) (offsetof(DIJOYSTATE, rglSlider) + (n) * sizeof(LONG))
#define DIJOFS_POV(n) (offsetof(DIJOYSTATE, rgdwPOV) + (n) * sizeof(DWORD))
// Buttons are single bytes, so n is added unscaled: button 3 is at 48 + 3 = 51.
#define DIJOFS_BUTTON(n) (offsetof(DIJOYSTATE, rgbButtons) + (n))

// Data formats. Only the three standard formats below are accepted; they
// are told apart by identity, so their object lists are not spelled out.
struct DIOBJECTDATAFORMAT {
  const GUID* pguid;
  DWORD dwOfs;
  DWORD dwType;
  DWORD dwFlags;
};
struct DIDATAFORMAT {
  DWORD dwSize;
  DWORD dwObjSize;
  DWORD dwFlags;
  // Size in bytes of the state buffer the format describes.
  DWORD dwDataSize;
  DWORD dwNumObjs;
  DIOBJECTDATAFORMAT* rgodf;
};
using LPCDIDATAFORMAT = const DIDATAFORMAT*;
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 bytes, one per scan code
extern const DIDATAFORMAT c_dfDIMouse;     // DIMOUSESTATE
extern const DIDATAFORMAT c_dfDIJoystick;  // DIJOYSTATE

struct DIDEVCAPS {
  // The caller sets this before the call, to say which size of the structure it passes.
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwDevType;
  DWORD dwAxes;
  DWORD dwButtons;
  DWORD dwPOVs;
  DWORD dwFFSamplePeriod;
  DWORD dwFFMinTimeResolution;
  DWORD dwFirmwareRevision;
  DWORD dwHardwareRevision;
  DWORD dwFFDriverVersion;
};
static_assert(sizeof(DIDEVCAPS) == 44);
// Six DWORDs, 6 * 4 = 24: the structure up to and including dwPOVs, without the force feedback and
// revision fields.
#define DIDEVCAPS_DX3_SIZE 24

struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  CHAR tszInstanceName[MAX_PATH];
  CHAR tszProductName[MAX_PATH];
  GUID guidFFDriver;
  WORD wUsagePage;
  WORD wUsage;
};
static_assert(sizeof(DIDEVICEINSTANCEA) == 580);
// Stops before guidFFDriver: 580 less a 16-byte GUID and two 2-byte words is 560.
#define DIDEVICEINSTANCE_DX3A_SIZE 560
using LPDIDEVICEINSTANCEA = DIDEVICEINSTANCEA*;
using LPCDIDEVICEINSTANCEA = const DIDEVICEINSTANCEA*;

// Must stay the first member of each property structure, because SetProperty receives only a
// header pointer and the rest is reached by casting it. dwSize covers the whole structure,
// dwHeaderSize this part alone.
struct DIPROPHEADER {
  DWORD dwSize;
  DWORD dwHeaderSize;
  DWORD dwObj;
  DWORD dwHow;
};
struct DIPROPDWORD {
  DIPROPHEADER diph;
  DWORD dwData;
};
struct DIPROPRANGE {
  DIPROPHEADER diph;
  LONG lMin;
  LONG lMax;
};
using LPCDIPROPHEADER = const DIPROPHEADER*;
// The two extremes of a LONG, standing for a range without a lower or upper limit.
#define DIPROPRANGE_NOMIN ((LONG)0x80000000)
#define DIPROPRANGE_NOMAX ((LONG)0x7FFFFFFF)

using LPDIENUMDEVICESCALLBACKA = BOOL(CALLBACK*)(LPCDIDEVICEINSTANCEA, LPVOID);

// The usual order is SetDataFormat, SetCooperativeLevel, Acquire, then Poll and GetDeviceState for
// each read. When input is lost, the caller acquires again before reading on.
struct IDirectInputDevice7A : IUnknown {
  virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
  virtual HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
  virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA info) = 0;
  virtual HRESULT Poll() = 0;
};
using LPDIRECTINPUTDEVICE7A = IDirectInputDevice7A*;

struct IDirectInput7A : IUnknown {
  // Devices of one type (0 for all) in the order SDL lists them.
  virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD flags) = 0;
  // Takes GUID_SysKeyboard, GUID_SysMouse or the guidInstance of an enumerated joystick. On
  // success the caller owns a reference and must release it; outer must be null.
  virtual HRESULT CreateDeviceEx(REFGUID instance, REFIID iid, LPVOID* device, LPUNKNOWN outer) = 0;
};
using LPDIRECTINPUT7A = IDirectInput7A*;

// The factory that "dinput" exports. Version 0x0700 and IID_IDirectInput7A only.
HRESULT WINAPI DirectInputCreateEx(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN outer);
using DirectInputCreateExFn = HRESULT(WINAPI*)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);
