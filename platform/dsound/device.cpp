// DirectSoundCreate8, the device list and IDirectSound8: cooperative level,
// capabilities, buffer creation with its checks, and duplicates.
#include <SDL2/SDL.h>

#include <cstddef>
#include <deque>
#include <new>
#include <string>

#include "platform/dsound/internal/objects.h"
#include "platform/win32/winuser.h"

namespace platform::dsound {

namespace {

// One output device seen by an enumeration. The guid is the handle a caller passes back, and the
// name is what AcquireOutput is given to open it.
struct DeviceEntry {
  GUID guid;
  std::string name;
};

// Grows only, so the GUID pointers handed out stay valid.
std::deque<DeviceEntry>& Entries() {
  // A deque, because push_back leaves references to existing elements valid. A vector would move
  // its entries as it grew and leave callers with dangling GUID pointers.
  static std::deque<DeviceEntry> entries;
  return entries;
}

// A stable GUID from the device name and its ordinal among equal names.
GUID GuidForName(const std::string& name, int ordinal) {
  // Each step is an xor followed by a multiply that wraps at 64 bits, so the result depends on
  // nothing but the name and the ordinal. Other constants would give the same device a different
  // GUID.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  h = (h ^ static_cast<std::uint64_t>(ordinal)) * 1099511628211ull;
  GUID g{};
  g.Data1 = static_cast<DWORD>(h >> 32);
  g.Data2 = static_cast<WORD>(h >> 16);
  // Twelve hash bits sit under a fixed top nibble of 4, the version field of a GUID. Low hash bits
  // of 0xABCD give 0x4BCD.
  g.Data3 = static_cast<WORD>((h & 0x0FFF) | 0x4000);
  // The ordinal also goes in unhashed as its low byte, so among up to 256 devices of equal name
  // the GUIDs differ whatever the hash does.
  const char tag[8] = {'\x80', 'C', 'M', 'S', 'N', 'D', static_cast<char>(ordinal), 0};
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(tag[i]);
  return g;
}

// Finds or adds the entry. Enumerating again yields the same GUID, so the old entry is returned
// and the list grows only for a device not met before.
const DeviceEntry* EntryFor(const std::string& name, int ordinal) {
  const GUID g = GuidForName(name, ordinal);
  for (const DeviceEntry& e : Entries())
    if (e.guid == g) return &e;
  Entries().push_back({g, name});
  return &Entries().back();
}

// Tells a format the mixer does not take (DSERR_BADFORMAT) from one whose fields contradict each
// other (DSERR_INVALIDPARAM). The error is written only when the result is false.
bool ValidPcm(const WAVEFORMATEX& f, HRESULT& error) {
  if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels < 1 || f.nChannels > 2 ||
      (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)) {
    error = DSERR_BADFORMAT;
    return false;
  }
  // The derived fields must agree with the basic ones. 16-bit stereo at 44,100 Hz needs a block of
  // 2 * 16 / 8 = 4 bytes and 44,100 * 4 = 176,400 bytes per second.
  if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX ||
      f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8 || f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign) {
    error = DSERR_INVALIDPARAM;
    return false;
  }
  return true;
}

// CTRLFX and CTRLPOSITIONNOTIFY are listed although they are refused, so that asking for them
// answers DSERR_CONTROLUNAVAIL and not DSERR_INVALIDPARAM.
constexpr DWORD kKnownFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_STATIC | DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE |
                              DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                              DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLFX | DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS |
                              DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_MUTE3DATMAXDISTANCE | DSBCAPS_LOCDEFER;

HRESULT CreateDevice(LPCGUID guid, LPDIRECTSOUND8* device, LPUNKNOWN outer) {
  if (!device) return DSERR_INVALIDPARAM;
  *device = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  HRESULT injected;
  {
    // The lock ends with this block. Device's constructor takes the same non-recursive mutex, so
    // holding it any longer would deadlock.
    std::lock_guard<std::mutex> lock(MixerMutex());
    if (TakeFailure("DirectSoundCreate8", injected)) return injected;
  }
  std::string name;
  // A null guid or GUID_NULL skips the lookup and leaves the name empty, which selects the default
  // output.
  if (guid && !(*guid == GUID_NULL)) {
    const DeviceEntry* found = nullptr;
    for (const DeviceEntry& e : Entries())
      if (e.guid == *guid) found = &e;
    // Entries are added only by DirectSoundEnumerateA, so a GUID kept from an earlier run is
    // unknown until this process has enumerated.
    if (!found) return DSERR_NODRIVER;
    name = found->name;
  }
  // From here the output is held. A finished Device gives it back in its destructor.
  if (!AcquireOutput(name)) return DSERR_NODRIVER;
  try {
    *device = new Device(std::make_shared<DeviceCore>());
  } catch (const std::bad_alloc&) {
    // No Device was completed, so no destructor will run and the output must be given back here.
    ReleaseOutput();
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}

}  // namespace

