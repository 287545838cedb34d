// Scenes, banks and samples: the file layer over a bank or loose WAVE files,
// the upload into DirectSound buffers and the slots that hold them.
#include <cstring>

#include "platform/win32/path.h"
#include "sound/sondrel.h"

namespace {

std::string format(const char* fmt, auto... args) {
  // Longer text is cut to 159 characters and the closing null.
  char text[160];
  std::snprintf(text, sizeof text, fmt, args...);
  return text;
}

}  // namespace

const SampleSlot* Sondrel::slotOf(std::uint32_t id) const {
  // The id is checked before it indexes idMap_, where -1 marks an id without a slot.
  if (id >= static_cast<std::uint32_t>(kEffectIdCount)) return nullptr;
  const std::int32_t s = idMap_[id];
  if (s < 0 || static_cast<std::size_t>(s) >= slots_.size()) return nullptr;
  return &slots_[s];
}

SondrelParseResult Sondrel::parseWave(const std::uint8_t* data, std::uint32_t length) {
  // The parsed header stays in wave_, which uploadSampleChunk needs for the chunks after the
  // first.
  if (!data) return SN_PARSE_FAILED_NORIFFMARK;
  return ParseWave(std::span(data, length), wave_);
}

// ---- file layer

SondrelFileResult Sondrel::openBank(const char* path, std::FILE** file) {
  // With loose files there is no bank: this succeeds, leaves *file alone, and each sample is
  // opened by its own path.
  if (!bankMode_) return SN_FILE_OK;
  if (!path || !*path) return SN_FILE_FAILED_NOFILENAME;
  if (!file) return SN_FILE_FAILED_NOFILEPOINTER;
  setFileName(path);
  *file = PlatformFopen(path, "rb");
  return *file ? SN_FILE_OK : SN_FILE_FAILED_OPEN;
}

SondrelFileResult Sondrel::closeBank(std::FILE** file) {
  if (!bankMode_) return SN_FILE_OK;
  if (!file || !*file) return SN_FILE_FAILED_NOFILEPOINTER;
  std::fclose(*file);
  *file = nullptr;
  // The name goes with the file, so loadScene sets it again when it has to report a damaged bank.
  fileName_.clear();
  return SN_FILE_OK;
}

SondrelFileResult Sondrel::openSample(const char* path, std::uint32_t* size, std::FILE** file,
                                      std::uint32_t expectedId) {
  if (!size) return SN_FILE_FAILED_NOFILESIZEPOINTER;
  // In bank mode the path is not used. The sample is the next record at the bank's current
  // position: four bytes of id, four of size, then the data.
  if (bankMode_) {
    // The caller's pointer stays null in bank mode, so loadSample has no file of its own to close.
    if (file) *file = nullptr;
    if (!bank_) return SN_FILE_FAILED_NOFILEPOINTER;
    std::uint8_t header[8];
    if (std::fread(header, 1, sizeof header, bank_) != sizeof header) {
      // closeBank also nulls bank_, which keeps loadScene from closing it a second time.
      closeBank(&bank_);
      return SN_FILE_FAILED_READ;
    }
    // Low byte first: 34 12 00 00 reads as 0x1234. The cast keeps the top byte's shift out of the
    // sign bit of an int.
    const std::uint32_t id = header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    if (id != expectedId) return SN_FILE_FAILED_STREAMID_MISMATCH;
    *size = header[4] | header[5] << 8 | header[6] << 16 | static_cast<std::uint32_t>(header[7]) << 24;
    // The sample's buffer is sized from its header before its data is read:
    // a record that claims more than the bank holds fails as a short read now.
    const long at = std::ftell(bank_);
    // Stays -1 if the position or the end can't be found, and the test below then fails.
    long end = -1;
    if (at >= 0 && std::fseek(bank_, 0, SEEK_END) == 0) end = std::ftell(bank_);
    // The seek back puts the bank at the first data byte again, ready for readSampleData. With
    // data starting at 108 and the bank ending at 1108, a size of 1000 passes and 1001 fails.
    if (end < at || std::fseek(bank_, at, SEEK_SET) != 0 || static_cast<unsigned long>(end - at) < *size) {
      closeBank(&bank_);
      return SN_FILE_FAILED_READ;
    }
    return SN_FILE_OK;
  }
  if (!path || !*path) return SN_FILE_FAILED_NOFILENAME;
  if (!file) return SN_FILE_FAILED_NOFILEPOINTER;
  setFileName(path);
  *file = PlatformFopen(path, "rb");
  if (!*file) return SN_FILE_FAILED_OPEN;
  std::fseek(*file, 0, SEEK_END);
  const long length = std::ftell(*file);
  std::fseek(*file, 0, SEEK_SET);
  *size = length > 0 ? static_cast<std::uint32_t>(length) : 0;
  return SN_FILE_OK;
}

