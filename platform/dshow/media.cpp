#include "platform/dshow/internal/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dsound/mixer_bridge.h"
#include "platform/win32/settings.h"

namespace platform::dshow {

namespace {

constexpr std::size_t kRingFrames = 44100;  // one second ahead of the mixer
// Beyond this the length is the container's word: finding it exactly would
// hold up the caller for too long.
constexpr std::int64_t kScanFrames = std::int64_t(600) * dsound::kMixRate;
// The container's figure is the file's word: beyond a day it is not believed
// (and longer would overflow the conversions to frames and back).
constexpr LONGLONG kLongestContainerUnits = LONGLONG(24) * 3600 * 10000000;
// No real frame decodes to this much: a few samples at a rate of a few hertz
// would otherwise ask for hundreds of megabytes of output at once.
constexpr int kLongestFrameOut = 10 * dsound::kMixRate;

void QuietFfmpeg() {
  static const bool once = [] {
    av_log_set_level(SettingOn(Setting::Debug) ? AV_LOG_WARNING : AV_LOG_QUIET);
    return true;
  }();
  (void)once;
}

bool ReferencesOtherFiles(const char* format) {
  static constexpr const char* kRefused[] = {"hls", "applehttp", "concat", "dash", "image2", "webm_dash_manifest"};
  for (const char* name : kRefused)
    if (std::strcmp(format, name) == 0) return true;
  return false;
}

}  // namespace

// ---- MediaReader

MediaReader::~MediaReader() {
  swr_free(&swr_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
}

bool MediaReader::open(const std::string& path) { return openFile(path) && openStreams(); }

int MediaReader::Probe(const std::string& path) {
  QuietFfmpeg();
  // What the first look of avformat_open_input sees: up to 2 KB, the same
  // name, and a format only when it is sure of it.
  constexpr std::size_t kFirstLook = 2048;
  std::vector<unsigned char> bytes(kFirstLook + AVPROBE_PADDING_SIZE, 0);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  const std::size_t got = std::fread(bytes.data(), 1, kFirstLook, file);
  std::fclose(file);
  const std::string url = "file:" + path;
  AVProbeData probe{};
  probe.filename = url.c_str();
  probe.buf = bytes.data();
  probe.buf_size = static_cast<int>(got);
  int score = AVPROBE_SCORE_RETRY;
  const AVInputFormat* format = av_probe_input_format2(&probe, 1, &score);
  if (!format) return -1;
  return ReferencesOtherFiles(format->name) ? 0 : 1;
}

bool MediaReader::openFile(const std::string& path) {
  QuietFfmpeg();
  // A music file is outside input: it is read as the one local file it is, and
  // formats that would open further files or URLs named inside it (playlists,
  // concatenation lists, image sequences) are refused.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + path;
  const int opened = avformat_open_input(&format_, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return false;
  return !ReferencesOtherFiles(format_->iformat->name);
}

bool MediaReader::openStreams() {
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_) return false;
  if (!openCodec()) {
    // A file without audio FFmpeg can decode still opens; it has nothing to render.
    swr_free(&swr_);
    avcodec_free_context(&codec_);
  }
  return true;
}

bool MediaReader::openCodec() {
  const AVCodec* decoder = nullptr;
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream_ < 0 || !decoder) return false;
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_ || avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar) < 0) return false;
  if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;
  if (codec_->sample_rate <= 0 || codec_->sample_rate > 768000 || codec_->ch_layout.nb_channels <= 0) return false;
  AVChannelLayout in{};
  if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&in, codec_->ch_layout.nb_channels);
  else if (av_channel_layout_copy(&in, &codec_->ch_layout) < 0)
    return false;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  const int rc = swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, dsound::kMixRate, &in, codec_->sample_fmt,
                                     codec_->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  return rc >= 0 && swr_init(swr_) >= 0;
}

