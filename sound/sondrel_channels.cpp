// Playing: one-shots on the next duplicate, the 16 loop channels, and the 4
// event channels whose step lists the update runs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sound/sondrel.h"

namespace {

// One step of a fade toward its target, never past it.
void approach(std::int32_t& current, std::int32_t target, std::int32_t change) {
  // Worked out in 64 bits, since the gap between two 32-bit values may not fit in 32.
  const std::int64_t distance = std::llabs(static_cast<std::int64_t>(target) - current);
  // The sign of change is dropped; target alone gives the direction. From 0 to -1000 with a change
  // of 300 the value goes to -300, -600, -900 and lands on -1000. A change of 0 never arrives.
  const std::int64_t size = std::llabs(static_cast<std::int64_t>(change));
  if (distance <= size)
    current = target;
  else
    current += static_cast<std::int32_t>(target > current ? size : -size);
}

// Maps a linear product of 0 to 1 onto DirectSound's range from -10000 (silence) to 0 (full), in
// hundredths of a decibel. Volume 0.5 with factor 0.5 gives 2500 - 10000 = -7500.
// applyVolumeChange repeats this formula, so the two must change together.
LONG loopVolume(float volume, float factor) {
  return static_cast<LONG>(std::trunc(10000.0f * volume * factor)) - 10000;
}

}  // namespace

// Hands back a loaded slot, or null with the reason in why. It stores nothing itself; the caller
// decides whether the reason goes through store.
SampleSlot* Sondrel::slotFor(std::uint32_t id, SondrelResult& why) {
  if (!scenesLoaded_) {
    why = SN_FAILED_SCENENOTLOADED;
    return nullptr;
  }
  const SampleSlot* slot = slotOf(id);
  if (!slot || !slot->loaded) {
    why = SN_FAILED_SFXDOESNOTEXISTINSCENE;
    return nullptr;
  }
  why = SN_OK;
  return const_cast<SampleSlot*>(slot);
}

// The buffer at the cursor, skipping duplicates that could not be made.
IDirectSoundBuffer* Sondrel::nextBuffer(SampleSlot& slot, int* index) {
  // A slot without duplicates still has its first buffer, so the round is at least one try long.
  const int count = slot.duplicates > 0 ? std::min(slot.duplicates, kMaxDuplicates) : 1;
  for (int tries = 0; tries < count; ++tries) {
    // A cursor at or beyond the count starts again at 0. With three duplicates, the second missing
    // and the cursor at 1, the first try moves the cursor to 2, and the next moves it to 0 and
    // returns buffer 2.
    const int j = slot.nextDuplicate < count ? slot.nextDuplicate : 0;
    slot.nextDuplicate = j + 1 >= count ? 0 : j + 1;
    if (slot.buffers[j]) {
      *index = j;
      return slot.buffers[j];
    }
  }
  *index = 0;
  return slot.buffers[0];
}

// ---- one-shots

SondrelResult Sondrel::playSound(std::uint32_t id) {
  // With sound off the call counts as done and leaves the stored result alone. The other play,
  // loop and event calls begin the same way.
  if (!soundOn()) return SN_OK;
  SondrelResult why;
  SampleSlot* slot = slotFor(id, why);
  if (!slot) return store(why);
  if (slot->event) return store(SN_FAILED_WRONGCALLFORPLAYLIST);
  int j = 0;
  IDirectSoundBuffer* buffer = nextBuffer(*slot, &j);
  if (!buffer) return store(SN_FAILED_SFXDOESNOTEXISTINSCENE);
  // A 3D sample played without a place is put at the listener's last known position, so distance
  // does not weaken it.
  if (slot->is3D && use3D() && slot->buffers3D[j] &&
      failed(slot->buffers3D[j]->SetPosition(listener_[0], listener_[1], listener_[2], DS3D_IMMEDIATE)))
    return store(SN_FAILED_SETPOSITION);
  if (failed(buffer->SetVolume(sfxVolumeDb_))) return store(SN_FAILED_SETVOLUME);
  if (failed(buffer->Play(0, 0, playFlags(false)))) return store(SN_FAILED_PLAYSECONDARY);
  return store(SN_OK);
}