SondrelFileResult Sondrel::readSampleData(std::uint32_t count, void* destination, std::FILE** file) {
  // An empty loose file ends up here, since loadSample asks for its 0 bytes, and is reported as a
  // file error.
  if (count == 0) return SN_FILE_FAILED_NOBYTESTOREAD;
  if (!destination) return SN_FILE_FAILED_NOMEMORYPOINTER;
  // The bank takes precedence over the caller's file, matching where openSample found the record.
  std::FILE** from = bankMode_ ? &bank_ : file;
  if (!from || !*from) return SN_FILE_FAILED_NOFILEPOINTER;
  if (std::fread(destination, 1, count, *from) != count) {
    // Closed here, once: the callers see the file gone.
    std::fclose(*from);
    *from = nullptr;
    return SN_FILE_FAILED_READ;
  }
  return SN_FILE_OK;
}

SondrelFileResult Sondrel::closeSample(std::FILE** file) {
  // The bank stays open for the next record; loadScene closes it after the whole list.
  if (bankMode_) return SN_FILE_OK;
  if (!file || !*file) return SN_FILE_FAILED_NOFILEPOINTER;
  std::fclose(*file);
  *file = nullptr;
  fileName_.clear();
  return SN_FILE_OK;
}

// ---- samples

SondrelResult Sondrel::uploadSampleChunk(const std::uint8_t* data, std::uint32_t length, int slotIndex, bool first) {
  if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= slots_.size() || !data) return SN_FAILED_GENERIC;
  SampleSlot& slot = slots_[slotIndex];
  // Only the first chunk carries the WAVE header, and it must hold enough of it for parseWave. The
  // buffer is made from that header, and later chunks are plain sample data.
  if (first) {
    lastParseResult_ = parseWave(data, length);
    if (lastParseResult_ != SN_PARSE_OK) {
      setExtendedInformation(parseResultText());
      return SN_FAILED_GENERIC;
    }
    // A data size beyond the file would size the buffer from nothing but the header.
    if (sampleBytes_ && wave_.dataSize > sampleBytes_ - wave_.dataOffset) {
      lastParseResult_ = SN_PARSE_FAILED_UPLOADSIZEMISMATCH;
      return SN_FAILED_GENERIC;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = wave_.channels;
    format.nSamplesPerSec = wave_.samplesPerSecond;
    format.wBitsPerSample = wave_.bitsPerSample;
    // One frame across all channels: 16-bit stereo gives 2 x 2 = 4 bytes, so 22050 frames a second
    // need 88200 bytes.
    format.nBlockAlign = static_cast<WORD>(wave_.channels * (wave_.bitsPerSample / 8));
    format.nAvgBytesPerSec = format.nBlockAlign * wave_.samplesPerSecond;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwBufferBytes = wave_.dataSize;
    desc.lpwfxFormat = &format;
    // A 3D buffer gets no pan control because DirectSound refuses that together with 3D control.
    // Deferred location leaves the choice of hardware or software voice until the sound plays.
    if (slot.is3D && use3D())
      desc.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME |
                     (config_.staticBuffers ? DSBCAPS_STATIC : DSBCAPS_LOCDEFER);
    else
      desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCDEFER;
    if (!device_) {
      lastParseResult_ = SN_PARSE_FAILED_NODIRECTSOUND8OBJECT;
      return SN_FAILED_GENERIC;
    }
    if (failed(device_->CreateSoundBuffer(&desc, &slot.buffers[0], nullptr))) {
      slot.buffers[0] = nullptr;
      lastParseResult_ = SN_PARSE_FAILED_DIRECTSOUNDBUFFER;
      return SN_FAILED_GENERIC;
    }
    // Counted once per sample; duplicates share the original's memory and add nothing.
    loadedBytes_ += wave_.dataSize;
    uploadPosition_ = 0;
    // Skips the header so that sample data lands at the buffer's start. With data at offset 44, an
    // 8192-byte chunk uploads 8148 bytes and the next one begins at 8148.
    data += wave_.dataOffset;
    length -= wave_.dataOffset;
  }
  if (length == 0) return SN_OK;
  IDirectSoundBuffer* buffer = slot.buffers[0];
  // Bytes past the data size (a chunk after "data") would wrap to the start.
  if (!buffer || uploadPosition_ > wave_.dataSize || length > wave_.dataSize - uploadPosition_) {
    lastParseResult_ = SN_PARSE_FAILED_UPLOADSIZEMISMATCH;
    return SN_FAILED_GENERIC;
  }
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (failed(buffer->Lock(uploadPosition_, length, &part1, &bytes1, &part2, &bytes2, 0))) {
    lastParseResult_ = SN_PARSE_FAILED_LOCKDSB8;
    return SN_FAILED_GENERIC;
  }
  // DirectSound hands out a second part only when the locked range wraps. The check above keeps
  // the range inside the buffer, so one full part is expected, and anything else is unlocked and
  // refused.
  if (bytes2 != 0 || bytes1 != length) {
    buffer->Unlock(part1, bytes1, part2, bytes2);
    lastParseResult_ = SN_PARSE_FAILED_UPLOADSIZEMISMATCH;
    return SN_FAILED_GENERIC;
  }
  std::memcpy(part1, data, length);
  if (failed(buffer->Unlock(part1, bytes1, part2, bytes2))) {
    lastParseResult_ = SN_PARSE_FAILED_UNLOCKDSB8;
    return SN_FAILED_GENERIC;
  }
  // Moves on only after a successful unlock, so it counts the bytes really handed over.
  uploadPosition_ += length;
  return SN_OK;
}

