/*
 * Loads, clones, draws and edits a group of atomics through one held pointer. readFile only opens
 * and closes the stream; readStream finds the chunk and fills the handle. The edits at the end
 * send a callback over the atomics and hand it the value through a void pointer, and on an empty
 * handle they do nothing. Reads without textures swap an engine-wide callback, so one flag guards
 * them across all handles.
 */
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/geometry.h"
#include "handles/engine_handles.h"
#include "handles/handle_utils.h"

namespace {

// Set while a read without textures runs: the saved callback must not be
// overwritten by a second one.
bool s_readingWithoutTextures = false;

// Answers each texture request with null while a read without textures runs.
Texture* ReadNoTexture(const char*, const char*) { return nullptr; }

}  // namespace

int AtomicGroupHandle::readFile(const char* path, bool withTextures) {
  if (isValid()) return 1;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return -1;
  const int result = readStream(stream, withTextures);
  CloseStream(stream, nullptr);
  return result;
}

int AtomicGroupHandle::readStream(BinaryStream* stream, bool withTextures) {
  if (isValid()) return 1;
  if (stream == nullptr) return -1;
  std::uint32_t length = 0, version = 0;
  // A chunk with no body fails just like a missing one.
  if (!FindChunk(stream, kChunkAtomicGroup, &length, &version) || length == 0) return -1;
  if (withTextures) {
    object_ = ReadAtomicGroup(stream, &length);
    return isValid() ? 0 : -1;
  }
  if (s_readingWithoutTextures) return -1;
  s_readingWithoutTextures = true;
  const TextureReadCallback saved = GetTextureReadCallback();
  SetTextureReadCallback(ReadNoTexture);
  object_ = ReadAtomicGroup(stream, &length);
  // Put back before the result is looked at, so a failed read also leaves the engine with its
  // former callback.
  SetTextureReadCallback(saved);
  s_readingWithoutTextures = false;
  return isValid() ? 0 : -1;
}

int AtomicGroupHandle::clone(const AtomicGroupHandle& other) {
  if (isValid() || !other.isValid()) return -1;
  object_ = CloneAtomicGroup(other.group());
  return isValid() ? 0 : -1;
}

int AtomicGroupHandle::destroy() {
  if (!isValid()) return 0;
  // Has to come while the group still exists, as the next call destroys it.
  removeFromWorld();
  DestroyAtomicGroup(group());
  object_ = nullptr;
  return 0;
}

bool AtomicGroupHandle::render(bool whole, bool flaggedOnly) const {
  if (!isValid()) return false;
  if (whole) return RenderAtomicGroup(group()) != nullptr;
  // The callbacks only ever set this to false, so a group with no visible atomic still gives true.
  bool ok = true;
  ForEachAtomic(group(), flaggedOnly ? RenderFlaggedAtomicIfVisible : RenderAtomicIfVisible, &ok);
  return ok;
}

Frame* AtomicGroupHandle::rotateUpright(std::int32_t combine) const {
  if (!isValid()) return nullptr;
  const Vec3 xAxis{1, 0, 0};
  return RotateFrame(GetGroupFrame(group()), &xAxis, -90.0f, combine);
}

Atomic* AtomicGroupHandle::atomic(std::int32_t n) const {
  if (!isValid() || n < 0) return nullptr;
  // The search counts down: with n = 2 two atomics pass and the third is found. Past the end,
  // found stays null.
  NthAtomicSearch search{n, nullptr};
  ForEachAtomic(group(), FindNthAtomic, &search);
  return search.found;
}

std::int32_t AtomicGroupHandle::atomicCount() const { return isValid() ? CountAtomicsInGroup(group()) : 0; }

namespace {
// The callback receives the address of this local copy, so T must be the type it casts back to: a
// byte for atomic flags, 32 bits for geometry flags, RGBA for colours.
template <typename T>
void Walk(AtomicGroup* group, AtomicCallback callback, T value) {
  if (group != nullptr) ForEachAtomic(group, callback, &value);
}
}  // namespace

void AtomicGroupHandle::setAtomicFlags(std::uint8_t bits) const { Walk(group(), SetAtomicFlagCallback, bits); }
void AtomicGroupHandle::clearAtomicFlags(std::uint8_t bits) const { Walk(group(), ClearAtomicFlagCallback, bits); }
void AtomicGroupHandle::setGeometryFlags(std::uint32_t bits) const { Walk(group(), SetGeometryFlagCallback, bits); }
void AtomicGroupHandle::clearGeometryFlags(std::uint32_t bits) const { Walk(group(), ClearGeometryFlagCallback, bits); }

void AtomicGroupHandle::setRenderCallback(AtomicRenderCallback callback) const {
  // Here the function pointer itself travels as the data, not its address, so Walk would not fit.
  if (isValid()) ForEachAtomic(group(), SetAtomicRenderCallbackCallback, reinterpret_cast<void*>(callback));
}

void AtomicGroupHandle::setTexture(Texture* texture) const {
  if (isValid()) ForEachAtomic(group(), SetGeometryTextureCallback, texture);
}

void AtomicGroupHandle::setMaterialColour(const RGBA& colour) const {
  Walk(group(), SetAtomicMaterialColourCallback, colour);
}

void AtomicGroupHandle::setColour(const RGBA& colour) const { Walk(group(), SetPrelitColourCallback, colour); }
