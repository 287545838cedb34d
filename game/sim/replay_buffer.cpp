/*
 * Keeps a ring of typed messages and replays it step by step to registered listeners. While
 * recording, each step opens with a frame marker, and the messages after a listener marker belong
 * to that listener. write_ rests on a two-byte wrap marker that ends the stream, while read_ marks
 * the oldest message still whole, or the replay position. A replay goes from beginSeek, through
 * steps that bring the listeners up to the start point, to beginPlayback and further steps. Both
 * need the idle state, so recording has to be stopped first.
 */
#include "game/sim/replay_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "le_bytes.h"

namespace {

std::int32_t ReadInt(const std::uint8_t* at) {
  ByteReader r({at, 4});
  return r.i32();
}

}  // namespace

// The bounds test on at comes before length(), which reads the byte at at + 1. After freeBuffer
// the capacity is 0, so this fails before it touches the null buffer.
bool ReplayBuffer::sound(int at) const {
  if (at < 0 || at + 2 > capacity_) return false;
  const int n = length(at);
  return n >= 2 && at + n <= capacity_;
}

// Empty listener slots count as started, so with no listeners at all the answer is true.
bool ReplayBuffer::allStarted(const bool* started) const {
  for (int i = 0; i < kListeners; ++i)
    if (listeners_[i] != nullptr && !started[i]) return false;
  return true;
}

// Clears the listener table as well, so setListener has to be called after this, not before.
int ReplayBuffer::allocate(int size) {
  freeBuffer();
  std::fill(std::begin(listeners_), std::end(listeners_), nullptr);
  std::fill(std::begin(started_), std::end(started_), false);
  state_ = kIdle;
  read_ = write_ = 0;
  wrapped_ = false;
  stepCount_ = stepLimit_ = 0;
  if (size < kMinCapacity) return -1;
  buffer_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]());
  if (buffer_ == nullptr) return -1;
  capacity_ = size;
  buffer_[0] = kWrap;
  buffer_[1] = 2;
  return 0;
}

void ReplayBuffer::freeBuffer() {
  if (buffer_ == nullptr) return;
  state_ = kIdle;
  read_ = write_ = 0;
  wrapped_ = false;
  buffer_.reset();
  capacity_ = 0;
}

int ReplayBuffer::setListener(int index, ReplayListener* listener) {
  if (index < 0 || index >= kListeners) return -1;
  listeners_[index] = listener;
  return 0;
}

int ReplayBuffer::startRecording() {
  if (state_ != kIdle || buffer_ == nullptr) return -1;
  read_ = write_ = 0;
  wrapped_ = false;
  stepCount_ = stepLimit_ = 0;
  buffer_[0] = kWrap;
  buffer_[1] = 2;
  state_ = kRecording;
  return 0;
}

void ReplayBuffer::record(const std::uint8_t* message) {
  if (state_ != kRecording || buffer_ == nullptr || message == nullptr) return;
  // Checked before anything moves, so that a refused message changes nothing.
  const int n = message[1];
  if (n < 2 || n > kMaxMessage) return;
  // The 2 reserves room for the wrap marker behind the message, so write_ + 2 never passes the
  // capacity and the marker below fits. With a capacity of 204 and write_ at 100, a message of 100
  // needs 202 and stays; at write_ 103 it would need 205 and goes to the start.
  if (write_ + n + 2 > capacity_) {
    buffer_[write_] = kWrap;
    buffer_[write_ + 1] = 2;
    read_ = write_ = 0;
    wrapped_ = true;
  }
  // The reader gives up whole messages that the new one is about to cover; a
  // reader behind the writer in the same lap has nothing in the way.
  if (wrapped_ && read_ >= write_) {
    // The range to clear includes the new wrap marker. With write_ 0 and n 6 it ends at 8, so over
    // old messages of 6 bytes the reader goes 0, 6, 12 and lands on a whole one.
    const int end = write_ + n + 2;
    while (read_ < end && read_ < capacity_) {
      if (!sound(read_) || buffer_[read_] == kWrap) {
        read_ = 0;
        break;
      }
      read_ += length(read_);
    }
    if (read_ >= capacity_) read_ = 0;
  }
  std::memcpy(buffer_.get() + write_, message, static_cast<std::size_t>(n));
  write_ += n;
  buffer_[write_] = kWrap;
  buffer_[write_ + 1] = 2;
}

void ReplayBuffer::writeFrameMarker(float dt) {
  std::uint8_t m[6];
  ByteWriter w(m);
  w.u8(kFrame);
  w.u8(6);
  w.f32(dt);
  record(m);
}

int ReplayBuffer::writeListenerMarker(int index) {
  if (index < 0 || index >= kListeners) return -1;
  std::uint8_t m[6];
  ByteWriter w(m);
  w.u8(kListener);
  w.u8(6);
  w.i32(index);
  record(m);
  return 0;
}

// Skips other messages, following at most one wrap marker; a second one means the ring has been
// gone round without a frame. The caller must save read_ if it wants it back after a failure.
bool ReplayBuffer::findFrame() {
  bool turned = false;
  for (int walked = 0; walked <= 2 * capacity_;) {
    if (read_ == write_ || !sound(read_)) return false;
    const std::uint8_t type = buffer_[read_];
    if (type == kFrame) return true;
    if (type == kWrap) {
      if (turned) return false;
      turned = true;
      walked += capacity_ - read_;
      read_ = 0;
      continue;
    }
    walked += length(read_);
    read_ += length(read_);
  }
  return false;
}