SondrelResult Sondrel::loadSample(const char* path, std::uint8_t* buffer, std::uint32_t chunk, int slotIndex,
                                  std::uint32_t id) {
  if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= slots_.size() || !buffer || chunk == 0)
    return store(SN_FAILED_GENERIC);
  SampleSlot& slot = slots_[slotIndex];
  // Loading over a filled slot would lose the only reference to its buffer. After a failure the
  // buffer may still be there; loadSceneEntries releases it.
  if (slot.buffers[0]) return store(SN_FAILED_DSBALREADYALLOCATED);
  std::uint32_t size = 0;
  std::FILE* file = nullptr;
  const std::string full = sfxFolder_ + (path ? path : "");
  lastFileResult_ = openSample(full.c_str(), &size, &file, id);
  if (lastFileResult_ != SN_FILE_OK) {
    setExtendedInformation(fileResultText());
    if (file) closeSample(&file);
    return store(SN_FAILED_FILEERROR);
  }

  // read and upload in chunks: the first holds the header
  sampleBytes_ = size;
  SondrelResult result = SN_OK;
  // Reads one block and uploads it. On failure it leaves the code in result and returns false,
  // which ends the loading.
  auto piece = [&](std::uint32_t bytes, bool first) {
    lastFileResult_ = readSampleData(bytes, buffer, &file);
    if (lastFileResult_ != SN_FILE_OK) {
      setExtendedInformation(fileResultText());
      result = SN_FAILED_FILEERROR;
      return false;
    }
    if (uploadSampleChunk(buffer, bytes, slotIndex, first) != SN_OK) {
      setExtendedInformation(parseResultText());
      result = SN_FAILED_PARSEERROR;
      return false;
    }
    return true;
  };
  // A short file goes up in one piece. Otherwise the loop stops while up to one chunk is left:
  // 20000 bytes go as 8192, 8192 and 3616, and 16384 as two pieces of 8192 without entering the
  // loop.
  if (size < chunk) {
    piece(size, true);
  } else if (piece(chunk, true)) {
    std::uint32_t remaining = size - chunk;
    bool ok = true;
    while (ok && remaining > chunk) {
      ok = piece(chunk, false);
      remaining -= chunk;
    }
    if (ok && remaining > 0) piece(remaining, false);
  }
  // Back to not known, so that a later direct upload isn't measured against this sample's size.
  sampleBytes_ = 0;
  // After a short read the file is already closed and null.
  if (file) closeSample(&file);
  return store(result);
}

