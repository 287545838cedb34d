// Inside the DirectSound layer: the device, buffer and listener objects and
// the per-device state the mixer reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/eax.h"
#include "platform/dsound/internal/mixer.h"
#include "platform/dsound/internal/reverb.h"
#include "platform/win32/com_object.h"

namespace platform::dsound {

class Buffer;

struct Params3D {
  D3DVECTOR position{0, 0, 0};
  D3DVECTOR velocity{0, 0, 0};
  DWORD insideAngle = DS3D_DEFAULTCONEANGLE;
  DWORD outsideAngle = DS3D_DEFAULTCONEANGLE;
  D3DVECTOR coneOrientation{0, 0, 1};
  LONG coneOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
  float minDistance = DS3D_DEFAULTMINDISTANCE;
  float maxDistance = DS3D_DEFAULTMAXDISTANCE;
  DWORD mode = DS3DMODE_NORMAL;
};

struct ListenerParams {
  D3DVECTOR position{0, 0, 0};
  D3DVECTOR velocity{0, 0, 0};
  D3DVECTOR front{0, 0, 1};
  D3DVECTOR top{0, 1, 0};
  float distanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
  float rolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
  float dopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
};

EAXLISTENERPROPERTIES DefaultEaxListener();

// What outlives the IDirectSound8 object for as long as a buffer of it lives:
// buffers keep it, the mixer reads it while the device is attached.
class DeviceCore {
 public:
  DWORD level = 0;  // cooperative level, 0 before SetCooperativeLevel
  HWND window = nullptr;
  std::uint32_t windowId = 0;  // SDL id of the cooperative window's top-level
  bool attached = false;
  std::vector<Buffer*> buffers;  // secondary buffers alive, in creation order
  Buffer* primary = nullptr;     // while the primary buffer lives
  WAVEFORMATEX primaryFormat{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  LONG primaryVolume = 0;
  LONG primaryPan = 0;
  ListenerParams listener;  // what is heard
  ListenerParams listenerPending;
  EAXLISTENERPROPERTIES eax = DefaultEaxListener();
  // Dry until the program first sets a listener property: a program that
  // never uses EAX hears no reverb it did not ask for.
  Reverb reverb;

  void commitDeferred();
};

// Linear gains of a buffer as mixed now; mixer lock held.
struct VoiceGains {
  float left = 0, right = 0, send = 0;
};

class Device final : public ComObject<Device, IDirectSound8> {
 public:
  explicit Device(std::shared_ptr<DeviceCore> core);
  ~Device() override;
  static std::span<const Row> Interfaces();
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;
  HRESULT GetCaps(LPDSCAPS caps) override;
  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override;
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override;

 private:
  std::shared_ptr<DeviceCore> core_;
};

// The sample bytes, shared by a buffer and its duplicates.
struct SampleData {
  std::vector<std::uint8_t> bytes;
};

// One object behind every interface of a buffer (COM identity and one count):
// IDirectSoundBuffer8, and for 3D buffers IDirectSound3DBuffer; the primary
// buffer with CTRL3D answers IDirectSound3DListener; secondary buffers answer
// IKsPropertySet (the EAX listener set of their device).
class Buffer final
    : public ComObject<Buffer, IDirectSoundBuffer8, IDirectSound3DBuffer, IDirectSound3DListener, IKsPropertySet> {
 public:
  Buffer(std::shared_ptr<DeviceCore> core, DWORD flags, const WAVEFORMATEX& format, std::shared_ptr<SampleData> data,
         bool primary);
  ~Buffer() override;

  static Buffer* From(IDirectSoundBuffer* b) { return static_cast<Buffer*>(static_cast<IDirectSoundBuffer8*>(b)); }
  static std::span<const Row> Interfaces();

  // IDirectSoundBuffer
  HRESULT GetCaps(LPDSBCAPS caps) override;
  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override;
  HRESULT GetVolume(LPLONG volume) override;
  HRESULT GetPan(LPLONG pan) override;
  HRESULT GetFrequency(LPDWORD frequency) override;
  HRESULT GetStatus(LPDWORD status) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetFormat(LPCWAVEFORMATEX format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override;

  // IDirectSound3DBuffer and IDirectSound3DListener share some names with
  // different arguments; the 3D buffer's are written out here, the listener's
  // through the Listener* names below (see buffer3d.cpp).
  HRESULT GetAllParameters(LPDS3DBUFFER params) override;
  HRESULT GetConeAngles(LPDWORD inside, LPDWORD outside) override;
  HRESULT GetConeOrientation(LPD3DVECTOR orientation) override;
  HRESULT GetConeOutsideVolume(LPLONG volume) override;
  HRESULT GetMaxDistance(D3DVALUE* distance) override;
  HRESULT GetMinDistance(D3DVALUE* distance) override;
  HRESULT GetMode(LPDWORD mode) override;
  HRESULT SetAllParameters(LPCDS3DBUFFER params, DWORD apply) override;
  HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) override;
  HRESULT SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
  HRESULT SetConeOutsideVolume(LONG volume, DWORD apply) override;
  HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) override;
  HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) override;
  HRESULT SetMode(DWORD mode, DWORD apply) override;
  // Position and velocity exist on both: the primary buffer answers as the
  // listener, a secondary buffer as a 3D buffer.
  HRESULT GetPosition(LPD3DVECTOR position) override;
  HRESULT GetVelocity(LPD3DVECTOR velocity) override;
  HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
  HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;