// The values are matched to the structure's members by position, so their order must follow its
// declaration.
EAXLISTENERPROPERTIES DefaultEaxListener() {
  return {EAXLISTENER_DEFAULTROOM,
          EAXLISTENER_DEFAULTROOMHF,
          EAXLISTENER_DEFAULTROOMROLLOFFFACTOR,
          EAXLISTENER_DEFAULTDECAYTIME,
          EAXLISTENER_DEFAULTDECAYHFRATIO,
          EAXLISTENER_DEFAULTREFLECTIONS,
          EAXLISTENER_DEFAULTREFLECTIONSDELAY,
          EAXLISTENER_DEFAULTREVERB,
          EAXLISTENER_DEFAULTREVERBDELAY,
          EAXLISTENER_DEFAULTENVIRONMENT,
          EAXLISTENER_DEFAULTENVIRONMENTSIZE,
          EAXLISTENER_DEFAULTENVIRONMENTDIFFUSION,
          EAXLISTENER_DEFAULTAIRABSORPTIONHF,
          EAXLISTENER_DEFAULTFLAGS};
}

// Copies the pending listener over the active one, then has each buffer do the same for its own
// settings. The pending copy is kept, so committing twice changes nothing more in the listener.
// Takes no lock itself.
void DeviceCore::commitDeferred() {
  listener = listenerPending;
  for (Buffer* b : buffers) b->commitDeferred();
}

// Registers the core with the mixer under its lock, so this must not be called by a thread that
// already holds MixerMutex.
Device::Device(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {
  CountObject(1);
  std::lock_guard<std::mutex> lock(MixerMutex());
  AttachDevice(core_.get());
}

Device::~Device() {
  {
    // The mixer was given a raw pointer to the core, so it has to be detached before core_ lets go
    // of its reference.
    std::lock_guard<std::mutex> lock(MixerMutex());
    DetachDevice(core_.get());
  }
  ReleaseOutput();
  CountObject(-1);
}

// All three identities are answered with the IDirectSound8 interface. The table is static because
// the returned span only points at it.
std::span<const Device::Row> Device::Interfaces() {
  static constexpr Row kRows[] = {Offer<IDirectSound8>(IID_IUnknown), Offer<IDirectSound8>(IID_IDirectSound),
                                  Offer<IDirectSound8>(IID_IDirectSound8)};
  return kRows;
}

HRESULT Device::SetCooperativeLevel(HWND hwnd, DWORD level) {
  if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY || !hwnd || !IsWindow(hwnd)) return DSERR_INVALIDPARAM;
  // Writing the primary buffer directly is not offered: the mixer owns it.
  if (level == DSSCL_WRITEPRIMARY) return DSERR_UNSUPPORTED;
  // The window's focus is looked up before the mixer lock is taken. The level, window and id are
  // then stored together under it.
  const std::uint32_t id = WindowFocusId(hwnd);
  RefreshFocus(hwnd);
  std::lock_guard<std::mutex> lock(MixerMutex());
  core_->level = level;
  core_->window = hwnd;
  core_->windowId = id;
  return DS_OK;
}

HRESULT Device::GetCaps(LPDSCAPS caps) {
  // The size must match exactly, and on a mismatch the caller's structure is left untouched.
  if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
  // A software mixer: every format and rate, no hardware buffers or memory.
  *caps = DSCAPS{};
  caps->dwSize = sizeof(DSCAPS);
  caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                  DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
                  DSCAPS_SECONDARY16BIT;
  caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
  caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
  caps->dwPrimaryBuffers = 1;
  return DS_OK;
}

