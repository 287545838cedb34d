// The rally recorder: a ring of small typed messages (type, total length,
// payload) that the play mode and the players write each step, and that plays
// the end of a rally back to its listeners for the replay after a point.
#pragma once

#include <cstdint>
#include <memory>

class ReplayListener {
 public:
  virtual ~ReplayListener() = default;
  // message[0] type, message[1] total length, then the payload.
  virtual void onReplayMessage(const std::uint8_t* message) = 0;
};

class ReplayBuffer {
 public:
  static constexpr int kListeners = 5;
  static constexpr int kMaxMessage = 100;
  // The smallest ring that holds the largest message with its wrap marker, twice.
  static constexpr int kMinCapacity = 2 * (kMaxMessage + 2);

  enum Type : std::uint8_t { kFrame = 0, kListener = 1, kWrap = 2, kKey = 4, kLaunch = 19 };
  enum State { kIdle = 0, kRecording = 1, kSeeking = 2, kPlaying = 3 };

  ReplayBuffer() = default;
  virtual ~ReplayBuffer() = default;
  ReplayBuffer(const ReplayBuffer&) = delete;
  ReplayBuffer& operator=(const ReplayBuffer&) = delete;

  // Ignored unless recording with a buffer; a length outside 2..100 is refused.
  virtual void record(const std::uint8_t* message);

  // Frees a buffer already held first; -1 (and no buffer) when the size is
  // below kMinCapacity or the storage cannot be had.
  int allocate(int size);
  bool hasBuffer() const { return buffer_ != nullptr; }
  void freeBuffer();
  int setListener(int index, ReplayListener* listener);

  int startRecording();
  void stop() { state_ = kIdle; }
  void writeFrameMarker(float dt);
  // -1 for an index outside 0..4.
  int writeListenerMarker(int index);
  // -1 when a played step finds the stream broken (the buffer then stops).
  int step(float dt);
  bool hasData() const { return wrapped_ || write_ > 0; }
  int beginSeek(int stepsBefore, int* startStep, int* shooter);
  int beginPlayback(int steps);

  int state() const { return state_; }
  int readPosition() const { return read_; }
  int writePosition() const { return write_; }
  int capacity() const { return capacity_; }
  bool wrapped() const { return wrapped_; }
  bool started(int index) const { return index >= 0 && index < kListeners && started_[index]; }
  const std::uint8_t* data() const { return buffer_.get(); }

 private:
  int length(int at) const { return buffer_[at + 1]; }
  // A message that lies whole inside the ring with a length of at least 2.
  bool sound(int at) const;
  bool allStarted(const bool* started) const;
  // Moves the reader onto the next frame marker; false when the stream ends first.
  bool findFrame();
  int playStep(bool seeking);

  ReplayListener* listeners_[kListeners] = {};
  bool started_[kListeners] = {};
  int state_ = kIdle;
  int read_ = 0;
  int write_ = 0;
  bool wrapped_ = false;
  int capacity_ = 0;
  std::unique_ptr<std::uint8_t[]> buffer_;
  int stepCount_ = 0;
  int stepLimit_ = 0;
};
