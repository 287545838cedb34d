#include "tools/makedata/sound_banks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "sound/sound_tables.h"
#include "tools/soundwriter/soundwriter.h"

namespace makedata {

namespace {

constexpr float kRate = 22050.0f;
constexpr float kPi = 3.14159265f;

// A fixed generator per sample, so every sample is the same on every run.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : s_(seed * 2654435761u + 0x9E3779B9u) {}
  float next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ & 0xFFFF) / 32768.0f - 1.0f;
  }

 private:
  std::uint32_t s_;
};

using Signal = std::vector<float>;

Signal silence(float seconds) { return Signal(static_cast<std::size_t>(seconds * kRate), 0.0f); }

// Adds a sine glide with an exponential decay (per second) starting at `at`.
void tone(Signal& s, float at, float seconds, float f0, float f1, float decay, float gain) {
  const std::size_t start = static_cast<std::size_t>(at * kRate);
  const std::size_t n = static_cast<std::size_t>(seconds * kRate);
  float phase = 0.0f;
  for (std::size_t i = 0; i < n && start + i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float f = f0 + (f1 - f0) * t / seconds;
    phase += 2.0f * kPi * f / kRate;
    const float attack = std::min(1.0f, t * 400.0f);
    s[start + i] += gain * attack * std::exp(-decay * t) * std::sin(phase);
  }
}

// Adds one-pole low-passed noise (cutoff 0..1) with an attack and a decay.
void noise(Signal& s, Noise& rng, float at, float seconds, float cutoff, float attack, float decay, float gain) {
  const std::size_t start = static_cast<std::size_t>(at * kRate);
  const std::size_t n = static_cast<std::size_t>(seconds * kRate);
  float y = 0.0f;
  for (std::size_t i = 0; i < n && start + i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    y += cutoff * (rng.next() - y);
    const float env = std::min(1.0f, t / attack) * std::exp(-decay * t);
    s[start + i] += gain * env * y;
  }
}

// A voiced syllable: a pulse train at f0 through two resonators at the vowel's formants.
void syllable(Signal& s, float at, float seconds, float f0, float f1, float f2, float gain) {
  const std::size_t start = static_cast<std::size_t>(at * kRate);
  const std::size_t n = static_cast<std::size_t>(seconds * kRate);
  struct Resonator {
    float a1, a2, y1 = 0, y2 = 0;
    Resonator(float f, float bw) {
      const float r = std::exp(-kPi * bw / kRate);
      a1 = 2.0f * r * std::cos(2.0f * kPi * f / kRate);
      a2 = -r * r;
    }
    float step(float x) {
      const float y = x + a1 * y1 + a2 * y2;
      y2 = y1;
      y1 = y;
      return y;
    }
  } r1(f1, 90.0f), r2(f2, 120.0f);
  float phase = 0.0f;
  for (std::size_t i = 0; i < n && start + i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float pitch = f0 * (1.0f + 0.08f * std::sin(kPi * t / seconds) - 0.1f * t / seconds);
    phase += pitch / kRate;
    float pulse = 0.0f;
    if (phase >= 1.0f) {
      phase -= 1.0f;
      pulse = 1.0f;
    }
    const float env = std::min(1.0f, t * 60.0f) * std::min(1.0f, (seconds - t) * 30.0f);
    s[start + i] += gain * env * (r1.step(pulse) * 0.06f + r2.step(pulse) * 0.03f);
  }
}

struct Vowel {
  float f1, f2;
};
constexpr Vowel kVowels[] = {{800, 1200}, {500, 1900}, {300, 2300}, {500, 900}, {350, 800}, {650, 1700}};

// Several syllables, chosen by `seed`, at pitch f0.
void speech(Signal& s, std::uint32_t seed, int count, float f0) {
  const float each = static_cast<float>(s.size()) / kRate / static_cast<float>(count);
  for (int k = 0; k < count; ++k) {
    const Vowel& v = kVowels[(seed / (k + 1) + 3 * k) % 6];
    syllable(s, each * static_cast<float>(k), each * 0.9f, f0, v.f1, v.f2, 1.0f);
  }
}

bool in(std::uint32_t id, std::uint32_t first, std::uint32_t last) { return id >= first && id <= last; }

