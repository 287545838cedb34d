// The game's own data in the sample files, made by the game's extension
// writers: the sub-chunks an object's extensions write, and tag chunks.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/chunkwriter/model_writer.h"

struct PluginRegistry;
struct TagList;

namespace makedata {

// The sub-chunks of the game's extensions (ids 0x170349xx) that the object's
// extension chunk holds as the registry writes it; empty when the write fails.
std::vector<chunkwriter::SubChunkRecord> GameSubChunks(PluginRegistry* registry, const void* object);
// The material-name sub-chunk of a material of that name.
std::vector<chunkwriter::SubChunkRecord> MaterialNameSubChunks(const char* name);
// The user-id sub-chunk of an atomic of that id.
std::vector<chunkwriter::SubChunkRecord> AtomicUserIdSubChunks(std::int32_t id);
// The quad-list sub-chunk of a geometry of that many triangles whose quads
// pair the triangles given (first, second).
std::vector<chunkwriter::SubChunkRecord> QuadListSubChunks(std::int32_t triangles,
                                                           const std::vector<std::pair<int, int>>& quads);
// A tag chunk: its header and the list's body, or the header alone with
// length 0 for no list. False when a write fails.
bool AppendTagChunk(const TagList* list, std::vector<std::uint8_t>& bytes);

}  // namespace makedata
