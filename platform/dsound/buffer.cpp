// Sound buffers: the IDirectSoundBuffer calls, and how the mixer plays one
// (resampled from its frequency, with its volume and pan).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dsound/internal/objects.h"
#include "platform/dsound/internal/spatial.h"

namespace platform::dsound {

namespace {

using Guard = std::lock_guard<std::mutex>;

constexpr std::uint64_t kOne = 1ull << 32;

// About 10 ms ahead of the play cursor, where DirectSound puts the write cursor.
constexpr DWORD kWriteLeadFrames = 441;

// Turns one stored sample into a float from -1 up to just under 1. Eight-bit samples are unsigned
// around 128, so 0 gives -1, 128 gives 0 and 255 gives about 0.992.
template <int Bits>
inline float SampleAt(const std::uint8_t* p) {
  // The width is settled at compile time, so the mixing loop carries no branch for it.
  if constexpr (Bits == 8) {
    return (static_cast<int>(*p) - 128) * (1.0f / 128.0f);
  } else {
    std::int16_t v;
    // Copying the two bytes avoids reading the byte array through an int16_t pointer, which the
    // aliasing rules forbid.
    std::memcpy(&v, p, 2);
    return v * (1.0f / 32768.0f);
  }
}

}  // namespace

// The buffer enters itself in the core as a raw pointer, which does not keep it alive, so the
// destructor has to take it out again. data_ is shared, and duplicates hold the same samples.
Buffer::Buffer(std::shared_ptr<DeviceCore> core, DWORD flags, const WAVEFORMATEX& format,
               std::shared_ptr<SampleData> data, bool primary)
    : core_(std::move(core)),
      flags_(flags),
      format_(format),
      data_(std::move(data)),
      primary_(primary),
      frequency_(format.nSamplesPerSec) {
  CountObject(1);
  if (primary_)
    core_->primary = this;
  else
    core_->buffers.push_back(this);
}

Buffer::~Buffer() {
  {
    // The pointer leaves the core under the mixer lock, so code walking the list under that lock
    // cannot meet a buffer that is half destroyed. The lock ends with this block, before the
    // members are released.
    Guard lock(MixerMutex());
    if (primary_) {
      // Another primary buffer may have taken the slot since; clearing it unconditionally would
      // drop that one.
      if (core_->primary == this) core_->primary = nullptr;
    } else {
      auto& v = core_->buffers;
      v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
  }
  CountObject(-1);
}

// The primary buffer is IDirectSoundBuffer alone, with the listener when it
// is 3D; a secondary buffer adds the version 8 buffer, the property set and,
// when 3D, the 3D buffer.
std::span<const Buffer::Row> Buffer::Interfaces() {
  constexpr auto secondary = [](const Buffer* b) { return !b->primary_; };
  constexpr auto secondary3D = [](const Buffer* b) { return !b->primary_ && b->is3D(); };
  constexpr auto primary3D = [](const Buffer* b) { return b->primary_ && b->is3D(); };
  // The first three rows go through the same base, so asking for IUnknown or either buffer
  // interface leads to one pointer, as COM identity needs. The table is static because the
  // returned span only refers to it.
  static constexpr Row kRows[] = {
      Offer<IDirectSoundBuffer8>(IID_IUnknown),
      Offer<IDirectSoundBuffer8>(IID_IDirectSoundBuffer),
      Offer<IDirectSoundBuffer8>(IID_IDirectSoundBuffer8, secondary),
      Offer<IDirectSound3DBuffer>(IID_IDirectSound3DBuffer, secondary3D),
      Offer<IDirectSound3DListener>(IID_IDirectSound3DListener, primary3D),
      Offer<IKsPropertySet>(IID_IKsPropertySet, secondary),
  };
  return kRows;
}

// The copy shares the sample memory, so bytes written through Lock on one buffer are heard in the
// other. Volume, pan, frequency and both 3D blocks are copied at their current values and then go
// their own way. Position and playing state are not carried over.
Buffer* Buffer::duplicate() {
  auto* d = new Buffer(core_, flags_, format_, data_, false);
  d->volume_ = volume_;
  d->pan_ = pan_;
  d->frequency_ = frequency_;
  d->applied3d_ = applied3d_;
  d->pending3d_ = pending3d_;
  return d;
}

HRESULT Buffer::GetCaps(LPDSBCAPS caps) {
  // The caller has to fill in dwSize before the call; any other size is refused and nothing is
  // written.
  if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  // Secondary buffers answer where they are mixed: in software.
  caps->dwFlags = primary_ ? flags_ : (flags_ & ~DSBCAPS_LOCDEFER) | DSBCAPS_LOCSOFTWARE;
  caps->dwBufferBytes = primary_ ? 4 * kMixBlock : static_cast<DWORD>(data_->bytes.size());
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT Buffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  Guard lock(MixerMutex());
  if (primary_) {
    if (play) *play = 0;
    if (write) *write = 0;
    return DS_OK;
  }
  // position_ counts source frames in 32.32 fixed point: whole frames in the upper half, the
  // fraction in the lower. At frame 2.5 with 4-byte frames the play cursor is byte 8, so the
  // answer always falls on a frame boundary.
  const DWORD frame = static_cast<DWORD>(position_ >> 32);
  const DWORD p = frame * format_.nBlockAlign;
  if (play) *play = p;
  if (write) {
    // A stopped buffer has both cursors at the same place. While playing, 16-bit stereo puts the
    // write cursor 441 * 4 = 1764 bytes ahead, wrapped at the last whole frame. The sum is done in
    // 64 bits so that it cannot overflow before the modulo.
    const std::uint64_t lead = playing_ ? std::uint64_t(kWriteLeadFrames) * format_.nBlockAlign : 0;
    *write = static_cast<DWORD>((p + lead) % (std::uint64_t(frameCount()) * format_.nBlockAlign));
  }
  return DS_OK;
}

HRESULT Buffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) {
  // A null format with sizeWritten set is the size query: it succeeds and reports how many bytes
  // the caller must provide.
  if (!format && !sizeWritten) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  // The primary answers with what SetFormat last stored in the core, not with the format it was
  // constructed with.
  const WAVEFORMATEX f = primary_ ? core_->primaryFormat : format_;
  if (format) {
    if (sizeAllocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    *format = f;
    if (sizeWritten) *sizeWritten = sizeof(WAVEFORMATEX);
  } else {
    *sizeWritten = sizeof(WAVEFORMATEX);
  }
  return DS_OK;
}

HRESULT Buffer::GetVolume(LPLONG volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  // Controls must have been asked for in the creation flags; the setter makes the same test.
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  Guard lock(MixerMutex());
  *volume = primary_ ? core_->primaryVolume : volume_;
  return DS_OK;
}

HRESULT Buffer::GetPan(LPLONG pan) {
  if (!pan) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  Guard lock(MixerMutex());
  *pan = primary_ ? core_->primaryPan : pan_;
  return DS_OK;
}

HRESULT Buffer::GetFrequency(LPDWORD frequency) {
  if (!frequency) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  Guard lock(MixerMutex());
  *frequency = frequency_;
  return DS_OK;
}

HRESULT Buffer::GetStatus(LPDWORD status) {
  if (!status) return DSERR_INVALIDPARAM;
  RefreshFocus(core_->window);
  Guard lock(MixerMutex());
  DWORD s = 0;
  // looping_ keeps its value after Stop, so it is reported only while the buffer plays.
  if (playing_) {
    s |= DSBSTATUS_PLAYING;
    if (looping_) s |= DSBSTATUS_LOOPING;
    if (!primary_) s |= DSBSTATUS_LOCSOFTWARE;
  }
  *status = s;
  return DS_OK;
}

HRESULT Buffer::Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
                     DWORD flags) {
  // The outputs are cleared before the remaining checks, so a refused call leaves null pointers
  // and zero sizes rather than old values.
  if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
  *audio1 = nullptr;
  *bytes1 = 0;
  if (audio2) *audio2 = nullptr;
  if (bytes2) *bytes2 = 0;
  // The mixer owns the primary buffer; it is never written directly.
  if (primary_) return DSERR_PRIOLEVELNEEDED;
  std::lock_guard<std::mutex> lock(MixerMutex());
  HRESULT injected;
  if (TakeFailure("Lock", injected)) return injected;
  const DWORD size = static_cast<DWORD>(data_->bytes.size());
  // The caller's offset is ignored here and replaced by the write cursor, worked out as in
  // GetCurrentPosition.
  if (flags & DSBLOCK_FROMWRITECURSOR) {
    const std::uint64_t lead = playing_ ? std::uint64_t(kWriteLeadFrames) * format_.nBlockAlign : 0;
    offset = static_cast<DWORD>(((position_ >> 32) * format_.nBlockAlign + lead) %
                                (std::uint64_t(frameCount()) * format_.nBlockAlign));
  }
  // Only the length is replaced; the offset still counts, so a whole-buffer lock from the middle
  // comes back in two parts.
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // A lock running past the end wraps to the start. In a 1000-byte buffer, 300 bytes from offset
  // 900 give 100 bytes there and 200 at offset 0.
  const DWORD first = std::min(bytes, size - offset);
  // A wrapped lock needs somewhere to put its second part. Without it the call fails before the
  // first pointer is handed out.
  if (first < bytes && (!audio2 || !bytes2)) return DSERR_INVALIDPARAM;
  *audio1 = data_->bytes.data() + offset;
  *bytes1 = first;
  if (first < bytes) {
    *audio2 = data_->bytes.data();
    *bytes2 = bytes - first;
  }
  return DS_OK;
}

// Lock hands out pointers straight into the sample memory, so there is nothing to copy back; this
// only checks that the regions lie within the buffer.
HRESULT Buffer::Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) {
  if (primary_) return DSERR_INVALIDCALL;
  Guard lock(MixerMutex());
  const auto* begin = data_->bytes.data();
  const std::size_t size = data_->bytes.size();
  auto inside = [&](LPVOID p, DWORD n) {
    const auto* q = static_cast<const std::uint8_t*>(p);
    // Comparing n with the space left, instead of adding it to the pointer, cannot overflow. A
    // pointer to the very end passes with a length of zero.
    return q >= begin && q <= begin + size && n <= size - static_cast<std::size_t>(q - begin);
  };
  if (!audio1 || !inside(audio1, bytes1) || (audio2 && !inside(audio2, bytes2)) || (!audio2 && bytes2 != 0))
    return DSERR_INVALIDPARAM;
  return DS_OK;
}

