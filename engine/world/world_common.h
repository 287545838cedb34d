// What the world objects share: their module ids, the error helper that
// records errors of the world source, surface coefficients and small list
// helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/frame/surface.h"

#include "engine/core/frame/frame_ring.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"

inline constexpr std::uint32_t kMaterialModuleId = 0x501;
inline constexpr std::uint32_t kMeshModuleId = 0x502;
inline constexpr std::uint32_t kGeometryModuleId = 0x503;
inline constexpr std::uint32_t kAtomicModuleId = 0x504;
inline constexpr std::uint32_t kLightModuleId = 0x505;
inline constexpr std::uint32_t kWorldModuleId = 0x507;
inline constexpr std::uint32_t kPlacementModuleId = 0x509;
inline constexpr std::uint32_t kWorldSectorModuleId = 0x50A;
inline constexpr std::uint32_t kWorldPipelineModuleId = 0x50B;
inline constexpr std::uint32_t kMeshExtensionId = 0x50E;
inline constexpr std::uint32_t kNativeDataExtensionId = 0x510;
inline constexpr std::uint32_t kRenderRightsExtensionId = 0x1F;
inline constexpr std::uint32_t kGroupLinkPluginId = 0x10;

// World codes (source 2).
inline constexpr std::uint32_t ErrGroupInWorld = 3;
inline constexpr std::uint32_t ErrGroupInNoWorld = 4;
inline constexpr std::uint32_t ErrAtomicWithoutFrame = 5;
inline constexpr std::uint32_t ErrGeometryVertexCount = 6;
// A count, index, flag or value read from a file that the data cannot hold.
inline constexpr std::uint32_t ErrBadModelData = 7;
// An object added to a world it is already in.
inline constexpr std::uint32_t ErrAlreadyPlaced = 8;

// Records {2, code} (a shared code is stored without source) and refuses.
inline Refusal SetWorldError(std::uint32_t code) {
  const ErrorRecord record{kErrorSourceWorld, code};
  SetEngineError(&record);
  return {};
}

// The record that holds `link` as its member at byte `offset`.
template <typename T>
T* FromLink(ListLink* link, std::size_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(link) - offset);
}
template <typename T>
T* PluginBlock(void* object, std::int32_t offset) {
  return reinterpret_cast<T*>(static_cast<std::byte*>(object) + offset);
}

// Reads a little-endian word at p.
inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline float LoadF32(const std::uint8_t* p) {
  const std::uint32_t bits = LoadU32(p);
  float value;
  __builtin_memcpy(&value, &bits, 4);
  return value;
}

// Frees the render data an object keeps in its slot (an arena entry or one
// read with the object), its destroy callback included, and clears the slot.
void FreeOwnedResourceEntry(void** slot);

struct BinaryStream;
// Finds the struct chunk of a container (charging *limit with its header and
// body), reads the first `wanted` bytes of it into `out` (at most `wanted`,
// at least `minimum`) and gives the body's length; the rest of the struct is
// left unread for the caller. Records the version and short-struct errors.
bool ReadWorldStruct(BinaryStream* stream, std::uint32_t* limit, std::uint8_t* out, std::uint32_t minimum,
                     std::uint32_t wanted, std::uint32_t* bodyLength);
// FindChunk inside *limit with the world source's version error; on success
// *limit no longer counts the chunk's body either.
bool FindWorldChunk(BinaryStream* stream, std::uint32_t type, std::uint32_t* length, std::uint32_t* limit);
