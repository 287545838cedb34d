// DirectSound 8 on SDL2 audio: one software mixer that plays every secondary
// buffer, with 3D buffers, the 3D listener and the property-set interface.
#pragma once

#include "platform/win32/d3dvector.h"
#include "platform/win32/unknwn.h"
#include "platform/win32/wintypes.h"

// Declared ahead so that the pointer aliases can be used in the interfaces' own signatures.
struct IDirectSound8;
struct IDirectSoundBuffer;
struct IDirectSoundBuffer8;
struct IDirectSound3DBuffer;
struct IDirectSound3DListener;
struct IKsPropertySet;

using LPDIRECTSOUND8 = IDirectSound8*;
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
using LPDIRECTSOUNDBUFFER8 = IDirectSoundBuffer8*;
using LPDIRECTSOUND3DBUFFER = IDirectSound3DBuffer*;
using LPDIRECTSOUND3DLISTENER = IDirectSound3DListener*;
using LPKSPROPERTYSET = IKsPropertySet*;
using LPGUID = GUID*;
using LPCGUID = const GUID*;
using LPCWAVEFORMATEX = const struct WAVEFORMATEX*;
using D3DVALUE = float;
using LPD3DVECTOR = D3DVECTOR*;
using PULONG = ULONG*;

// ---- identities
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// This identity and those of the buffer, 3D listener and 3D buffer differ only in the last digit
// of the first field (83, 85, 84, 86). A slip there names another valid interface.
inline constexpr GUID IID_IDirectSound = {0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
// Device answers this and IID_IDirectSound with the same interface pointer.
inline constexpr GUID IID_IDirectSound8 = {
    0xC50A7E93, 0xF395, 0x4834, {0x9E, 0xF6, 0x7F, 0xA9, 0x9D, 0xE5, 0x09, 0x66}};
inline constexpr GUID IID_IDirectSoundBuffer = {
    0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
// Has its own identity although the interface adds no methods, so a caller can ask whether a
// buffer offers it.
inline constexpr GUID IID_IDirectSoundBuffer8 = {
    0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};
inline constexpr GUID IID_IDirectSound3DListener = {
    0x279AFA84, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectSound3DBuffer = {
    0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IKsPropertySet = {
    0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};

// ---- results
#define MAKE_DSHRESULT(code) ((HRESULT)(0x88780000u | (code)))
#define DS_OK S_OK
// The top bit is clear, so this is a success code and SUCCEEDED accepts it. Its low part is 10, as
// in DSERR_ALLOCATED, so compare the whole value.
#define DS_NO_VIRTUALIZATION ((HRESULT)0x0878000A)
#define DSERR_ALLOCATED MAKE_DSHRESULT(10)
// The code goes into the low bits of the DirectSound base: 30 is 0x1E, which gives 0x8878001E.
#define DSERR_CONTROLUNAVAIL MAKE_DSHRESULT(30)
// Several results are plain COM codes under a DirectSound name. They are equal to the originals,
// so a switch cannot list both names.
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_DSHRESULT(50)
#define DSERR_GENERIC E_FAIL
// CreateSoundBuffer answers this until a cooperative level has been set.
#define DSERR_PRIOLEVELNEEDED MAKE_DSHRESULT(70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_DSHRESULT(100)
// Also the answer to a request for DSSCL_WRITEPRIMARY.
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_DSHRESULT(120)
#define DSERR_ALREADYINITIALIZED MAKE_DSHRESULT(130)
// Same value as COM's CLASS_E_NOAGGREGATION, returned whenever an outer object is passed.
#define DSERR_NOAGGREGATION ((HRESULT)0x80040110)
#define DSERR_BUFFERLOST MAKE_DSHRESULT(150)
#define DSERR_OTHERAPPHASPRIO MAKE_DSHRESULT(160)
#define DSERR_UNINITIALIZED MAKE_DSHRESULT(170)
#define DSERR_NOINTERFACE E_NOINTERFACE
#define DSERR_ACCESSDENIED ((HRESULT)0x80070005)
#define DSERR_BUFFERTOOSMALL MAKE_DSHRESULT(180)
#define DSERR_DS8_REQUIRED MAKE_DSHRESULT(190)
// Property sets (the same codes as their Win32 errors).
#define E_PROP_ID_UNSUPPORTED ((HRESULT)0x80070490)
// 0x8007 marks a wrapped Win32 error, and 0x492 is 1170, ERROR_SET_NOT_FOUND. It means the whole
// set is unknown, where the code above means one property of a set.
#define E_PROP_SET_UNSUPPORTED ((HRESULT)0x80070492)

// ---- cooperative levels
#define DSSCL_NORMAL 0x00000001
// The levels are consecutive numbers and not bits: 3 is a level of its own, not 1 and 2 together.
// SetCooperativeLevel checks them as a range from 1 to 4.
#define DSSCL_PRIORITY 0x00000002
#define DSSCL_EXCLUSIVE 0x00000003
// A valid level that Device refuses with DSERR_UNSUPPORTED.
#define DSSCL_WRITEPRIMARY 0x00000004

// ---- buffer description flags
#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
// At most one of LOCHARDWARE, LOCSOFTWARE and LOCDEFER may be set. A secondary buffer that asks
// for hardware is refused with DSERR_INVALIDCALL.
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
// For a secondary buffer this requires a mono format and rules out DSBCAPS_CTRLPAN.
#define DSBCAPS_CTRL3D 0x00000010
// Not accepted for the primary buffer.
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
// This and DSBCAPS_CTRLFX are recognised, but creation answers DSERR_CONTROLUNAVAIL.
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100
#define DSBCAPS_CTRLFX 0x00000200
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000
// For secondary buffers only. A primary buffer with this flag is refused.
#define DSBCAPS_MUTE3DATMAXDISTANCE 0x00020000
#define DSBCAPS_LOCDEFER 0x00040000

// ---- play, status and lock flags
#define DSBPLAY_LOOPING 0x00000001
// The location bits differ between the flag families: hardware is 0x4 in DSBCAPS, 0x2 here and 0x8
// in DSBSTATUS. They must be translated and never passed across.
#define DSBPLAY_LOCHARDWARE 0x00000002
#define DSBPLAY_LOCSOFTWARE 0x00000004
#define DSBPLAY_TERMINATEBY_TIME 0x00000008
#define DSBPLAY_TERMINATEBY_DISTANCE 0x00000010
#define DSBPLAY_TERMINATEBY_PRIORITY 0x00000020

#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
// Not the same bit as DSBPLAY_LOOPING, which is 0x1.
#define DSBSTATUS_LOOPING 0x00000004
#define DSBSTATUS_LOCHARDWARE 0x00000008
#define DSBSTATUS_LOCSOFTWARE 0x00000010
#define DSBSTATUS_TERMINATED 0x00000020

#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

// ---- ranges
#define DSBFREQUENCY_ORIGINAL 0
// Both limits are inclusive. DSBFREQUENCY_ORIGINAL is 0 and lies below this one, so it cannot be
// taken for a real rate.
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 200000
// Pan is in hundredths of a decibel and turns down the opposite channel: -10000 lowers the right
// one by 100 dB.
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
// Also hundredths of a decibel, and attenuation only. 0 is full volume, and -600 is 6 dB down,
// about half the amplitude.
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBSIZE_MIN 4
// 268,435,455 bytes, one short of 256 MiB. The limit applies to secondary buffers, as a primary
// one must ask for 0 bytes.
#define DSBSIZE_MAX 0x0FFFFFFF

// ---- device capabilities
#define DSCAPS_PRIMARYMONO 0x00000001
#define DSCAPS_PRIMARYSTEREO 0x00000002
#define DSCAPS_PRIMARY8BIT 0x00000004
#define DSCAPS_PRIMARY16BIT 0x00000008
#define DSCAPS_CONTINUOUSRATE 0x00000010
// Device::GetCaps reports neither this nor DSCAPS_CERTIFIED.
#define DSCAPS_EMULDRIVER 0x00000020
#define DSCAPS_CERTIFIED 0x00000040
#define DSCAPS_SECONDARYMONO 0x00000100
#define DSCAPS_SECONDARYSTEREO 0x00000200
#define DSCAPS_SECONDARY8BIT 0x00000400
#define DSCAPS_SECONDARY16BIT 0x00000800

// ---- 3D
#define DS3D_IMMEDIATE 0x00000000
// Passed as the apply argument of the 3D setters. The change then waits until
// CommitDeferredSettings, so several moves can take effect together.
#define DS3D_DEFERRED 0x00000001
#define DS3DMODE_NORMAL 0x00000000
#define DS3DMODE_HEADRELATIVE 0x00000001
#define DS3DMODE_DISABLE 0x00000002
// The smallest normal positive float, which keeps zero out of the range. The upper limit is the
// largest finite float.
#define DS3D_MINDISTANCEFACTOR 1.175494351e-38f
#define DS3D_MAXDISTANCEFACTOR 3.402823466e+38f
#define DS3D_DEFAULTDISTANCEFACTOR 1.0f
#define DS3D_MINROLLOFFFACTOR 0.0f
#define DS3D_MAXROLLOFFFACTOR 10.0f
#define DS3D_DEFAULTROLLOFFFACTOR 1.0f
#define DS3D_MINDOPPLERFACTOR 0.0f
#define DS3D_MAXDOPPLERFACTOR 10.0f
#define DS3D_DEFAULTDOPPLERFACTOR 1.0f
#define DS3D_DEFAULTMINDISTANCE 1.0f
// So large that by default a sound practically never reaches its maximum distance.
#define DS3D_DEFAULTMAXDISTANCE 1000000000.0f
#define DS3D_MINCONEANGLE 0
#define DS3D_MAXCONEANGLE 360
// A full circle puts every direction inside the cone, so the outside volume has no effect until
// the angles are narrowed.
#define DS3D_DEFAULTCONEANGLE 360
#define DS3D_DEFAULTCONEOUTSIDEVOLUME DSBVOLUME_MAX

// ---- property sets
#define KSPROPERTY_SUPPORT_GET 0x00000001
// The two bits combine: a property that can be both read and written reports 3.
#define KSPROPERTY_SUPPORT_SET 0x00000002

// ---- structures
#define WAVE_FORMAT_PCM 1
#pragma pack(push, 1)
// Packed to single bytes. With natural alignment the compiler would pad the structure to 20 bytes
// and the size check below would fail.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  // Must equal nSamplesPerSec * nBlockAlign, or creating a buffer fails.
  DWORD nAvgBytesPerSec;
  // Bytes in one sample for all channels: 1 for 8-bit mono, 4 for 16-bit stereo.
  WORD nBlockAlign;
  WORD wBitsPerSample;
  // Size of extra format data after the structure. Plain PCM has none, and buffer creation does
  // not check this field.
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;

// The caller sets dwSize before GetCaps, which rejects any other value. The 24 DWORD fields make
// up the 96 bytes checked below.
struct DSCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwMinSecondarySampleRate;
  DWORD dwMaxSecondarySampleRate;
  DWORD dwPrimaryBuffers;
  // The hardware counts and memory sizes from here on stay zero, since Device::GetCaps clears the
  // structure and fills in only the fields above.
  DWORD dwMaxHwMixingAllBuffers;
  DWORD dwMaxHwMixingStaticBuffers;
  DWORD dwMaxHwMixingStreamingBuffers;
  DWORD dwFreeHwMixingAllBuffers;
  DWORD dwFreeHwMixingStaticBuffers;
  DWORD dwFreeHwMixingStreamingBuffers;
  DWORD dwMaxHw3DAllBuffers;
  DWORD dwMaxHw3DStaticBuffers;
  DWORD dwMaxHw3DStreamingBuffers;
  DWORD dwFreeHw3DAllBuffers;
  DWORD dwFreeHw3DStaticBuffers;
  DWORD dwFreeHw3DStreamingBuffers;
  DWORD dwTotalHwMemBytes;
  DWORD dwFreeHwMemBytes;
  DWORD dwMaxContigFreeHwMemBytes;
  DWORD dwUnlockTransferRateHwBuffers;
  DWORD dwPlayCpuOverheadSwBuffers;
  DWORD dwReserved1;
  DWORD dwReserved2;
};
static_assert(sizeof(DSCAPS) == 96);
using LPDSCAPS = DSCAPS*;

// Describes one buffer, unlike DSCAPS, which describes the device.
struct DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
};
static_assert(sizeof(DSBCAPS) == 20);
using LPDSBCAPS = DSBCAPS*;

// dwSize is sizeof(DSBUFFERDESC), or offsetof(DSBUFFERDESC, guid3DAlgorithm)
// for the older description without the 3D algorithm.
struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  // 0 for the primary buffer. For a secondary one, DSBSIZE_MIN to DSBSIZE_MAX and at least one
  // block.
  DWORD dwBufferBytes;
  DWORD dwReserved;
  // Null for the primary buffer and required for a secondary one. As a pointer it makes the
  // structure's size depend on the platform: typically 36 bytes with 32-bit pointers and 40 with
  // 64-bit ones.
  LPWAVEFORMATEX lpwfxFormat;
  // Accepted but not read when a buffer is created.
  GUID guid3DAlgorithm;
};
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

// Carries every 3D setting of one buffer, so GetAllParameters and SetAllParameters can move them
// in one call.
struct DS3DBUFFER {
  DWORD dwSize;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  DWORD dwInsideConeAngle;
  DWORD dwOutsideConeAngle;
  D3DVECTOR vConeOrientation;
  // In hundredths of a decibel, like DSBVOLUME_MIN and DSBVOLUME_MAX.
  LONG lConeOutsideVolume;
  D3DVALUE flMinDistance;
  D3DVALUE flMaxDistance;
  DWORD dwMode;
};
static_assert(sizeof(DS3DBUFFER) == 64);
using LPDS3DBUFFER = DS3DBUFFER*;
using LPCDS3DBUFFER = const DS3DBUFFER*;

// As large as DS3DBUFFER, 64 bytes, so checking dwSize cannot reveal that the wrong one of the two
// was passed.
struct DS3DLISTENER {
  DWORD dwSize;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  D3DVECTOR vOrientFront;
  D3DVECTOR vOrientTop;
  D3DVALUE flDistanceFactor;
  D3DVALUE flRolloffFactor;
  D3DVALUE flDopplerFactor;
};
static_assert(sizeof(DS3DLISTENER) == 64);
using LPDS3DLISTENER = DS3DLISTENER*;
using LPCDS3DLISTENER = const DS3DLISTENER*;

// ---- interfaces
struct IDirectSound8 : IUnknown {
  // Returns the base buffer interface. The caller reaches the IDirectSoundBuffer8, 3D and
  // property-set interfaces from it through QueryInterface.
  virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) = 0;
  virtual HRESULT GetCaps(LPDSCAPS caps) = 0;
  // Device refuses the primary buffer here with DSERR_INVALIDCALL.
  virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) = 0;
  // Has to succeed before the first CreateSoundBuffer, and needs a valid window.
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) = 0;
};

