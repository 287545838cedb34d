// The ids of the game's engine extensions. Each is also the chunk type of the
// extension's data in a stream: a sub-chunk of the owning object's extension
// chunk, or a top-level chunk for the tag lists.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kTagListPluginId = 0x17034901;
inline constexpr std::uint32_t kAtomicUserIdPluginId = 0x17034902;
inline constexpr std::uint32_t kGeometryQuadListPluginId = 0x17034905;
inline constexpr std::uint32_t kDepthSortedDrawListPluginId = 0x17034906;
inline constexpr std::uint32_t kDecalBatchesPluginId = 0x17034907;
inline constexpr std::uint32_t kAtomicOwnerPluginId = 0x17034908;
inline constexpr std::uint32_t kAtomicExtraBlockPluginId = 0x1703490A;
inline constexpr std::uint32_t kMaterialNamePluginId = 0x1703490C;
inline constexpr std::uint32_t kAtomicGroupVectorsPluginId = 0x1703490E;
inline constexpr std::uint32_t kRotationKeyFramesId = 0x1703490F;

// The block an extension attached to an object, at the offset its
// registration returned.
template <class T>
T* ExtensionData(void* object, std::int32_t offset) {
  return reinterpret_cast<T*>(static_cast<std::byte*>(object) + offset);
}
template <class T>
const T* ExtensionData(const void* object, std::int32_t offset) {
  return reinterpret_cast<const T*>(static_cast<const std::byte*>(object) + offset);
}
