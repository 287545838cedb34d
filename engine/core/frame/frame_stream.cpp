// Frame lists: the frames of a hierarchy as a frame-list chunk (type 14)
// holds them, parents before children.
#include <cmath>
#include <cstring>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"

namespace {

constexpr float kFrameMatrixTolerance = 0.01f;
constexpr float kFrameMinDeterminant = 0.99f;
constexpr std::int32_t kInitialCapacity = 256;

float FloatAt(const std::uint8_t* bytes, std::size_t offset) {
  float value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

std::int32_t IntAt(const std::uint8_t* bytes, std::size_t offset) {
  std::uint32_t value = std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
                        std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
  return static_cast<std::int32_t>(value);
}

Vec3 VectorAt(const std::uint8_t* bytes, std::size_t offset) {
  return {FloatAt(bytes, offset), FloatAt(bytes, offset + 4), FloatAt(bytes, offset + 8)};
}

// Every frame built so far belongs to a hierarchy whose root was built too.
// A frame's descendants come after it, so walking backwards never meets a
// frame that an earlier destruction already freed.
void DestroyBuiltFrames(Frame** frames, std::int32_t built) {
  for (std::int32_t i = built - 1; i >= 0; --i) {
    if (frames[i]->parent == nullptr) DestroyFrameHierarchy(frames[i]);
  }
}

FrameList* FailRead(Frame** frames, std::int32_t built) {
  if (frames != nullptr) {
    DestroyBuiltFrames(frames, built);
    EngineFree(frames);
  }
  return nullptr;
}

}  // namespace

FrameList* ReadFrameList(BinaryStream* stream, FrameList* list, std::uint32_t* limit) {
  if (stream == nullptr || list == nullptr) {
    return SetError(ErrNullArgument);
  }
  std::uint32_t length = 0;
  std::uint32_t version = 0;
  if (!FindChunk(stream, kChunkStruct, &length, &version, limit)) return nullptr;
  if (limit != nullptr) *limit -= length;
  std::int32_t count = 0;
  if (length < sizeof count) {
    return SetError(ErrShortRead);
  }
  if (ReadStreamInts(stream, &count, sizeof count) == nullptr) return nullptr;
  // The count is the file's word: it must fit in the struct chunk it came in.
  if (count < 0 || static_cast<std::uint32_t>(count) > (length - sizeof count) / kFrameRecordSize) {
    return SetError(ErrShortRead);
  }

  // The array grows with the records actually read, so that a chunk that
  // only claims a large length costs no large allocation.
  Frame** frames = nullptr;
  std::int32_t capacity = 0;
  if (count > 0) {
    capacity = count < kInitialCapacity ? count : kInitialCapacity;
    const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(Frame*);
    frames = static_cast<Frame**>(EngineMalloc(bytes));
    if (frames == nullptr) {
      return SetError(ErrOutOfMemory);
    }
  }

  for (std::int32_t i = 0; i < count; ++i) {
    if (i == capacity) {
      const std::int32_t grown = capacity > count / 2 ? count : capacity * 2;
      const std::size_t bytes = static_cast<std::size_t>(grown) * sizeof(Frame*);
      auto* larger = static_cast<Frame**>(EngineRealloc(frames, bytes));
      if (larger == nullptr) {
        SetError(ErrOutOfMemory);
        return FailRead(frames, i);
      }
      frames = larger;
      capacity = grown;
    }
    std::uint8_t record[kFrameRecordSize];
    if (ReadStream(stream, record, sizeof record) != sizeof record) return FailRead(frames, i);
    const std::int32_t parent = IntAt(record, 48);
    if (parent < -1 || parent >= i) {
      SetError(ErrBadMode);  // Frame parent must be an earlier frame
      return FailRead(frames, i);
    }
    // NaN passes every tolerance test below (all comparisons are false) and
    // would be taken for an orthonormal matrix.
    for (std::size_t at = 0; at < 48; at += 4) {
      if (!std::isfinite(FloatAt(record, at))) {
        SetError(ErrBadMode);  // Frame matrix must be finite
        return FailRead(frames, i);
      }
    }
    Frame* frame = CreateFrame();
    if (frame == nullptr) return FailRead(frames, i);
    frames[i] = frame;
    Matrix& m = frame->model;
    m.right = VectorAt(record, 0);
    m.up = VectorAt(record, 12);
    m.at = VectorAt(record, 24);
    m.pos = VectorAt(record, 36);
    if (GetMatrixNormalError(&m) > kFrameMatrixTolerance || GetMatrixOrthogonalError(&m) > kFrameMatrixTolerance ||
        GetMatrixDeterminant(&m) < kFrameMinDeterminant) {
      m.flags &= ~kMatrixTypeFlags;
    } else {
      m.flags &= ~kMatrixIdentity;
    }
    // A root's own placement counts as a change too, so the first
    // synchronisation computes every world matrix of the hierarchy.
    MarkFrameDirty(frame);
    if (parent >= 0) AddChildFrame(frames[parent], frame);
  }
  // The struct chunk's length, not the records read, says where the
  // extension chunks begin.
  const std::uint32_t unread = length - sizeof count - static_cast<std::uint32_t>(count) * kFrameRecordSize;
  if (SkipStream(stream, unread) == nullptr) return FailRead(frames, count);

  for (std::int32_t i = 0; i < count; ++i) {
    if (ReadPluginData(&g_framePluginRegistry, stream, frames[i], limit) == nullptr) return FailRead(frames, count);
  }

  list->frames = frames;
  list->count = count;
  return list;
}

FrameList* FreeFrameList(FrameList* list) {
  if (list->count != 0 && list->frames != nullptr) EngineFree(list->frames);
  list->frames = nullptr;
  list->count = 0;
  return list;
}