struct IDirectSoundBuffer : IUnknown {
  virtual HRESULT GetCaps(LPDSBCAPS caps) = 0;
  virtual HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) = 0;
  virtual HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) = 0;
  virtual HRESULT GetVolume(LPLONG volume) = 0;
  virtual HRESULT GetPan(LPLONG pan) = 0;
  virtual HRESULT GetFrequency(LPDWORD frequency) = 0;
  virtual HRESULT GetStatus(LPDWORD status) = 0;
  // The buffer is circular, so a range that runs past the end comes back in two parts: 300 bytes
  // from offset 900 of a 1,000-byte buffer are 100 at the end and 200 at the start.
  virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
                       DWORD flags) = 0;
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD position) = 0;
  virtual HRESULT SetFormat(LPCWAVEFORMATEX format) = 0;
  virtual HRESULT SetVolume(LONG volume) = 0;
  virtual HRESULT SetPan(LONG pan) = 0;
  virtual HRESULT SetFrequency(DWORD frequency) = 0;
  virtual HRESULT Stop() = 0;
  // Takes back the two pointers that Lock returned, with the number of bytes written to each part.
  virtual HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) = 0;
};

// Secondary buffers only; the primary buffer has no IDirectSoundBuffer8.
struct IDirectSoundBuffer8 : IDirectSoundBuffer {};

