// The sound banks of the sample data: one ".m2s" file per scene of the sound
// library's scene table, its records in list order, every sample synthesised.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace makedata {

// The WAVE file of a sample row (mono, 16-bit, 22,050 Hz); the same bytes on every run.
std::vector<std::uint8_t> SynthesiseSample(std::uint32_t id);

// The bytes of scene `scene`'s bank.
std::vector<std::uint8_t> SceneBank(int scene);

// Writes every bank into `sfx`; false with a message on stderr when a file cannot be written.
bool WriteSoundBanks(const std::filesystem::path& sfx);

}  // namespace makedata