HRESULT Buffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  if (reserved != 0) return DSERR_INVALIDPARAM;
  const DWORD voiceFlags = DSBPLAY_LOCHARDWARE | DSBPLAY_LOCSOFTWARE | DSBPLAY_TERMINATEBY_TIME |
                           DSBPLAY_TERMINATEBY_DISTANCE | DSBPLAY_TERMINATEBY_PRIORITY;
  if (flags & ~(voiceFlags | DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
  // Priorities and voice management belong to deferred buffers only.
  if (!(flags_ & DSBCAPS_LOCDEFER) && (priority != 0 || (flags & voiceFlags))) return DSERR_INVALIDPARAM;
  if ((flags & DSBPLAY_LOCHARDWARE) && (flags & DSBPLAY_LOCSOFTWARE)) return DSERR_INVALIDPARAM;
  // No hardware voices; with no voice limit, nothing ever needs terminating.
  if (flags & DSBPLAY_LOCHARDWARE) return DSERR_INVALIDCALL;
  if (primary_ && !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
  RefreshFocus(core_->window);
  Guard lock(MixerMutex());
  // position_ is left alone, so playing resumes where Stop left it. On a buffer already playing,
  // only the looping choice can change.
  playing_ = true;
  looping_ = (flags & DSBPLAY_LOOPING) != 0;
  return DS_OK;
}

HRESULT Buffer::Stop() {
  Guard lock(MixerMutex());
  playing_ = false;
  return DS_OK;
}

HRESULT Buffer::SetCurrentPosition(DWORD position) {
  if (primary_) return DSERR_INVALIDCALL;
  Guard lock(MixerMutex());
  if (position >= data_->bytes.size()) return DSERR_INVALIDPARAM;
  // The byte offset is rounded down to a whole frame. The clamp covers a trailing partial frame:
  // with 10 bytes, 4-byte frames and a frame count of 2, offset 9 gives frame 2, pulled back to 1.
  const std::uint64_t frame = std::min<std::uint64_t>(position / format_.nBlockAlign, frameCount() - 1);
  position_ = frame << 32;
  return DS_OK;
}

HRESULT Buffer::SetFormat(LPCWAVEFORMATEX format) {
  if (!primary_) return DSERR_INVALIDCALL;
  if (!format) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  // The cooperative level is read under the lock, and is tested before the format is looked at.
  if (core_->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  HRESULT injected;
  if (TakeFailure("SetFormat", injected)) return injected;
  const WAVEFORMATEX& f = *format;
  if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels < 1 || f.nChannels > 2 ||
      (f.wBitsPerSample != 8 && f.wBitsPerSample != 16))
    return DSERR_BADFORMAT;
  // The derived fields must agree with the basic ones: 16-bit stereo at 44,100 Hz needs a block of
  // 2 * 16 / 8 = 4 bytes and 176,400 bytes a second.
  if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX ||
      f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8 || f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign)
    return DSERR_INVALIDPARAM;
  // Kept and answered; the mixer itself always runs at 44,100 Hz, stereo, 16 bits.
  core_->primaryFormat = f;
  // Only the fixed structure is kept, so it must not announce extra bytes after it.
  core_->primaryFormat.cbSize = 0;
  return DS_OK;
}

HRESULT Buffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  (primary_ ? core_->primaryVolume : volume_) = volume;
  return DS_OK;
}

