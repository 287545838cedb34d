// Random bytes as the bank of a scene of the sound library's table, loaded
// through loadScene on the offline mixer: the first byte picks the scene.
// Whatever loads plays and runs its events; unloading gives back every
// DirectSound object. A bank that loads whole is written again from the
// loaded buffers and must load to the same samples.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "platform/dsound/dsound_testhooks.h"
#include "platform/win32/windows.h"
#include "sound/sondrel.h"
#include "tools/soundwriter/soundwriter.h"

namespace {

// Feeds a bank file to the sound library and checks both its clean-up and a round trip of its
// samples. The window, the scratch folder and the baseline object count are made once per process
// and kept in a static. Each input becomes the file that the scene table names; one library
// instance loads it, plays it and, after a whole load, rewrites it from its buffers. A second
// instance then loads the rewritten file, and its buffers are compared with the copies in list
// order.
struct Setup {
  HWND window = nullptr;
  std::string folder;
  std::size_t baseObjects = 0;
};

Setup& setup() {
  static Setup s = [] {
    Setup s;
    SDL_Init(SDL_INIT_VIDEO);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Fuzz.Sound";
    RegisterClassA(&wc);
    s.window = CreateWindowExA(0, "Fuzz.Sound", "sound", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(s.window, SW_SHOW);
    // The offline mixer is chosen before any library instance is initialised and before the
    // baseline is counted.
    dsoundtest::UseOfflineMixer(true);
    // The process id keeps fuzzers running side by side from overwriting each other's banks.
    s.folder = (std::filesystem::temp_directory_path() / ("sound_bank_fuzz_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(s.folder);
    // The bank's path is made by plain joining, so the folder must end in a slash.
    s.folder += "/";
    s.baseObjects = dsoundtest::LiveObjectCount();
    return s;
  }();
  return s;
}

void writeBank(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<std::uint8_t> bufferBytes(IDirectSoundBuffer* b) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // Locking the entire buffer from offset 0 yields one unbroken region, so copying the first part
  // is enough. A failed lock gives an empty vector.
  if (b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER) != DS_OK) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(p1), static_cast<std::uint8_t*>(p1) + n1);
  b->Unlock(p1, n1, p2, n2);
  return bytes;
}

// The bank again, from what the library holds: one canonical WAVE per sample in list order.
std::vector<std::uint8_t> rewrite(const Sondrel& s, std::span<const ArenaEntry> list) {
  std::vector<std::uint8_t> bank;
  for (const ArenaEntry& e : list) {
    if (e.id == kEffectEndId) break;
    const SampleSlot* slot = s.slotOf(e.id);
    // Events have no samples of their own to write, and an entry without a slot is passed over.
    if (!slot || slot->event) continue;
    WAVEFORMATEX f{};
    slot->buffers[0]->GetFormat(&f, sizeof f, nullptr);
    soundwriter::WaveFormat format;
    format.channels = f.nChannels;
    format.samplesPerSecond = f.nSamplesPerSec;
    format.bitsPerSample = f.wBitsPerSample;
    soundwriter::AppendRecord(bank, e.id, soundwriter::Wave(bufferBytes(slot->buffers[0]), format));
  }
  return bank;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup& env = setup();
  if (size < 1) return 0;
  const int scene = data[0] % kSceneCount;
  const SceneInfo& info = ShippedSoundTables().scenes[scene];
  const std::string bank = env.folder + info.bank;
  writeBank(bank, data + 1, size - 1);

  std::vector<std::vector<std::uint8_t>> loaded;
  bool whole = false;
  {
    // The inner scope destroys the library before the live objects are counted.
    Sondrel s;
    SoundConfig c;
    c.music = 0;
    c.defaultDevice = 1;
    s.setConfig(c);
    fuzz::Check(s.init(env.window), "init");
    s.setUseSceneBanks(true);
    s.setSfxFolder(env.folder.c_str());
    const SondrelResult r = s.loadScene(scene);
    // A failed load does not end the run: entries that did get a slot are still played below, and
    // those without one are skipped.
    fuzz::Check(r == SN_OK || r == SN_FAILED_GENERIC, "a bank gave a code other than success or the file failure");
    whole = r == SN_OK;
    // Play whatever loaded, run the events, hear it.
    for (const ArenaEntry& e : info.list) {
      if (e.id == kEffectEndId) break;
      const SampleSlot* slot = s.slotOf(e.id);
      if (!slot) continue;
      if (slot->event)
        s.triggerEvent(e.id, 0);
      else
        s.playSoundAt(e.id, 1.0f, 0.0f, 2.0f);
    }
    for (int u = 0; u < 3; ++u) {
      s.update();
      dsoundtest::Render(441);
    }
    if (whole) {
      for (const ArenaEntry& e : info.list) {
        if (e.id == kEffectEndId) break;
        const SampleSlot* slot = s.slotOf(e.id);
        fuzz::Check(slot && slot->loaded, "a loaded scene lacks an entry");
        // Copied now because unloading releases the buffers. Leaving out events here and in the
        // comparison below keeps both walks in step, so the k-th copy belongs to the k-th sample.
        if (!slot->event) loaded.push_back(bufferBytes(slot->buffers[0]));
      }
      const std::vector<std::uint8_t> again = rewrite(s, info.list);
      writeBank(bank, again.data(), again.size());
    }
    // The operands run from left to right, so the slots and bytes are counted after the unload.
    fuzz::Check(s.unloadScenes() == SN_OK && s.slotsUsed() == 0 && s.loadedBytes() == 0, "unload");
  }
  fuzz::Check(dsoundtest::LiveObjectCount() == env.baseObjects, "a DirectSound object outlived the library");

  if (whole) {
    Sondrel s;
    SoundConfig c;
    c.music = 0;
    c.defaultDevice = 1;
    s.setConfig(c);
    s.init(env.window);
    s.setUseSceneBanks(true);
    s.setSfxFolder(env.folder.c_str());
    fuzz::Check(s.loadScene(scene) == SN_OK, "the rewritten bank did not load");
    std::size_t k = 0;
    for (const ArenaEntry& e : info.list) {
      if (e.id == kEffectEndId) break;
      const SampleSlot* slot = s.slotOf(e.id);
      if (slot->event) continue;
      fuzz::Check(k < loaded.size() && bufferBytes(slot->buffers[0]) == loaded[k++], "the rewritten bank differs");
    }
  }
  fuzz::Check(dsoundtest::LiveObjectCount() == env.baseObjects, "a DirectSound object outlived the library");
  std::filesystem::remove(bank);
  return 0;
}