bool MediaReader::convert(const AVFrame* frame, std::vector<float>& out) {
  const int in = frame ? frame->nb_samples : 0;
  const int room = swr_get_out_samples(swr_, in);
  if (room < 0 || room > kLongestFrameOut) return false;
  if (room == 0) return true;
  const std::size_t at = out.size();
  out.resize(at + 2 * static_cast<std::size_t>(room));
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
  const int got =
      swr_convert(swr_, &dst, room, frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, in);
  if (got < 0) {
    out.resize(at);
    return false;
  }
  out.resize(at + 2 * static_cast<std::size_t>(got));
  return true;
}

bool MediaReader::next(std::vector<float>& out) {
  if (!codec_ || done_) return false;
  for (;;) {
    const int rc = avcodec_receive_frame(codec_, frame_);
    if (rc == 0) {
      // A frame that does not match what the decoder was opened with is a broken stream.
      const bool ok = frame_->sample_rate == codec_->sample_rate &&
                      frame_->ch_layout.nb_channels == codec_->ch_layout.nb_channels &&
                      frame_->format == codec_->sample_fmt && convert(frame_, out);
      av_frame_unref(frame_);
      if (!ok) {
        done_ = true;
        return false;
      }
      return true;
    }
    if (rc != AVERROR(EAGAIN)) {
      // The end, or a stream that cannot be decoded further: what the resampler holds comes last.
      done_ = true;
      convert(nullptr, out);
      return !out.empty();
    }
    if (draining_) {
      done_ = true;
      return false;
    }
    const int read = av_read_frame(format_, packet_);
    if (read < 0) {
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index != stream_) {
      av_packet_unref(packet_);
      continue;
    }
    const int sent = avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
    }
  }
}

LONGLONG MediaReader::containerDuration() const {
  if (!format_ || format_->duration == AV_NOPTS_VALUE || format_->duration <= 0 ||
      format_->duration > kLongestContainerUnits / 10)
    return -1;
  return format_->duration * 10;  // microseconds to 100 ns
}

// ---- Track

std::shared_ptr<Track> Track::Open(const std::string& path) {
  // Only what tells a music file from anything else is read here; the rest
  // of the opening and the length are found on a thread of their own, so
  // that starting a track costs the caller next to nothing. A file whose
  // first bytes do not tell is opened here, as far as its format.
  std::unique_ptr<MediaReader> reader;
  switch (MediaReader::Probe(path)) {
    case 0: return nullptr;
    case 1: break;
    default:
      reader = std::make_unique<MediaReader>();
      if (!reader->openFile(path)) return nullptr;
  }
  std::shared_ptr<Track> track(new Track());
  track->path_ = path;
  track->scanner_ = std::thread(&Track::scan, track.get(), std::move(reader));
  return track;
}

Track::~Track() {
  stop();
  scanQuit_ = true;
  if (scanner_.joinable()) scanner_.join();
}

void Track::scan(std::unique_ptr<MediaReader> reader) {
  // The exact length is what the decoder gives; one pass finds it.
  std::vector<float> chunk;
  std::int64_t frames = 0;
  if (!reader) {
    reader = std::make_unique<MediaReader>();
    if (!reader->openFile(path_)) reader.reset();
  }
  if (reader && reader->openStreams()) {
    while (frames < kScanFrames && !scanQuit_ && reader->next(chunk)) {
      frames += static_cast<std::int64_t>(chunk.size() / 2);
      chunk.clear();
      if (frames > 0 && !audioKnown_) {
        std::lock_guard<std::mutex> lock(mutex_);
        audioKnown_ = true;
        scanned_.notify_all();
      }
    }
    frames += static_cast<std::int64_t>(chunk.size() / 2);
    if (frames >= kScanFrames) {
      const LONGLONG d = reader->containerDuration();
      if (d > 0) frames = std::max<std::int64_t>(frames, d * dsound::kMixRate / 10000000);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  frames_ = frames;
  audioKnown_ = lengthKnown_ = true;
  scanned_.notify_all();
}

bool Track::hasAudio() const {
  std::unique_lock<std::mutex> lock(mutex_);
  scanned_.wait(lock, [&] { return audioKnown_; });
  return frames_ > 0 || !lengthKnown_;
}

std::int64_t Track::frames() const {
  std::unique_lock<std::mutex> lock(mutex_);
  scanned_.wait(lock, [&] { return lengthKnown_; });
  return frames_;
}

void Track::start() {
  if (!hasAudio()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) return;
  quit_ = false;
  thread_ = std::thread(&Track::run, this);
}

void Track::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  // The next start decodes again from where playback stands.
  seekTo_ = position_;
  seekPending_ = true;
  count_ = 0;
  head_ = 0;
  finished_ = false;
}

void Track::seek(std::int64_t frame) {
  // The start needs no length, which may still be being found.
  const std::int64_t end = frame > 0 ? frames() : 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seekTo_ = std::clamp<std::int64_t>(frame, 0, end);
    position_ = seekTo_;
    seekPending_ = true;
    ++generation_;
    count_ = 0;
    head_ = 0;
    finished_ = false;
  }
  changed_.notify_all();
}