struct IDirectSound3DBuffer : IUnknown {
  virtual HRESULT GetAllParameters(LPDS3DBUFFER params) = 0;
  virtual HRESULT GetConeAngles(LPDWORD inside, LPDWORD outside) = 0;
  virtual HRESULT GetConeOrientation(LPD3DVECTOR orientation) = 0;
  virtual HRESULT GetConeOutsideVolume(LPLONG volume) = 0;
  virtual HRESULT GetMaxDistance(D3DVALUE* distance) = 0;
  virtual HRESULT GetMinDistance(D3DVALUE* distance) = 0;
  virtual HRESULT GetMode(LPDWORD mode) = 0;
  virtual HRESULT GetPosition(LPD3DVECTOR position) = 0;
  virtual HRESULT GetVelocity(LPD3DVECTOR velocity) = 0;
  // The apply argument of each setter is DS3D_IMMEDIATE or DS3D_DEFERRED.
  virtual HRESULT SetAllParameters(LPCDS3DBUFFER params, DWORD apply) = 0;
  virtual HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) = 0;
  virtual HRESULT SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
  virtual HRESULT SetConeOutsideVolume(LONG volume, DWORD apply) = 0;
  virtual HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) = 0;
  virtual HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) = 0;
  virtual HRESULT SetMode(DWORD mode, DWORD apply) = 0;
  virtual HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
  virtual HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
};