// ---- scenes

SondrelResult Sondrel::releaseSlot(SampleSlot& slot) {
  // The 3D interface and the buffer each hold a reference of their own, so both need a Release
  // before the slot is overwritten.
  for (IDirectSound3DBuffer*& b : slot.buffers3D)
    if (b) {
      b->Release();
      b = nullptr;
    }
  for (IDirectSoundBuffer*& b : slot.buffers)
    if (b) {
      b->Release();
      b = nullptr;
    }
  slot = SampleSlot{};
  return SN_OK;
}

void Sondrel::clearSlots() {
  for (SampleSlot& slot : slots_) releaseSlot(slot);
  slots_.clear();
  // The map has to be emptied with the slots, or ids would lead to slots that are gone and the
  // next load would skip them as already loaded.
  idMap_.fill(-1);
}

SondrelResult Sondrel::loadScene(int scene) {
  if (!soundOn()) return SN_OK;
  if (scene < 0 || static_cast<std::size_t>(scene) >= tables_.scenes.size() || !tables_.scenes[scene].bank) {
    setExtendedInformation(format("Scene %i does not exist.", scene));
    return store(SN_FAILED_GENERIC);
  }
  const SceneInfo& info = tables_.scenes[scene];
  const std::string path = sfxFolder_ + info.bank;
  extendedInfo_.clear();

  std::string message;
  // Both tables are checked before the bank is opened, so a fault found in them returns with no
  // file to close.
  if (const SondrelResult r = CheckEffectTable(tables_.effects, message); r != SN_OK) {
    setExtendedInformation(message);
    return store(r);
  }
  if (const SondrelResult r = CheckArenaList(info.list, message); r != SN_OK) {
    setExtendedInformation(message);
    return store(r);
  }
  if (const SondrelFileResult r = openBank(path.c_str(), &bank_); r != SN_FILE_OK) {
    lastFileResult_ = r;
    // The caller gets the general failure, while lastResult() keeps the file error as the finer
    // reason.
    store(SN_FAILED_FILEERROR);
    return SN_FAILED_GENERIC;
  }
  // Counts the entries before the end mark; the mark itself gets no slot.
  std::size_t count = 0;
  while (info.list[count].id != kEffectEndId) ++count;
  const SondrelResult result = loadSceneEntries(scene, info.list.first(count));
  // The slots of the whole list are taken, loaded or not, as on success.
  slotsUsed_ += static_cast<int>(count);
  // Reached on success and failure alike; a failed read may have closed the bank already.
  if (bank_) closeBank(&bank_);
  if (result == SN_OK) return store(SN_OK);
  // Closing the bank forgot its name, but a report of a damaged bank must say which file it was
  // (a loose sample's failure keeps the sample's own name).
  if (bankMode_ && (lastResult_ == SN_FAILED_FILEERROR || lastResult_ == SN_FAILED_PARSEERROR)) setFileName(path);
  return result;
}