// The peak of each kind of sound, of full scale. The mixer adds what plays at
// once and clips as a sound card does, so the levels leave room for what a
// match sounds together: over the crowd's loop and the venue's hum, a
// reaction, a call and a stroke at their peaks stay below full scale.
float PeakLevel(std::uint32_t id) {
  const bool crowd = in(id, 0xC3, 0xD3);
  if ((crowd && (id - 0xC3) % 6 == 0) || in(id, 0x108, 0x109) || in(id, 0xF5, 0xF8) || id == 0x92 || in(id, 0x96, 0x97))
    return 0.1f;                                                 // the loops under everything
  if (crowd || in(id, 0xD5, 0xE1)) return 0.18f;                 // reactions, shouts and whistles
  if (in(id, 0xF9, 0x107) || in(id, 0x10A, 0x110)) return 0.1f;  // the venue's own sounds
  if (in(id, 0xBB, 0xC2) || in(id, 0x112, 0x1EC)) return 0.25f;  // umpire and line judges
  if (in(id, 0x1ED, 0x22C)) return 0.16f;                        // grunts
  if (in(id, 0xB4, 0xBA)) return 0.5f;                           // the menus: alone with the music
  return 0.25f;                                                  // strokes, bounces, steps, objects, training machines
}

std::vector<std::uint8_t> toWave(const Signal& s, std::uint32_t id) {
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  const float scale = peak > 0.0f ? PeakLevel(id) * 32767.0f / peak : 0.0f;
  std::vector<std::int16_t> pcm(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) pcm[i] = static_cast<std::int16_t>(std::lround(s[i] * scale));
  return soundwriter::Wave16(pcm);
}

