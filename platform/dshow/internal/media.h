// Inside the DirectShow layer: a music file opened with FFmpeg, and the
// decoder that turns it into 44,100 Hz stereo for the mixer on a thread of
// its own, through a ring that the mixer drains.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/wintypes.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

namespace platform::dshow {

// One pass over a file: demuxing, decoding and conversion to interleaved
// float stereo at 44,100 Hz. Not thread-safe; each user has its own.
class MediaReader {
 public:
  MediaReader() = default;
  ~MediaReader();
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  // False when FFmpeg cannot open the file; hasAudio() tells whether it has a decodable audio stream.
  bool open(const std::string& path);
  // The two halves of open(): the file's format (false for none, or one that
  // would open other files), then its streams and decoder.
  bool openFile(const std::string& path);
  bool openStreams();
  // From the file's first bytes alone: 1 when they name a format FFmpeg would
  // open it as, 0 when that format is refused (see openFile), -1 when they do
  // not tell.
  static int Probe(const std::string& path);
  bool hasAudio() const { return codec_ != nullptr; }
  // Appends the next decoded samples to `out`; false at the end of the stream
  // or at the first error (a broken file ends where it breaks).
  bool next(std::vector<float>& out);
  // The presentation time of the first decoded sample, in stream units, for seeking.
  std::int64_t firstPts() const { return firstPts_; }
  void setFirstPts(std::int64_t pts) { firstPts_ = pts; }
  // The container's idea of the length, 100-ns units, -1 when it has none
  // or claims more than a day.
  LONGLONG containerDuration() const;

 private:
  bool openCodec();
  bool convert(const AVFrame* frame, std::vector<float>& out);
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  bool draining_ = false;
  bool done_ = false;
  bool sawFrame_ = false;
  std::int64_t firstPts_ = INT64_MIN;
  std::int64_t lastSeekFrame_ = -1;
};

// The decoded track of one source filter: its length, found by decoding it
// once on a thread of its own from when the file is opened, and the playback
// ring. The mixer side reads with the mixer lock held; neither the scanning
// nor the decoder thread takes that lock.
class Track {
 public:
  // Null when FFmpeg cannot open the file.
  static std::shared_ptr<Track> Open(const std::string& path);
  ~Track();

  // Whether the file decodes to anything; waits for its first samples.
  bool hasAudio() const;
  // The playable length in output frames; waits until the scan has found it.
  std::int64_t frames() const;

  // Starts or stops the decoder thread (a renderer is connected or not).
  void start();
  void stop();
  // Playback restarts at `frame` (clamped to the length); the ring is emptied.
  void seek(std::int64_t frame);
  // Frames played since the start of the track.
  std::int64_t position() const;
  // Takes up to `frames` frames into `out` (interleaved), advancing the
  // position; with `wait`, waits until the decoder has them or has ended.
  // Returns the frames taken; fewer than asked at the end (or on an underrun).
  std::size_t read(float* out, std::size_t frames, bool wait);
  // The decoder has ended and everything it gave was played.
  bool ended() const;

 private:
  Track() = default;
  void run();
  void scan(std::unique_ptr<MediaReader> reader);

  std::string path_;
  std::int64_t firstPts_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // the scan: frames_ holds once lengthKnown_ is set; audioKnown_ is set at
  // the first samples or with the length
  mutable std::condition_variable scanned_;
  std::thread scanner_;
  std::atomic<bool> scanQuit_{false};
  bool audioKnown_ = false, lengthKnown_ = false;
  std::int64_t frames_ = 0;
  std::thread thread_;
  bool quit_ = false;
  bool finished_ = false;         // the decoder reached the end (or broke) for this generation
  std::uint64_t generation_ = 0;  // bumped by every seek
  std::int64_t seekTo_ = 0;
  bool seekPending_ = true;
  std::vector<float> ring_;  // interleaved frames, capacity kRingFrames
  std::size_t head_ = 0, count_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace platform::dshow