HRESULT Device::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) {
  if (!buffer) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  // Both description sizes are accepted because guid3DAlgorithm, the field that the shorter one
  // lacks, is not read here.
  if (!desc || (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != offsetof(DSBUFFERDESC, guid3DAlgorithm)))
    return DSERR_INVALIDPARAM;
  const DWORD flags = desc->dwFlags;
  std::unique_lock<std::mutex> lock(MixerMutex());
  // Level 0 means that SetCooperativeLevel has not yet succeeded on this device.
  if (core_->level == 0) return DSERR_PRIOLEVELNEEDED;
  if ((flags & ~kKnownFlags) != 0) return DSERR_INVALIDPARAM;
  const DWORD location = flags & (DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE | DSBCAPS_LOCDEFER);
  // Clearing the lowest set bit leaves something only if two or more were set: 0x4 & 0x3 is 0 and
  // passes, 0xC & 0xB is 0x8 and is refused.
  if (location != 0 && (location & (location - 1)) != 0) return DSERR_INVALIDPARAM;  // more than one location
  // Effects and position notifications are not offered.
  if (flags & (DSBCAPS_CTRLFX | DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_CONTROLUNAVAIL;

  HRESULT injected;
  if (flags & DSBCAPS_PRIMARYBUFFER) {
    // The primary buffer takes its format from the device and is given empty sample data, so a
    // size or format from the caller is an error.
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat ||
        (flags & (DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCDEFER | DSBCAPS_MUTE3DATMAXDISTANCE)))
      return DSERR_INVALIDPARAM;
    if ((flags & DSBCAPS_LOCHARDWARE) && TakeFailure("PrimaryHardware", injected)) return injected;
    if (TakeFailure("CreateSoundBuffer", injected)) return injected;
    // The flags of a later request are checked above but not applied to the existing buffer.
    if (core_->primary) {
      // One primary buffer per device: a second request shares it.
      core_->primary->AddRef();
      *buffer = core_->primary;
      return DS_OK;
    }
    try {
      *buffer = new Buffer(core_, flags, core_->primaryFormat, std::make_shared<SampleData>(), true);
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
  }

  if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
  const WAVEFORMATEX format = *desc->lpwfxFormat;
  HRESULT error = DS_OK;
  if (!ValidPcm(format, error)) return error;
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
      desc->dwBufferBytes < format.nBlockAlign)
    return DSERR_INVALIDPARAM;
  // A 3D buffer needs a mono source, and it cannot be combined with pan control.
  if ((flags & DSBCAPS_CTRL3D) && (format.nChannels != 1 || (flags & DSBCAPS_CTRLPAN))) return DSERR_INVALIDPARAM;
  // Every secondary buffer is mixed in software.
  if (flags & DSBCAPS_LOCHARDWARE) return DSERR_INVALIDCALL;
  if (TakeFailure("CreateSoundBuffer", injected)) return injected;
  // Samples can take up to DSBSIZE_MAX bytes, so running out of memory is a real case. The
  // caller's pointer is set only after everything was built and otherwise stays null.
  try {
    auto data = std::make_shared<SampleData>();
    // Silence, whatever the sample size: 8-bit samples are unsigned.
    data->bytes.assign(desc->dwBufferBytes, format.wBitsPerSample == 8 ? 0x80 : 0x00);
    *buffer = static_cast<IDirectSoundBuffer8*>(new Buffer(core_, flags, format, std::move(data), false));
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}

HRESULT Device::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) {
  if (!duplicate) return DSERR_INVALIDPARAM;
  *duplicate = nullptr;
  if (!original) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixerMutex());
  Buffer* b = Buffer::From(original);
  // The primary buffer is one per device, so it cannot be duplicated.
  if (b->primary()) return DSERR_INVALIDCALL;
  HRESULT injected;
  if (TakeFailure("DuplicateSoundBuffer", injected)) return injected;
  try {
    *duplicate = static_cast<IDirectSoundBuffer8*>(b->duplicate());
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}

}  // namespace platform::dsound

using namespace platform::dsound;

HRESULT WINAPI DirectSoundCreate8(LPCGUID guid, LPDIRECTSOUND8* device, LPUNKNOWN outer) {
  return CreateDevice(guid, device, outer);
}

// The mixer itself carries the EAX listener set, so the EAX library's device
// is the same device.
HRESULT WINAPI EAXDirectSoundCreate8(LPCGUID guid, LPDIRECTSOUND8* device, LPUNKNOWN outer) {
  return CreateDevice(guid, device, outer);
}

HRESULT WINAPI DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  // A false answer from the callback ends the enumeration, which still counts as a success.
  if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
  // Without SDL audio the default entry above is the whole list.
  if (!StartSdlAudio()) return DS_OK;
  const char* driver = SDL_GetCurrentAudioDriver();
  // Copied, since SDL's own string may not outlive the shutdown below.
  const std::string module = driver ? driver : "";
  std::vector<const DeviceEntry*> found;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* n = SDL_GetAudioDeviceName(i, 0);
    if (!n) continue;
    // Counts equal names met in this pass: two outputs called "Speakers" get ordinals 0 and 1, and
    // so different GUIDs. The order in which SDL lists them decides which is which.
    int ordinal = 0;
    for (const DeviceEntry* e : found)
      if (e->name == n) ++ordinal;
    found.push_back(EntryFor(n, ordinal));
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // The callback runs without SDL held, so it may create a device at once.
  for (const DeviceEntry* e : found)
    if (!callback(const_cast<GUID*>(&e->guid), e->name.c_str(), module.c_str(), context)) break;
  return DS_OK;
}