Signal synthesise(std::uint32_t id) {
  Noise rng(id);
  const float v = static_cast<float>(id % 4);  // variation between neighbours
  // Ball on the ground: grass soft and low, the hard courts crisper.
  if (in(id, 0x00, 0x05)) {
    Signal s = silence(0.14f);
    const bool grass = id <= 0x02;
    tone(s, 0, 0.14f, grass ? 170 + 10 * v : 250 + 15 * v, grass ? 120 : 180, 40, 1.0f);
    noise(s, rng, 0, 0.08f, grass ? 0.15f : 0.5f, 0.001f, 60, 0.6f);
    return s;
  }
  // Feet, slides and the sliding stop.
  if (in(id, 0x0C, 0x1F)) {
    Signal s = silence(in(id, 0x14, 0x15) ? 0.35f : 0.1f);
    const bool slide = in(id, 0x14, 0x16);
    noise(s, rng, 0, static_cast<float>(s.size()) / kRate, id >= 0x18 ? 0.6f : 0.3f, slide ? 0.05f : 0.002f,
          slide ? 6 : 50, 1.0f);
    return s;
  }
  if (in(id, 0x20, 0x23)) {  // shoe screech
    Signal s = silence(0.22f);
    tone(s, 0, 0.22f, 2600 + 200 * v, 3300 + 150 * v, 8, 1.0f);
    return s;
  }
  if (in(id, 0x24, 0x26)) {  // a player falling
    Signal s = silence(0.3f);
    tone(s, 0, 0.3f, 90 + 10 * v, 60, 12, 1.0f);
    noise(s, rng, 0, 0.3f, 0.2f, 0.005f, 10, 0.7f);
    return s;
  }
  if (in(id, 0x27, 0x39)) {  // racket strokes: serve, maximum, medium, bad
    Signal s = silence(0.16f);
    const float ring = id >= 0x37 ? 320 : id >= 0x2F ? 620 : id >= 0x2B ? 820 : 720;
    tone(s, 0, 0.16f, ring + 20 * v, ring * 0.9f, 30, 1.0f);
    noise(s, rng, 0, 0.03f, 0.8f, 0.0005f, 120, 0.8f);
    return s;
  }
  if (in(id, 0x3F, 0x40)) {  // net
    Signal s = silence(0.22f);
    noise(s, rng, 0, 0.22f, 0.1f, 0.003f, 15, 1.0f);
    tone(s, 0, 0.22f, 120 + 10 * v, 100, 15, 0.5f);
    return s;
  }
  if (in(id, 0x43, 0x44) || in(id, 0x61, 0x63)) {  // metal pole and fence
    Signal s = silence(0.4f);
    const float base = id >= 0x61 ? 800 : 1200;
    for (float k : {1.0f, 2.41f, 3.43f}) tone(s, 0, 0.4f, base * k + 30 * v, base * k, 8, 0.4f);
    return s;
  }
  if (id == 0x53) {  // wooden barrier
    Signal s = silence(0.12f);
    tone(s, 0, 0.12f, 420, 380, 40, 1.0f);
    noise(s, rng, 0, 0.03f, 0.4f, 0.001f, 100, 0.5f);
    return s;
  }
  if (id == 0x8F) {  // court beep
    Signal s = silence(0.25f);
    tone(s, 0, 0.25f, 1000, 1000, 2, 1.0f);
    return s;
  }
  if (in(id, 0x90, 0xB3)) {  // training machines, targets and bonuses: tones and chirps
    const bool hum = in(id, 0x96, 0x97) || id == 0x92;
    Signal s = silence(hum ? 0.8f : 0.25f);
    if (hum) {
      tone(s, 0, 0.8f, 80 + 20 * v, 80 + 20 * v, 0, 1.0f);
      tone(s, 0, 0.8f, 160 + 40 * v, 160 + 40 * v, 0, 0.5f);
    } else {
      const float f = 400.0f + 37.0f * static_cast<float>(id - 0x90);
      tone(s, 0, 0.12f, f, f * 1.5f, 10, 1.0f);
      tone(s, 0.1f, 0.15f, f * 1.5f, f * 2.0f, 15, 0.8f);
      noise(s, rng, 0, 0.05f, 0.7f, 0.001f, 60, 0.3f);
    }
    return s;
  }
  if (in(id, 0xB4, 0xBA)) {  // menu sounds
    Signal s = silence(id >= 0xB9 ? 0.22f : 0.1f);
    switch (id) {
      case 0xB4: tone(s, 0, 0.1f, 660, 660, 25, 1.0f); break;
      case 0xB5: tone(s, 0, 0.1f, 880, 880, 25, 1.0f); break;
      case 0xB6: tone(s, 0, 0.05f, 1200, 1200, 40, 1.0f); break;
      case 0xB7:
        tone(s, 0, 0.05f, 700, 700, 10, 1.0f);
        tone(s, 0.05f, 0.05f, 1050, 1050, 10, 1.0f);
        break;
      case 0xB8:
        tone(s, 0, 0.05f, 1050, 1050, 10, 1.0f);
        tone(s, 0.05f, 0.05f, 700, 700, 10, 1.0f);
        break;
      default:
        for (int h = 1; h <= 7; h += 2) tone(s, 0, 0.22f, 150.0f * h, 150.0f * h, 4, 1.0f / h);
        break;
    }
    return s;
  }
  if (in(id, 0xBB, 0xC2)) {  // the umpire's presentation
    Signal s = silence(0.9f);
    speech(s, id, 3, (id - 0xBB) % 2 ? 120 : 210);
    return s;
  }
  if (in(id, 0xC3, 0xD3)) {  // crowds
    const int part = static_cast<int>((id - 0xC3) % 6);
    const float size = 1.0f - 0.25f * static_cast<float>((id - 0xC3) / 6);
    if (part == 0) {  // the loop: a murmur with clapping
      Signal s = silence(1.6f);
      noise(s, rng, 0, 1.6f, 0.08f * size + 0.04f, 0.001f, 0, 1.0f);
      for (int c = 0; c < 40; ++c) noise(s, rng, 0.04f * c, 0.02f, 0.7f, 0.001f, 200, 0.5f);
      return s;
    }
    if (part == 1 || part == 3) {  // ohh at one side
      Signal s = silence(0.8f);
      for (int voice = 0; voice < 5; ++voice)
        syllable(s, 0.01f * voice, 0.75f, 130.0f + 37.0f * voice + (part == 3 ? 11 : 0), 500, 900, 1.0f);
      noise(s, rng, 0, 0.8f, 0.1f, 0.1f, 2, 0.3f);
      return s;
    }
    Signal s = silence(part == 2 ? 1.0f : 0.8f);  // intro swells, out dies away
    noise(s, rng, 0, static_cast<float>(s.size()) / kRate, 0.12f, part == 2 ? 0.6f : 0.01f, part == 2 ? 0 : 4, 1.0f);
    return s;
  }
  if (in(id, 0xD5, 0xE1)) {  // shouts and whistles
    Signal s = silence(0.45f);
    if (in(id, 0xD8, 0xDB)) {
      tone(s, 0, 0.45f, 2500 + 150 * v, 3000 + 150 * v, 3, 1.0f);
    } else {
      speech(s, id * 7, 2, 150 + 30 * v);
    }
    return s;
  }
  if (in(id, 0xF5, 0xF8)) {  // city engines
    Signal s = silence(1.0f);
    for (int h = 1; h <= 6; ++h) tone(s, 0, 1.0f, (60 + 8 * v) * h, (75 + 8 * v) * h, 2, 1.0f / h);
    noise(s, rng, 0, 1.0f, 0.1f, 0.2f, 2, 0.4f);
    return s;
  }
  if (in(id, 0xF9, 0xFB)) {  // horns
    Signal s = silence(0.45f);
    for (int h = 1; h <= 5; h += 2) {
      tone(s, 0, 0.45f, (400 + 30 * v) * h, (400 + 30 * v) * h, 1, 1.0f / h);
      tone(s, 0, 0.45f, (500 + 30 * v) * h, (500 + 30 * v) * h, 1, 0.8f / h);
    }
    return s;
  }
  if (id == 0xFC) {  // siren
    Signal s = silence(1.2f);
    tone(s, 0, 0.6f, 650, 1150, 0, 1.0f);
    tone(s, 0.6f, 0.6f, 1150, 650, 0, 1.0f);
    return s;
  }
  if (in(id, 0xFD, 0xFE)) {  // donkeys
    Signal s = silence(1.0f);
    for (int k = 0; k < 4; ++k) syllable(s, 0.25f * k, 0.22f, k % 2 ? 250 : 480, 700, 1200, 1.0f);
    return s;
  }
  if (in(id, 0xFF, 0x102)) {  // camels
    Signal s = silence(0.8f);
    syllable(s, 0, 0.8f, 90 + 10 * v, 400, 800, 1.0f);
    noise(s, rng, 0, 0.8f, 0.1f, 0.1f, 3, 0.5f);
    return s;
  }
  if (in(id, 0x103, 0x105)) {  // gulls
    Signal s = silence(0.3f);
    tone(s, 0, 0.3f, 1900 + 100 * v, 1200, 5, 1.0f);
    return s;
  }
  if (id == 0x106) {  // ship horn
    Signal s = silence(1.5f);
    tone(s, 0, 1.5f, 90, 90, 0.5f, 1.0f);
    tone(s, 0, 1.5f, 180, 180, 0.5f, 0.6f);
    return s;
  }
  if (id == 0x107) {  // cricket
    Signal s = silence(0.15f);
    for (int k = 0; k < 5; ++k) tone(s, 0.03f * k, 0.02f, 4500, 4500, 50, 1.0f);
    return s;
  }
  if (in(id, 0x108, 0x109)) {  // the hums: stadium and city
    Signal s = silence(1.2f);
    noise(s, rng, 0, 1.2f, id == 0x108 ? 0.05f : 0.03f, 0.001f, 0, 1.0f);
    tone(s, 0, 1.2f, id == 0x108 ? 100 : 55, id == 0x108 ? 100 : 55, 0, 0.2f);
    return s;
  }
  if (in(id, 0x10A, 0x110)) {  // birds, each as long as its gap in the ambience
    static constexpr float kLengths[] = {0.345f, 0.14f, 0.4f, 0.13f, 0.06f, 0.18f, 0.13f};
    const float length = kLengths[id - 0x10A];
    Signal s = silence(length);
    const float f = 2800.0f + 300.0f * static_cast<float>(id - 0x10A);
    const int chirps = std::max(1, static_cast<int>(length / 0.06f));
    for (int k = 0; k < chirps; ++k) tone(s, length * k / chirps, length / chirps * 0.8f, f, f * 1.3f, 10, 1.0f);
    return s;
  }
  if (in(id, 0x112, 0x114)) {  // line judges: "out", "let", "fault"
    Signal s = silence(0.35f);
    speech(s, id, id == 0x114 ? 2 : 1, 140);
    return s;
  }
  if (in(id, 0x115, 0x1EC)) {  // umpire phrases: even voices high, odd ones low
    const int voice = static_cast<int>((id - 0x115) % 8);
    const int k = static_cast<int>((id - 0x115) / 8);
    Signal s = silence(0.3f + 0.1f * static_cast<float>(k % 3));
    speech(s, id, 1 + k % 3, voice % 2 ? 120.0f + 5.0f * voice : 205.0f + 5.0f * voice);
    return s;
  }
  if (in(id, 0x1ED, 0x22C)) {  // grunts: sets 001..007 women, 002..008 men
    const int j = static_cast<int>((id - 0x1ED) / 8);
    const bool woman = j >= 4;
    Signal s = silence(0.2f + 0.02f * v);
    syllable(s, 0, static_cast<float>(s.size()) / kRate, (woman ? 250.0f : 130.0f) + 8.0f * (j % 4), 700, 1150, 1.0f);
    noise(s, rng, 0, 0.15f, 0.3f, 0.005f, 15, 0.4f);
    return s;
  }
  Signal s = silence(0.1f);
  tone(s, 0, 0.1f, 440, 440, 20, 1.0f);
  return s;
}

}  // namespace

std::vector<std::uint8_t> SynthesiseSample(std::uint32_t id) { return toWave(synthesise(id), id); }

std::vector<std::uint8_t> SceneBank(int scene) {
  const SoundTables& tables = ShippedSoundTables();
  std::vector<std::uint8_t> bank;
  if (scene < 0 || scene >= kSceneCount) return bank;
  for (const ArenaEntry& entry : tables.scenes[scene].list) {
    if (entry.id == kEffectEndId) break;
    const EffectRow* row = FindEffectRow(tables.effects, entry.id);
    if (!row || row->event) continue;  // events have no record
    soundwriter::AppendRecord(bank, entry.id, SynthesiseSample(entry.id));
  }
  return bank;
}

bool WriteSoundBanks(const std::filesystem::path& sfx) {
  for (int scene = 0; scene < kSceneCount; ++scene) {
    const std::vector<std::uint8_t> bank = SceneBank(scene);
    const std::filesystem::path path = sfx / ShippedSoundTables().scenes[scene].bank;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
    if (!out) {
      std::fprintf(stderr, "makedata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace makedata