std::int64_t Track::position() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return position_;
}

bool Track::ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_ && count_ == 0 && !seekPending_;
}

std::size_t Track::read(float* out, std::size_t frames, bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wait && thread_.joinable())
    changed_.wait(lock, [&] { return count_ >= frames || (finished_ && !seekPending_) || quit_; });
  const std::size_t n = std::min(frames, count_);
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = ring_[2 * head_];
    out[2 * i + 1] = ring_[2 * head_ + 1];
    if (++head_ == kRingFrames) head_ = 0;
  }
  count_ -= n;
  position_ += static_cast<std::int64_t>(n);
  lock.unlock();
  if (n > 0) changed_.notify_all();
  return n;
}

void Track::run() {
  auto reader = std::make_unique<MediaReader>();
  std::vector<float> pending;
  std::size_t pendingAt = 0;  // floats of `pending` already in the ring
  bool readerDone = false;
  std::int64_t skip = 0;
  // The ring is made here rather than when the file is added; nothing reads
  // it before this thread has filled some of it.
  std::vector<float> ring(ring_.empty() ? 2 * kRingFrames : 0);
  std::unique_lock<std::mutex> lock(mutex_);
  if (ring_.empty()) ring_.swap(ring);
  while (!quit_) {
    if (seekPending_) {
      // Decoding from the start and dropping up to the target is exact for every format.
      seekPending_ = false;
      const std::uint64_t generation = generation_;
      skip = seekTo_;
      lock.unlock();
      reader = std::make_unique<MediaReader>();
      readerDone = !reader->open(path_) || !reader->hasAudio();
      pending.clear();
      pendingAt = 0;
      lock.lock();
      if (generation != generation_) continue;
      if (readerDone) finished_ = true;
      changed_.notify_all();
      continue;
    }
    if (finished_) {
      changed_.wait(lock);
      continue;
    }
    if (pendingAt < pending.size()) {
      const std::size_t space = kRingFrames - count_;
      if (space == 0) {
        changed_.wait(lock);
        continue;
      }
      const std::size_t n = std::min(space, (pending.size() - pendingAt) / 2);
      std::size_t tail = (head_ + count_) % kRingFrames;
      for (std::size_t i = 0; i < n; ++i) {
        ring_[2 * tail] = pending[pendingAt + 2 * i];
        ring_[2 * tail + 1] = pending[pendingAt + 2 * i + 1];
        if (++tail == kRingFrames) tail = 0;
      }
      pendingAt += 2 * n;
      count_ += n;
      changed_.notify_all();
      continue;
    }
    if (readerDone) {
      finished_ = true;
      changed_.notify_all();
      continue;
    }
    const std::uint64_t generation = generation_;
    lock.unlock();
    pending.clear();
    pendingAt = 0;
    readerDone = !reader->next(pending);
    if (skip > 0) {
      const std::size_t drop = std::min<std::size_t>(static_cast<std::size_t>(skip), pending.size() / 2);
      pendingAt = 2 * drop;
      skip -= static_cast<std::int64_t>(drop);
    }
    lock.lock();
    if (generation != generation_) {
      pending.clear();
      pendingAt = 0;
    }
  }
}

}  // namespace platform::dshow
