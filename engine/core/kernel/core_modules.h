// The thirteen core modules, registered on the engine registry by InitEngine.
#pragma once

#include <cstdint>

// Ids of the core modules that have no header of their own yet; the others are
// named by their module's header (kVectorModuleId, kMatrixModuleId, ...).
inline constexpr std::uint32_t kErrorModuleId = 0x40F;
inline constexpr std::uint32_t kOpenCounterModuleId = 0x40D;
inline constexpr std::uint32_t kArenaModuleId = 0x40B;

// False when any registration failed.
bool RegisterCoreModules();

// Hands the device's gamma to the image module when the engine starts.
void ApplyStartGamma(float gamma);
