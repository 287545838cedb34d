// A venue's own files in one stream: the world, model, crowd, court,
// collision world, prop markers and script that the venue loader reads by
// the venue's name, each under its extension. The form is the least that
// serves: a tag, a count, a directory of (extension, offset, size) and the
// bytes; every count, offset and size is checked before use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace packed_venue {

// The one venue the sample data also writes packed (the idle state loads it).
inline constexpr int kPackedStadium = 16;

inline constexpr char kTag[4] = {'V', 'P', 'K', '1'};
inline constexpr const char* kExtension = ".vpk";
inline constexpr std::uint32_t kMaxEntries = 16;
inline constexpr std::size_t kExtensionBytes = 8;  // terminated, e.g. ".bsp"
inline constexpr std::size_t kHeaderBytes = 8;
inline constexpr std::size_t kEntryBytes = kExtensionBytes + 8;

struct Entry {
  std::string extension;  // ".bsp", ".dff", ...
  std::vector<std::uint8_t> bytes;
};

// The extensions the venue loader reads by the venue's name, in its order.
const std::vector<std::string>& VenueExtensions();

std::vector<std::uint8_t> Pack(const std::vector<Entry>& entries);
// False for a stream that is truncated, too long for its directory, or has a
// bad tag, a count above kMaxEntries, an extension the loader does not read
// or twice, or an entry outside the stream; `out` is then left empty.
bool Unpack(std::span<const std::uint8_t> stream, std::vector<Entry>& out);

}  // namespace packed_venue