HRESULT Buffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  (primary_ ? core_->primaryPan : pan_) = pan;
  return DS_OK;
}

HRESULT Buffer::SetFrequency(DWORD frequency) {
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  // DSBFREQUENCY_ORIGINAL is zero, below the minimum, so it has to be let through before the range
  // test.
  if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
    return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  // The special value is resolved here, so the mixer and GetFrequency see a real rate.
  frequency_ = frequency == DSBFREQUENCY_ORIGINAL ? format_.nSamplesPerSec : frequency;
  return DS_OK;
}

// ---- mixing

VoiceGains Buffer::gains() const {
  VoiceGains g;
  const DeviceCore& d = *core_;
  // The early returns hand back a default VoiceGains: here when the device is not attached or has
  // no cooperative level, below when its window lacks the focus this buffer depends on.
  if (!d.attached || d.level == 0) return g;
  if (!(flags_ & (DSBCAPS_GLOBALFOCUS | DSBCAPS_STICKYFOCUS)) && !FocusIs(d.windowId)) return g;
  float mono = MillibelGain(volume_) * MillibelGain(d.primaryVolume);
  float left = 1.0f, right = 1.0f;
  // A 3D voice takes left and right from its place relative to the listener, and pan_ is ignored.
  // The applied block is used, so deferred settings are not heard until they are committed. With
  // 3D disabled, the voice is panned like a plain one.
  if (is3D() && applied3d_.mode != DS3DMODE_DISABLE) {
    const Spatial s = Spatialise(d.listener, applied3d_, (flags_ & DSBCAPS_MUTE3DATMAXDISTANCE) != 0);
    mono *= s.gain;
    left = s.left;
    right = s.right;
    // The reverb send follows the volume and the distance gain but no pan. Voices outside this
    // branch leave it at its default.
    g.send = mono * d.reverb.sendLevel();
  } else {
    PanGains(pan_, left, right);
  }
  // The primary pan comes on top of either kind of placement, so it shifts the whole mix.
  float pl, pr;
  PanGains(d.primaryPan, pl, pr);
  g.left = mono * left * pl;
  g.right = mono * right * pr;
  return g;
}