struct IDirectSound3DListener : IUnknown {
  virtual HRESULT GetAllParameters(LPDS3DLISTENER params) = 0;
  virtual HRESULT GetDistanceFactor(D3DVALUE* factor) = 0;
  virtual HRESULT GetDopplerFactor(D3DVALUE* factor) = 0;
  virtual HRESULT GetOrientation(LPD3DVECTOR front, LPD3DVECTOR top) = 0;
  virtual HRESULT GetPosition(LPD3DVECTOR position) = 0;
  virtual HRESULT GetRolloffFactor(D3DVALUE* factor) = 0;
  virtual HRESULT GetVelocity(LPD3DVECTOR velocity) = 0;
  virtual HRESULT SetAllParameters(LPCDS3DLISTENER params, DWORD apply) = 0;
  virtual HRESULT SetDistanceFactor(D3DVALUE factor, DWORD apply) = 0;
  virtual HRESULT SetDopplerFactor(D3DVALUE factor, DWORD apply) = 0;
  // Front and top are set in one call because together they define a single orientation.
  virtual HRESULT SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop, D3DVALUE yTop,
                                 D3DVALUE zTop, DWORD apply) = 0;
  virtual HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
  virtual HRESULT SetRolloffFactor(D3DVALUE factor, DWORD apply) = 0;
  virtual HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
  // Puts the deferred settings into effect together, so nothing is heard half updated.
  virtual HRESULT CommitDeferredSettings() = 0;
};