SondrelResult Sondrel::loadSceneEntries(int, std::span<const ArenaEntry> list) {
  // Grown once, before the loop, because references into the vector are held while samples load.
  // Entry i takes slot slotsUsed_ + i: with 10 slots used, a list of 5 fills 10 to 14.
  if (slots_.size() < static_cast<std::size_t>(slotsUsed_) + list.size()) slots_.resize(slotsUsed_ + list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint32_t id = list[i].id;
    const int s = slotsUsed_ + static_cast<int>(i);
    const EffectRow* row = FindEffectRow(tables_.effects, id);
    if (!row) {
      setExtendedInformation(format("Refered to sampleID: 0x%04x at index %i in arena list.", id, static_cast<int>(i)));
      // Entries loaded before the failing one stay loaded and mapped.
      return store(SN_FAILED_SAMPLEDOESNOTEXIST);
    }
    if (idMap_[id] != -1) continue;  // loaded by an earlier scene: its slot stays empty
    idMap_[id] = s;
    SampleSlot& slot = slots_[s];
    // A failed entry leaves nothing behind: no buffers, no id, no bytes counted.
    const std::uint32_t bytesBefore = loadedBytes_;
    auto fail = [&](SondrelResult code) {
      releaseSlot(slots_[s]);
      idMap_[id] = -1;
      loadedBytes_ = bytesBefore;
      return code;
    };
    if (row->event) {
      if (row->eventList.empty()) {
        setExtendedInformation(
            format("Arena list entry at index %i needs a pointer to an event list.", static_cast<int>(i)));
        return fail(store(SN_FAILED_MISSINGPOINTERTOEVENTLIST));
      }
      // An event has no buffers of its own, only the list of steps that its channel runs.
      slot.loaded = true;
      slot.event = 1;
      slot.eventList = row->eventList;
      scenesLoaded_ = true;
      continue;
    }
    slot.loaded = true;
    slot.event = 0;
    slot.duplicates = row->duplicates;
    slot.loop = row->loop;
    // Must be set before loadSample, since the upload reads it to choose the buffer's flags, and
    // the 3D interface asked for below needs a buffer made with 3D control.
    slot.is3D = row->is3D;
    if (loadSample(row->path, loadBufferPointer_ ? loadBufferPointer_ : loadBuffer_.data(), kLoadBufferSize, s, id) !=
        SN_OK)
      return fail(SN_FAILED_GENERIC);
    const bool threeD = use3D() && row->is3D;
    if (threeD && failed(slot.buffers[0]->QueryInterface(IID_IDirectSound3DBuffer,
                                                         reinterpret_cast<void**>(&slot.buffers3D[0])))) {
      slot.buffers3D[0] = nullptr;
      return fail(store(SN_FAILED_GETSECONDARY3DBUFFER));
    }
    // Buffer 0 is the original, so a row with 4 duplicates makes 3 copies. A copy that can't be
    // made leaves a null entry and loading goes on, but a copy without its 3D interface fails the
    // whole entry.
    for (int j = 1; j < row->duplicates && j < kMaxDuplicates; ++j) {
      if (failed(device_->DuplicateSoundBuffer(slot.buffers[0], &slot.buffers[j]))) {
        slot.buffers[j] = nullptr;
        continue;
      }
      if (threeD && failed(slot.buffers[j]->QueryInterface(IID_IDirectSound3DBuffer,
                                                           reinterpret_cast<void**>(&slot.buffers3D[j])))) {
        slot.buffers3D[j] = nullptr;
        return fail(store(SN_FAILED_GETSECONDARY3DBUFFER));
      }
    }
    scenesLoaded_ = true;
  }
  return SN_OK;
}

void Sondrel::releaseScenes() {
  // Loop channels hold references of their own to the buffers, so releasing the slots alone would
  // not free them.
  for (LoopChannel& loop : loops_) releaseLoop(loop);
  clearSlots();
  clearEventChannels();
  loadedBytes_ = 0;
  // The next scene starts again from slot 0.
  slotsUsed_ = 0;
  scenesLoaded_ = false;
}

SondrelResult Sondrel::unloadScenes(int) {
  // With sound off this leaves everything as it is; releaseScenes does the work without asking.
  if (!soundOn()) return SN_OK;
  releaseScenes();
  return store(SN_OK);
}
