// The music of the sample data: the 16 tracks of the music player,
// synthesised from simple waveforms and encoded to ".wma" with FFmpeg's own
// WMA encoder in an ASF file, the same bytes on every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace makedata {

struct MusicTrack {
  const char* file;  // under music\, as the music player names it
  double seconds;
  int bpm;
  int root;    // MIDI note of the key
  bool minor;  // minor or major pentatonic
  int voice;   // 0 sine, 1 triangle, 2 soft square
};

std::span<const MusicTrack> MusicTracks();

// Interleaved stereo float samples at `rate`, peak below 0.7.
std::vector<float> SynthesiseTrack(const MusicTrack& track, int rate);

// The stereo samples as a WMA (version 2) stream in an ASF file; false with
// the reason in `error`.
bool EncodeWma(std::span<const float> stereo, int rate, std::vector<std::uint8_t>& file, std::string& error);

// Writes every track into `music`; false with a message on stderr when one fails.
bool WriteMusic(const std::filesystem::path& music);

}  // namespace makedata