  // IDirectSound3DListener
  HRESULT GetAllParameters(LPDS3DLISTENER params) override;
  HRESULT GetDistanceFactor(D3DVALUE* factor) override;
  HRESULT GetDopplerFactor(D3DVALUE* factor) override;
  HRESULT GetOrientation(LPD3DVECTOR front, LPD3DVECTOR top) override;
  HRESULT GetRolloffFactor(D3DVALUE* factor) override;
  HRESULT SetAllParameters(LPCDS3DLISTENER params, DWORD apply) override;
  HRESULT SetDistanceFactor(D3DVALUE factor, DWORD apply) override;
  HRESULT SetDopplerFactor(D3DVALUE factor, DWORD apply) override;
  HRESULT SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop, D3DVALUE yTop, D3DVALUE zTop,
                         DWORD apply) override;
  HRESULT SetRolloffFactor(D3DVALUE factor, DWORD apply) override;
  HRESULT CommitDeferredSettings() override;

  // IKsPropertySet
  HRESULT Get(REFGUID set, ULONG id, LPVOID instanceData, ULONG instanceLength, LPVOID propertyData, ULONG dataLength,
              PULONG bytesReturned) override;
  HRESULT Set(REFGUID set, ULONG id, LPVOID instanceData, ULONG instanceLength, LPVOID propertyData,
              ULONG dataLength) override;
  HRESULT QuerySupport(REFGUID set, ULONG id, PULONG typeSupport) override;

  // For the device and the mixer (mixer lock held).
  Buffer* duplicate();
  VoiceGains gains() const;
  // Mixes `frames` frames into the stereo accumulator (and the reverb send).
  void mixInto(float* stereo, float* send, std::size_t frames, const VoiceGains& g);
  bool playing() const { return playing_; }
  bool primary() const { return primary_; }
  bool is3D() const { return (flags_ & DSBCAPS_CTRL3D) != 0; }
  DWORD flags() const { return flags_; }
  void commitDeferred() { applied3d_ = pending3d_; }

 private:
  friend struct PropertyAccess;  // the 3D property table (buffer3d.cpp)
  template <int Channels, int Bits>
  void mixFormat(float* stereo, float* send, std::size_t frames, const VoiceGains& g);
  std::uint32_t frameCount() const { return static_cast<std::uint32_t>(data_->bytes.size() / format_.nBlockAlign); }

  std::shared_ptr<DeviceCore> core_;
  DWORD flags_;
  WAVEFORMATEX format_;
  std::shared_ptr<SampleData> data_;
  bool primary_;
  bool playing_ = false;
  bool looping_ = false;
  std::uint64_t position_ = 0;  // frames, 32.32 fixed point
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_;
  Params3D applied3d_;
  Params3D pending3d_;
};

}  // namespace platform::dsound