// Picks the loop for the format once per call, so that sample layout is constant inside it.
// Neither this nor gains() takes MixerMutex, though both use state the setters change under it, so
// the caller must hold it.
void Buffer::mixInto(float* stereo, float* send, std::size_t frames, const VoiceGains& g) {
  const bool stereoSource = format_.nChannels == 2;
  if (format_.wBitsPerSample == 8)
    stereoSource ? mixFormat<2, 8>(stereo, send, frames, g) : mixFormat<1, 8>(stereo, send, frames, g);
  else
    stereoSource ? mixFormat<2, 16>(stereo, send, frames, g) : mixFormat<1, 16>(stereo, send, frames, g);
}

// Adds the voice into the output by stepping through the source at its own rate and blending
// linearly between neighbouring frames. stereo holds two floats per output frame and send one;
// both are added to, so voices pile up.
template <int Channels, int Bits>
void Buffer::mixFormat(float* stereo, float* send, std::size_t frames, const VoiceGains& g) {
  constexpr std::size_t kFrameBytes = Channels * Bits / 8;
  constexpr std::size_t kSampleBytes = Bits / 8;
  const std::uint8_t* bytes = data_->bytes.data();
  const std::uint64_t count = frameCount();
  const std::uint64_t end = count << 32;
  // Source frames per output frame, in 32.32 fixed point. At a mix rate of 44,100 Hz, a 22,050 Hz
  // buffer moves half a frame each time, 0x80000000.
  const std::uint64_t step = (std::uint64_t(frequency_) << 32) / kMixRate;
  // A silent voice skips the sample work but still advances, so it is at the right place when it
  // becomes audible and a one-shot still ends on time.
  const bool silent = g.left == 0.0f && g.right == 0.0f && g.send == 0.0f;
  std::uint64_t pos = position_;
  for (std::size_t i = 0; i < frames; ++i) {
    if (!silent) {
      const std::uint64_t idx = pos >> 32;
      std::uint64_t next = idx + 1;
      const bool atEnd = next >= count;
      // The last frame has no successor. A loop blends into frame 0, which avoids a click at the
      // seam; a one-shot blends with itself, so nothing is read past the data.
      if (atEnd) next = looping_ ? 0 : idx;
      const float frac = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
      const std::uint8_t* a = bytes + idx * kFrameBytes;
      const std::uint8_t* b = bytes + next * kFrameBytes;
      const float l0 = SampleAt<Bits>(a);
      const float l = l0 + (SampleAt<Bits>(b) - l0) * frac;
      if constexpr (Channels == 1) {
        stereo[2 * i] += l * g.left;
        stereo[2 * i + 1] += l * g.right;
        send[i] += l * g.send;
      } else {
        const float r0 = SampleAt<Bits>(a + kSampleBytes);
        const float r = r0 + (SampleAt<Bits>(b + kSampleBytes) - r0) * frac;
        stereo[2 * i] += l * g.left;
        stereo[2 * i + 1] += r * g.right;
        // The send is mono, so a stereo source gives the average of its two sides.
        send[i] += 0.5f * (l + r) * g.send;
      }
    }
    pos += step;
    if (pos >= end) {
      if (!looping_) {
        // A one-shot ends by itself and is rewound, as a stopped buffer at its end.
        playing_ = false;
        position_ = 0;
        // Leaving here skips the write-back below, which would undo the rewind. The rest of the
        // output block gets nothing from this voice.
        return;
      }
      // Keeping the remainder preserves the fraction: in 100 frames, 100.25 becomes 0.25. A modulo
      // rather than one subtraction also covers a step longer than the whole buffer.
      pos %= end;
    }
  }
  position_ = pos;
}

}  // namespace platform::dsound