// Imitates 3D placement on a plain buffer: distance becomes attenuation and the z offset becomes
// pan. The listener's orientation plays no part.
SondrelResult Sondrel::play2DAt(SampleSlot&, IDirectSoundBuffer* buffer, float x, float y, float z) {
  const float dx = x - listener_[0], dy = y - listener_[1], dz = z - listener_[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // From one unit outward dz / d is a direction between -1 and 1: offsets of 3 in x and 4 in z
  // give d = 5 and a pan of 1333. Closer in, plain dz is used, which avoids a division by zero and
  // lets the pan fade to the middle.
  std::int32_t pan = static_cast<std::int32_t>(std::trunc(d >= 1.0f ? 1666.667f * dz / d : 1666.667f * dz));
  pan = std::clamp(pan, -10000, 10000);
  // Rolloff 1 at distance 6 gives -1000, which is 10 dB down. The negated absolute value makes a
  // negative rolloff weaken the sound too.
  const std::int32_t attenuation = -std::abs(static_cast<std::int32_t>(std::trunc(rolloff_ * d * 166.667f)));
  const std::int32_t volume = scaleVolume(attenuation, sfxVolume_);
  if (failed(buffer->SetPan(pan))) return SN_FAILED_SETPAN;
  if (failed(buffer->SetVolume(volume))) return SN_FAILED_SETVOLUME;
  if (failed(buffer->Play(0, 0, playFlags(false)))) return store(SN_FAILED_PLAYSECONDARY);
  return store(SN_OK);
}

SondrelResult Sondrel::playSoundAtScaled(std::uint32_t id, float x, float y, float z, float scale) {
  if (!soundOn()) return SN_OK;
  SondrelResult why;
  SampleSlot* slot = slotFor(id, why);
  if (!slot) return why == SN_FAILED_SCENENOTLOADED ? why : store(why);
  if (slot->event) return store(SN_FAILED_WRONGCALLFORPLAYLIST);
  int j = 0;
  IDirectSoundBuffer* buffer = nextBuffer(*slot, &j);
  if (!buffer) return store(SN_FAILED_SFXDOESNOTEXISTINSCENE);
  if (!(slot->is3D && use3D() && slot->buffers3D[j])) return play2DAt(*slot, buffer, x, y, z);
  if (failed(slot->buffers3D[j]->SetPosition(x, y, z, DS3D_IMMEDIATE))) return SN_FAILED_SETPOSITION;
  // With sfxVolumeDb_ at -5000 and a scale of 0.5 the buffer gets 5000 * 0.5 - 10000 = -7500.
  if (failed(buffer->SetVolume(scaleVolume(sfxVolumeDb_, scale)))) return store(SN_FAILED_SETVOLUME);
  if (failed(buffer->Play(0, 0, playFlags(false)))) return store(SN_FAILED_PLAYSECONDARY);
  return store(SN_OK);
}

SondrelResult Sondrel::playSoundAt(std::uint32_t id, float x, float y, float z) {
  return playSoundAtScaled(id, x, y, z, 1.0f);
}

SondrelResult Sondrel::play2DSound(std::uint32_t id, std::int32_t volume, std::int32_t pan, IDirectSoundBuffer** out) {
  if (!soundOn()) return SN_OK;
  SondrelResult why;
  SampleSlot* slot = slotFor(id, why);
  if (!slot) return why == SN_FAILED_SCENENOTLOADED ? why : store(why);
  if (slot->event) return store(SN_FAILED_WRONGCALLFORPLAYLIST);
  if (slot->is3D) return store(SN_FAILED_SFXIS3D);
  int j = 0;
  IDirectSoundBuffer* buffer = nextBuffer(*slot, &j);
  if (out) *out = buffer;
  // effectiveSfxVolume_ is 0 during a pause, which turns the volume into -10000: the sound starts,
  // but silent.
  if (failed(buffer->SetVolume(scaleVolume(volume, effectiveSfxVolume_)))) return store(SN_FAILED_SETVOLUME);
  if (failed(buffer->SetPan(pan))) return store(SN_FAILED_SETPAN);
  if (failed(buffer->Play(0, 0, playFlags(slot->loop)))) return store(SN_FAILED_PLAYSECONDARY);
  return store(SN_OK);
}

SondrelResult Sondrel::play3DSound(std::uint32_t id, float x, float y, float z, std::int32_t volume,
                                   IDirectSoundBuffer** out, IDirectSound3DBuffer** out3D) {
  if (!soundOn()) return SN_OK;
  SondrelResult why;
  SampleSlot* slot = slotFor(id, why);
  if (!slot) return why == SN_FAILED_SCENENOTLOADED ? why : store(why);
  if (slot->event) return store(SN_FAILED_WRONGCALLFORPLAYLIST);
  if (!slot->is3D) return store(SN_FAILED_SFXIS2D);
  int j = 0;
  IDirectSoundBuffer* buffer = nextBuffer(*slot, &j);
  IDirectSound3DBuffer* buffer3D = slot->buffers3D[j];
  if (out) *out = buffer;
  if (out3D) *out3D = buffer3D;
  if (use3D() && buffer3D) {
    // An inner cone of 0 and an outer one of 360 degrees make the loudness change gradually from
    // the cone's axis to its far side, so the outside volume that event steps fade has an effect.
    // The settings are deferred to take effect together in CommitDeferredSettings.
    if (failed(buffer3D->SetConeAngles(0, 360, DS3D_DEFERRED))) return store(SN_FAILED_SETCONEANGLES);
    if (failed(buffer3D->SetPosition(x, y, z, DS3D_DEFERRED))) return store(SN_FAILED_SETPOSITION);
    if (failed(
            buffer3D->SetConeOrientation(coneOrientation_[0], coneOrientation_[1], coneOrientation_[2], DS3D_DEFERRED)))
      return store(SN_FAILED_SETCONEORIENTATION);
    if (listenerInterface_ && failed(listenerInterface_->CommitDeferredSettings()))
      return store(SN_FAILED_COMMITDEFERRED);
  }
  if (failed(buffer->SetVolume(scaleVolume(volume, effectiveSfxVolume_)))) return store(SN_FAILED_SETVOLUME);
  // Two copies of one loop must not play in step.
  if (slot->loop && j % 2 == 1 && failed(buffer->SetCurrentPosition(22000))) return store(SN_FAILED_GENERIC);
  if (failed(buffer->Play(0, 0, playFlags(slot->loop)))) return store(SN_FAILED_PLAYSECONDARY);
  return store(SN_OK);
}

// ---- loop channels

SondrelResult Sondrel::playLoopFrom(std::uint32_t id, int* channel, float x, float y, float z, float volume,
                                    std::uint32_t startByte) {
  if (!soundOn()) return SN_OK;
  SondrelResult why;
  SampleSlot* slot = slotFor(id, why);
  if (!slot) return store(why);
  if (slot->event) return store(SN_FAILED_WRONGCALLFORPLAYLIST);
  int j = 0;
  IDirectSoundBuffer* buffer = nextBuffer(*slot, &j);
  IDirectSound3DBuffer* buffer3D = slot->buffers3D[j];
  if (slot->is3D && use3D() && buffer3D) {
    if (failed(buffer3D->SetPosition(x, y, z, DS3D_IMMEDIATE))) return store(SN_FAILED_SETPOSITION);
    if (failed(buffer->SetVolume(loopVolume(volume, effectiveSfxVolume_)))) return store(SN_FAILED_SETVOLUME);
  }
  int c = 0;
  while (c < kLoopChannelCount && loops_[c].buffer) ++c;
  // The caller gets -1 as its channel, a number that stopLoop and updateLoop ignore.
  if (c == kLoopChannelCount) {
    if (channel) *channel = -1;
    return store(SN_FAILED_GENERIC);
  }
  if (startByte != kNoStartByte && failed(buffer->SetCurrentPosition(startByte))) return store(SN_FAILED_GENERIC);
  if (failed(buffer->Play(0, 0, playFlags(true)))) return store(SN_FAILED_PLAYSECONDARY);
  // The channel holds its own reference, which releaseLoop gives back. It is taken after Play has
  // succeeded, so the early returns have nothing to undo.
  buffer->AddRef();
  // The volume is kept unscaled, so applyVolumeChange can work from it when the effect volume
  // changes.
  loops_[c] = {buffer, buffer3D, volume};
  if (channel) *channel = c;
  return store(SN_OK);
}

SondrelResult Sondrel::playLoop(std::uint32_t id, int* channel, float x, float y, float z, float volume) {
  return playLoopFrom(id, channel, x, y, z, volume, kNoStartByte);
}

// Stop comes first: while the slot still holds a reference, Release alone would leave the buffer
// looping. The reset then marks the channel free.
void Sondrel::releaseLoop(LoopChannel& loop) {
  if (!loop.buffer) return;
  loop.buffer->Stop();
  loop.buffer->Release();
  loop = LoopChannel{};
}

SondrelResult Sondrel::stopLoop(int channel) {
  if (!soundOn()) return SN_OK;
  if (channel >= 0 && channel < kLoopChannelCount) releaseLoop(loops_[channel]);
  return store(SN_OK);
}

SondrelResult Sondrel::updateLoop(int channel, float x, float y, float z, float frequencyFactor, float volume) {
  if (!soundOn()) return SN_OK;
  if (channel < 0 || channel >= kLoopChannelCount) return store(SN_OK);
  LoopChannel& loop = loops_[channel];
  if (!loop.buffer || !loop.buffer3D || !use3D()) return store(SN_OK);
  if (failed(loop.buffer3D->SetPosition(x, y, z, DS3D_IMMEDIATE))) return store(SN_FAILED_SETPOSITION);
  if (failed(loop.buffer->SetVolume(loopVolume(volume, effectiveSfxVolume_)))) return store(SN_FAILED_SETVOLUME);
  // A factor of 1 means 22000 Hz and 1.5 means 33000 Hz.
  if (failed(loop.buffer->SetFrequency(static_cast<DWORD>(std::trunc(frequencyFactor * 22000.0f)))))
    return store(SN_FAILED_GENERIC);
  loop.volume = volume;
  return store(SN_OK);
}

// ---- event channels

void Sondrel::clearEventChannels() { events_ = {}; }

// Mode 0 starts a step list, mode 1 asks a running one to stop, and other values do nothing.
// Nothing sounds yet, because the steps run from update.
SondrelResult Sondrel::triggerEvent(std::uint32_t id, int mode) {
  if (!soundOn()) return SN_OK;
  SondrelResult why;
  SampleSlot* slot = slotFor(id, why);
  if (!slot) return why == SN_FAILED_SCENENOTLOADED ? why : store(why);
  if (!slot->event) return store(SN_FAILED_WRONGCALLFORPLAYLIST);
  if (mode == 0) {
    for (EventChannel& channel : events_) {
      if (channel.running()) continue;
      channel = EventChannel{};
      channel.effectId = id;
      channel.list = slot->eventList;
      return store(SN_OK);
    }
    return store(SN_FAILED_NOFREEPLAYLISTCHANNEL);
  }
  if (mode == 1) {
    // The request goes to the first matching channel and is just a flag. A kWaitForStop wait or a
    // kEventRepeat step reacts to it; a list with neither runs on to its end.
    for (EventChannel& channel : events_)
      if (channel.running() && channel.effectId == id) {
        channel.stopRequested = 1;
        return store(SN_OK);
      }
    return store(SN_FAILED_PLAYLISTNOTACTIVE);
  }
  return store(SN_OK);
}

// Moves the fades and positions of one channel's voices on by one step and reports whether a voice
// the list waits for still plays. An error returns at once, so later voices are not advanced in
// that pass.
SondrelResult Sondrel::stepVoices(EventChannel& channel, bool& waitedForPlaying) {
  for (EventVoice& voice : channel.voices) {
    if (!voice.active || !voice.buffer) continue;
    DWORD status = 0;
    if (failed(voice.buffer->GetStatus(&status))) return SN_FAILED_GETSTATUS;
    // Clearing a voice whose buffer has stopped frees its place for a later play step and ends a
    // wait for it.
    if (!(status & DSBSTATUS_PLAYING)) {
      voice = EventVoice{};
      continue;
    }
    if (voice.waitedFor) waitedForPlaying = true;
    // Properties are set only when they change: a 3D buffer refuses a pan.
    if (voice.volume != voice.volumeTarget) {
      approach(voice.volume, voice.volumeTarget, voice.volumeStep);
      // The voice keeps the unscaled volume and the buffer gets the scaled one: -4000 at factor
      // 0.5 is sent as -7000.
      if (failed(voice.buffer->SetVolume(scaleVolume(voice.volume, effectiveSfxVolume_)))) return SN_FAILED_SETVOLUME;
    }
    if (voice.pan != voice.panTarget) {
      approach(voice.pan, voice.panTarget, voice.panStep);
      if (failed(voice.buffer->SetPan(voice.pan))) return SN_FAILED_SETPAN;
    }
    if (voice.cone != voice.coneTarget) {
      approach(voice.cone, voice.coneTarget, voice.coneStep);
      if (use3D() && voice.buffer3D) {
        if (failed(voice.buffer3D->SetConeOutsideVolume(voice.cone, DS3D_IMMEDIATE)))
          return SN_FAILED_SETCONEOUTSIDEVOL;
      } else if (failed(voice.buffer->SetVolume(scaleVolume(voice.cone, effectiveSfxVolume_)))) {
        return SN_FAILED_SETVOLUME;
      }
    }
    if (voice.movesLeft > 0) {
      for (int k = 0; k < 3; ++k) voice.position[k] += voice.move[k];
      --voice.movesLeft;
      if (voice.buffer3D &&
          failed(voice.buffer3D->SetPosition(voice.position[0], voice.position[1], voice.position[2], DS3D_IMMEDIATE)))
        return SN_FAILED_SETPOSITION;
    }
  }
  return SN_OK;
}

// Runs the step the channel stands on and sets its wait. The meaning of p2 to p5 depends on the
// kind: volume and pan for a 2D play, position and then volume for the other plays.
SondrelResult Sondrel::runEventStep(EventChannel& channel) {
  const EventStep step = channel.list[channel.step];
  channel.wait = step.wait;
  const std::uint8_t waited = step.wait == kWaitForVoices;
  const auto sample = static_cast<std::uint32_t>(step.p1);
  SondrelResult result = SN_OK;
  std::size_t next = channel.step + 1;
  switch (step.kind) {
    case kEventPlay2D:
    case kEventPlay3D:
    case kEventPlayAtListener: {
      EventVoice* voice = nullptr;
      for (EventVoice& v : channel.voices)
        if (!v.buffer && !v.active) {
          voice = &v;
          break;
        }
      if (!voice) break;  // no free voice: the step is skipped
      IDirectSoundBuffer* buffer = nullptr;
      IDirectSound3DBuffer* buffer3D = nullptr;
      float position[3] = {static_cast<float>(step.p2), static_cast<float>(step.p3), static_cast<float>(step.p4)};
      // p2 to p4 are then an offset from where the listener is now; the voice does not follow it
      // afterwards.
      if (step.kind == kEventPlayAtListener)
        for (int k = 0; k < 3; ++k) position[k] += listener_[k];
      const std::int32_t volume = step.kind == kEventPlay2D ? step.p2 : step.p5;
      const SondrelResult played = step.kind == kEventPlay2D ? play2DSound(sample, step.p2, step.p3, &buffer)
                                                             : play3DSound(sample, position[0], position[1],
                                                                           position[2], step.p5, &buffer, &buffer3D);
      if (played != SN_OK) {
        result = SN_FAILED_GENERIC;
        break;
      }
      *voice = EventVoice{};
      voice->active = 1;
      voice->sampleId = sample;
      // Value and target start equal, so stepVoices leaves them alone until a fade step changes
      // the target.
      voice->volume = voice->volumeTarget = volume;
      if (step.kind == kEventPlay2D) voice->pan = voice->panTarget = step.p3;
      if (step.kind != kEventPlay2D)
        for (int k = 0; k < 3; ++k) voice->position[k] = voice->target[k] = position[k];
      voice->waitedFor = waited;
      voice->buffer = buffer;
      voice->buffer3D = buffer3D;
      break;
    }
    case kEventFadeVolume:
    case kEventFadePan:
    case kEventMove:
    case kEventFadeConeOutside:
      // The change reaches each active voice of this channel with the same sample. It also decides
      // afresh whether the list waits for that voice: a step with another kind of wait clears the
      // flag.
      for (EventVoice& v : channel.voices) {
        if (!v.active || v.sampleId != sample) continue;
        v.waitedFor = waited;
        if (step.kind == kEventFadeVolume) {
          v.volumeTarget = step.p2;
          v.volumeStep = step.p3;
          v.movesLeft = 0;
        } else if (step.kind == kEventFadePan) {
          v.panTarget = step.p2;
          v.panStep = step.p3;
          v.movesLeft = 0;
        } else if (step.kind == kEventMove) {
          const float target[3] = {static_cast<float>(step.p2), static_cast<float>(step.p3),
                                   static_cast<float>(step.p4)};
          for (int k = 0; k < 3; ++k) {
            v.target[k] = target[k];
            // p5 is the number of passes the move takes: from 10 to 30 with p5 = 4 the voice moves
            // by 5 four times.
            v.move[k] = (target[k] - v.position[k]) / static_cast<float>(step.p5);
          }
          v.movesLeft = step.p5;
        } else {
          v.coneTarget = step.p2;
          v.coneStep = step.p3;
        }
      }
      break;
    case kEventRepeat:
      // p1 counts steps back: at step 5 a p1 of 3 continues at step 2. After a stop request the
      // list goes on to the following step instead. A repeated stretch needs a step with a wait
      // other than 0, or runEventChannel would keep circling within one update.
      if (!channel.stopRequested) next = channel.step - static_cast<std::size_t>(step.p1);
      break;
    case kEventStop:
      for (EventVoice& v : channel.voices) {
        if (!v.active || v.sampleId != sample) continue;
        // The first error is kept while the remaining voices are still stopped.
        if (v.buffer && failed(v.buffer->Stop()) && result == SN_OK) result = SN_FAILED_STOPSECONDARYBUFFER;
        v = EventVoice{};
      }
      break;
    case kEventEnd:
      for (EventVoice& v : channel.voices) {
        if (v.active && v.buffer) {
          if (failed(v.buffer->Stop()) && result == SN_OK) result = SN_FAILED_STOPSECONDARYBUFFER;
          if (failed(v.buffer->SetCurrentPosition(0)) && result == SN_OK) result = SN_FAILED_SETPOSITION;
        }
        v = EventVoice{};
      }
      // Returns here because storing next below would put an old step number into the cleared
      // channel.
      channel = EventChannel{};
      return result;
    default: break;
  }
  // The step moves on even when it failed, so one bad step cannot hold the channel.
  channel.step = next;
  // A list that runs out without kEventEnd frees the channel but does not stop its voices.
  if (channel.step >= channel.list.size()) channel = EventChannel{};
  return result;
}

SondrelResult Sondrel::runEventChannel(EventChannel& channel) {
  while (true) {
    bool waitedForPlaying = false;
    // Has to come first, as its answer about playing voices settles the kWaitForVoices case below.
    if (const SondrelResult r = stepVoices(channel, waitedForPlaying); r != SN_OK) return r;
    if (channel.wait == kWaitForStop) {
      if (channel.stopRequested) {
        // The request is used up here, so a later wait for a stop needs a new one.
        channel.stopRequested = 0;
        channel.wait = -1;
      }
    } else if (channel.wait == kWaitForVoices) {
      if (!waitedForPlaying) channel.wait = -1;
    } else {
      // With a wait of 3 the next two updates count down to 2 and 1 and return; the third reaches
      // 0 and runs the next step.
      --channel.wait;
    }
    // Both wait markers have to be positive, since this test is what holds the channel while they
    // stand. The -1 set above lets it through.
    if (channel.wait > 0) return SN_OK;
    if (const SondrelResult r = runEventStep(channel); r != SN_OK) return r;
    // Steps with wait 0 run in the same update.
    if (!channel.running() || channel.wait != 0) return SN_OK;
  }
}