// Plays one frame: the marker goes to every listener, then the messages up to the next frame
// marker go to the listener named last. Reaching write_ is a normal end, which returns 0 but
// leaves the state idle; only a broken stream gives -1.
int ReplayBuffer::playStep(bool seeking) {
  if (!sound(read_) || buffer_[read_] != kFrame) {
    state_ = kIdle;
    return -1;
  }
  for (ReplayListener* l : listeners_)
    if (l != nullptr) l->onReplayMessage(buffer_.get() + read_);
  int walked = length(read_);
  read_ += walked;
  int current = -1;
  while (read_ != write_) {
    // A length that cannot move the reader is as broken as a missing frame marker.
    if (!sound(read_) || walked > 2 * capacity_) {
      state_ = kIdle;
      return -1;
    }
    const std::uint8_t type = buffer_[read_];
    const int n = length(read_);
    if (type == kFrame) return 0;
    if (type == kWrap) {
      walked += capacity_ - read_;
      read_ = 0;
      continue;
    }
    if (type == kListener) {
      const std::int32_t index = n >= 6 ? ReadInt(buffer_.get() + read_ + 2) : -1;
      current = index >= 0 && index < kListeners ? index : -1;
    } else if (current >= 0 && listeners_[current] != nullptr) {
      // While seeking, a listener hears nothing until its first kKey or kLaunch message, then
      // receives everything. In playback the kKey messages are left out.
      if (seeking) {
        if (type == kKey || type == kLaunch) started_[current] = true;
        if (started_[current]) listeners_[current]->onReplayMessage(buffer_.get() + read_);
      } else if (type != kKey) {
        listeners_[current]->onReplayMessage(buffer_.get() + read_);
      }
    }
    walked += n;
    read_ += n;
  }
  state_ = kIdle;
  return 0;
}

int ReplayBuffer::step(float dt) {
  switch (state_) {
    case kRecording:
      writeFrameMarker(dt);
      ++stepCount_;
      return 0;
    case kSeeking: {
      const int r = playStep(true);
      ++stepCount_;
      if (r < 0) return -1;
      // The step limit alone does not end a seek: listeners still waiting for their first key or
      // launch keep it running, since beginPlayback refuses until all have started.
      if (state_ == kSeeking && allStarted(started_) && stepCount_ >= stepLimit_) state_ = kIdle;
      return 0;
    }
    case kPlaying: {
      const int r = playStep(false);
      ++stepCount_;
      if (r < 0) return -1;
      if (state_ == kPlaying && stepCount_ >= stepLimit_) state_ = kIdle;
      return 0;
    }
    default: return 0;
  }
}

// Scans the whole stream without playing it, then sets the number of steps to seek. On success
// read_ stays on the first frame marker; each failure after the search has begun puts it back.
int ReplayBuffer::beginSeek(int stepsBefore, int* startStep, int* shooter) {
  if (state_ != kIdle || buffer_ == nullptr || !hasData()) return -1;
  std::fill(std::begin(started_), std::end(started_), false);
  const int from = read_;
  if (!findFrame()) {
    read_ = from;
    return -1;
  }
  // Count the frames to each launch and to the moment every listener has had a key message.
  int frames = 0, lastLaunch = 0, previousLaunch = 0, lastShooter = -1, keyedAt = -1, current = -1;
  bool keyed[kListeners] = {};
  if (allStarted(keyed)) keyedAt = 0;
  int p = read_, walked = 0;
  while (p != write_) {
    if (!sound(p) || walked > 2 * capacity_) {
      read_ = from;
      return -1;
    }
    const std::uint8_t type = buffer_[p];
    const int n = length(p);
    if (type == kWrap) {
      walked += capacity_ - p;
      p = 0;
      continue;
    }
    if (type == kFrame) {
      ++frames;
    } else if (type == kListener) {
      const std::int32_t index = n >= 6 ? ReadInt(buffer_.get() + p + 2) : -1;
      current = index >= 0 && index < kListeners ? index : -1;
    } else if (type == kKey || type == kLaunch) {
      if (current >= 0) keyed[current] = true;
      if (keyedAt < 0 && allStarted(keyed)) keyedAt = frames;
      if (type == kLaunch && n >= 6) {
        previousLaunch = lastLaunch;
        lastLaunch = frames;
        lastShooter = ReadInt(buffer_.get() + p + 2);
      }
    }
    walked += n;
    p += n;
  }
  // With launches in frames 40 and 100 and stepsBefore 30, start is 70. Seeking plays frames 1 to
  // 70, and the last launch arrives on the 30th step of playback. The tests below demand two
  // launches at least stepsBefore apart, and every listener keyed by the start frame.
  const int start = lastLaunch - stepsBefore;
  if (previousLaunch <= 0 || lastLaunch <= 0 || lastLaunch - previousLaunch < stepsBefore || start <= 0 ||
      keyedAt < 0 || start < keyedAt) {
    read_ = from;
    return -1;
  }
  stepCount_ = 0;
  stepLimit_ = start;
  state_ = kSeeking;
  if (startStep != nullptr) *startStep = start;
  if (shooter != nullptr) *shooter = lastShooter;
  return 0;
}

// Continues from where the seek left read_, and relies on the started_ flags that the seek set.
int ReplayBuffer::beginPlayback(int steps) {
  if (state_ != kIdle || buffer_ == nullptr || !hasData()) return -1;
  const int from = read_;
  if (!findFrame() || !allStarted(started_) || read_ == write_) {
    read_ = from;
    return -1;
  }
  stepCount_ = 0;
  stepLimit_ = steps;
  state_ = kPlaying;
  return 0;
}