// Reached from any secondary buffer or its 3D interface; the EAX 2.0 sets are in eax.h.
struct IKsPropertySet : IUnknown {
  // A property is named by its set's GUID and an id within that set, and the data is untyped, so
  // the lengths have to match what the property expects.
  virtual HRESULT Get(REFGUID set, ULONG id, LPVOID instanceData, ULONG instanceLength, LPVOID propertyData,
                      ULONG dataLength, PULONG bytesReturned) = 0;
  virtual HRESULT Set(REFGUID set, ULONG id, LPVOID instanceData, ULONG instanceLength, LPVOID propertyData,
                      ULONG dataLength) = 0;
  // Answers through typeSupport with the KSPROPERTY_SUPPORT bits.
  virtual HRESULT QuerySupport(REFGUID set, ULONG id, PULONG typeSupport) = 0;
};

// ---- entry points
using LPDSENUMCALLBACKA = BOOL(CALLBACK*)(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);

// guid null (or GUID_NULL) opens the default output; else a GUID handed out by DirectSoundEnumerateA.
HRESULT WINAPI DirectSoundCreate8(LPCGUID guid, LPDIRECTSOUND8* device, LPUNKNOWN outer);
// First the default output (null GUID, "Primary Sound Driver"), then SDL's output devices.
// The GUID pointers stay valid for the life of the process.
HRESULT WINAPI DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);
