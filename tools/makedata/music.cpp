/*
 * Builds each track of a fixed table as float samples and turns them into WMA files on disk.
 * WriteMusic drives it: for each table entry SynthesiseTrack mixes a melody, a closing note and a
 * bass line into one interleaved stereo buffer, and EncodeWma passes that buffer through FFmpeg's
 * encoder and ASF muxer into a byte vector, which is then written out. The muxer reaches the
 * vector through the WritePacket and Seek callbacks, which share a Writer. Randomness comes from a
 * generator seeded by the track itself, and the FFmpeg bit-exact flags are set, so that runs
 * repeat.
 */
#include "tools/makedata/music.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace makedata {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Jingles are short, the match and menu tunes longer; track 2 (the intro)
// lasts 12 s and track 13 (the main menu) is whole bars so that it loops.
constexpr MusicTrack kTracks[] = {
    {"Jin_Game_Loose.wma", 5.0, 84, 57, true, 1}, {"Jin_Game_Win.wma", 6.0, 132, 60, false, 2},
    {"Jin_Intro.wma", 12.0, 120, 62, false, 2},   {"Jin_Prac_Loose.wma", 4.0, 90, 55, true, 0},
    {"Jin_Prac_Win.wma", 5.0, 140, 64, false, 1}, {"Mus_Challenge.wma", 40.0, 128, 52, true, 2},
    {"Mus_Champ.wma", 30.0, 136, 60, false, 2},   {"Mus_IG1.wma", 45.0, 112, 57, true, 1},
    {"Mus_IG2.wma", 50.0, 118, 59, false, 0},     {"Mus_IG3.wma", 40.0, 124, 55, true, 2},
    {"Mus_IG4.wma", 55.0, 104, 62, false, 1},     {"Mus_IG5.wma", 35.0, 130, 53, true, 0},
    {"Mus_IG6.wma", 60.0, 116, 58, false, 2},     {"Mus_Main.wma", 32.0, 120, 60, false, 1},
    {"Mus_P1.wma", 25.0, 100, 64, true, 0},       {"Mus_P2.wma", 25.0, 108, 57, false, 1},
};

// Equal temperament around MIDI note 69 at 440 Hz: twelve steps double the frequency, so 57 gives
// 220 Hz.
double Frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// The phase counts cycles, not radians, so callers pass frequency times seconds.
double Wave(int voice, double phase) {
  const double x = 2 * kPi * phase;
  switch (voice) {
    case 1: {
      const double f = phase - std::floor(phase);
      // Rises from -1 to 1 over the first half cycle and falls back over the second; both branches
      // meet at 1 when f is 0.5.
      return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
    }
    // The first three odd harmonics of a square wave, scaled so that the sum stays within -1 to 1.
    case 2: return (std::sin(x) + std::sin(3 * x) / 3 + std::sin(5 * x) / 5) * 0.8;
    default: return std::sin(x);
  }
}

// A short attack and a decay to the end of the note, so notes never click.
double Envelope(double t, double length) {
  if (t < 0 || t >= length) return 0;
  // The caps of a quarter keep attack and release from overlapping in very short notes: a 0.02 s
  // note gets 0.005 s of each.
  const double attack = std::min(0.01, length / 4), release = std::min(0.05, length / 4);
  if (t < attack) return t / attack;
  if (t > length - release) return (length - t) / release;
  return 1.0 - 0.4 * (t / length);
}

// A linear congruential generator that relies on unsigned 32-bit wrap-around. Its low bits repeat
// quickly, so callers take the top ones by shifting.
struct Lcg {
  std::uint32_t state;
  std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

// The growing output and the muxer's position in it, which may lie before the end after a seek.
// The vector is borrowed and must outlive the AVIOContext.
struct Writer {
  std::vector<std::uint8_t>* bytes;
  std::int64_t pos = 0;
};

int WritePacket(void* opaque, std::uint8_t* buf, int size) {
  auto* w = static_cast<Writer*>(opaque);
  auto& b = *w->bytes;
  // Grow only when the write passes the end, since after a seek back the muxer overwrites bytes
  // already there.
  if (static_cast<std::size_t>(w->pos) + size > b.size()) b.resize(w->pos + size);
  std::memcpy(b.data() + w->pos, buf, size);
  w->pos += size;
  return size;
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
  auto* w = static_cast<Writer*>(opaque);
  const auto size = static_cast<std::int64_t>(w->bytes->size());
  // With AVSEEK_SIZE FFmpeg asks for the total size and the position must not move.
  if (whence == AVSEEK_SIZE) return size;
  whence &= ~AVSEEK_FORCE;
  std::int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? w->pos + offset : size + offset;
  if (to < 0) return -1;
  w->pos = to;
  return to;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

std::span<const MusicTrack> MusicTracks() { return kTracks; }

// The music plays under the match's sounds, which the mixer adds to it: it
// peaks near 0.4 of full scale.
constexpr double kMelodyLevel = 0.21, kBassLevel = 0.165;

std::vector<float> SynthesiseTrack(const MusicTrack& track, int rate) {
  static constexpr int kMajor[] = {0, 2, 4, 7, 9, 12, 14, 16};
  static constexpr int kMinor[] = {0, 3, 5, 7, 10, 12, 15, 17};
  const int* scale = track.minor ? kMinor : kMajor;
  const auto frames = static_cast<std::size_t>(track.seconds * rate);
  std::vector<float> out(2 * frames, 0.0f);
  const double beat = 60.0 / track.bpm;
  // Seeding from root and tempo gives a track the same tune on every run; changing either changes
  // its melody.
  Lcg rng{static_cast<std::uint32_t>(track.root * 7919 + track.bpm)};

  // The melody: eighth and quarter notes walking the pentatonic scale, ending on the root.
  int degree = 0;
  // Notes start only before the last two beats, but one may ring into the closing note: at 120 bpm
  // over 32 s, a quarter note from 30.75 s ends at 31.25 s, while the closing note starts at 31 s.
  // The samples are added, so both sound.
  for (double t = 0; t < track.seconds - 2 * beat;) {
    // The top four bits give 0 to 15, so ten values in sixteen choose an eighth note.
    const double length = (rng.next() >> 28) < 10 ? beat / 2 : beat;
    // A step of -3 to +4 along the scale, clamped to the eight entries of the table: from degree
    // 6, a step of +4 stops at 7.
    degree = std::clamp(degree + static_cast<int>(rng.next() >> 29) - 3, 0, 7);
    const double f = Frequency(track.root + 12 + scale[degree]);
    const auto first = static_cast<std::size_t>(t * rate);
    const auto last = std::min(frames, static_cast<std::size_t>((t + length) * rate));
    for (std::size_t i = first; i < last; ++i) {
      const double lt = static_cast<double>(i - first) / rate;
      const double v = kMelodyLevel * Envelope(lt, length) * Wave(track.voice, f * lt);
      // The melody leans to the right channel and the bass, further down, to the left.
      out[2 * i] += static_cast<float>(v * 0.8);
      out[2 * i + 1] += static_cast<float>(v);
    }
    t += length;
  }
  // The closing root note and a bass on every beat: root, fifth, octave, fifth.
  // (A track shorter than the closing note is that note alone.)
  const double closing = std::min(2 * beat, track.seconds);
  // The closing note is never longer than the track, so this start cannot be negative.
  const auto endFirst = static_cast<std::size_t>((track.seconds - closing) * rate);
  for (std::size_t i = endFirst; i < frames; ++i) {
    const double lt = static_cast<double>(i - endFirst) / rate;
    const double v = kMelodyLevel * Envelope(lt, closing) * Wave(track.voice, Frequency(track.root + 12) * lt);
    out[2 * i] += static_cast<float>(v * 0.8);
    out[2 * i + 1] += static_cast<float>(v);
  }
  static constexpr int kBass[] = {0, 7, 12, 7};
  int n = 0;
  // The small tolerance keeps a last beat that ends exactly with the track despite rounding in the
  // repeated sum, as with the sixth beat of 4 s at 90 bpm. A final part of a beat gets no bass.
  for (double t = 0; t + beat <= track.seconds + 1e-9; t += beat, ++n) {
    const double f = Frequency(track.root - 12 + kBass[n % 4]);
    const auto first = static_cast<std::size_t>(t * rate);
    const auto last = std::min(frames, static_cast<std::size_t>((t + beat) * rate));
    for (std::size_t i = first; i < last; ++i) {
      const double lt = static_cast<double>(i - first) / rate;
      const double v = kBassLevel * Envelope(lt, beat) * std::sin(2 * kPi * f * lt);
      out[2 * i] += static_cast<float>(v);
      out[2 * i + 1] += static_cast<float>(v * 0.8);
    }
  }
  // Where all three parts overlap, the right channel is bounded by 0.21 + 0.21 + 0.165 = 0.585, so
  // nothing needs clipping.
  return out;
}

bool EncodeWma(std::span<const float> stereo, int rate, std::vector<std::uint8_t>& file, std::string& error) {
  file.clear();
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  const AVOutputFormat* asf = av_guess_format("asf", nullptr, nullptr);
  if (!codec || !asf) {
    error = "FFmpeg has no WMA encoder or ASF muxer";
    return false;
  }
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  AVFormatContext* out = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  Writer writer{&file};
  const int ioSize = 64 * 1024;
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
  // Opened for writing, hence no read callback. Seeking lets the muxer return to its header and
  // fill in the final sizes.
  AVIOContext* io = avio_alloc_context(ioBuffer, ioSize, 1, &writer, nullptr, &WritePacket, &Seek);
  int rc = 0;
  auto fail = [&](const char* step) {
    error = std::string(step) + ": " + AvError(rc);
    return false;
  };
  // The steps run in a lambda so that every early return still reaches the clean-up below.
  bool ok = [&] {
    if (!enc || !frame || !packet || !io) return error = "out of memory", false;
    enc->sample_rate = rate;
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&enc->ch_layout, 2);
    enc->bit_rate = 96000;
    enc->flags |= AV_CODEC_FLAG_BITEXACT;
    if ((rc = avcodec_open2(enc, codec, nullptr)) < 0) return fail("opening the encoder");
    if ((rc = avformat_alloc_output_context2(&out, asf, nullptr, nullptr)) < 0) return fail("the ASF muxer");
    out->pb = io;
    out->flags |= AVFMT_FLAG_BITEXACT;
    AVStream* st = avformat_new_stream(out, nullptr);
    if (!st) return error = "no stream", false;
    st->time_base = AVRational{1, rate};
    if ((rc = avcodec_parameters_from_context(st->codecpar, enc)) < 0) return fail("stream parameters");
    if ((rc = avformat_write_header(out, nullptr)) < 0) return fail("writing the header");

    // Moves all finished packets to the muxer. EAGAIN (more input wanted) and EOF (fully flushed)
    // are the normal ways to stop; any other code stays in rc for the message.
    auto drain = [&]() {
      while ((rc = avcodec_receive_packet(enc, packet)) == 0) {
        // Writing the header may change the stream's time base, so timestamps are converted from
        // the encoder's.
        av_packet_rescale_ts(packet, enc->time_base, st->time_base);
        packet->stream_index = 0;
        if ((rc = av_interleaved_write_frame(out, packet)) < 0) return false;
      }
      return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
    };
    const std::size_t frames = stereo.size() / 2;
    const int chunk = enc->frame_size > 0 ? enc->frame_size : 2048;
    for (std::size_t at = 0; at < frames; at += chunk) {
      // The last chunk may be short: 1411200 frames in chunks of 2048 leave 128.
      const int n = static_cast<int>(std::min<std::size_t>(chunk, frames - at));
      // The encoder may still hold the previous buffer, so each round drops this reference and
      // allocates anew; unref also resets the fields, which are therefore set again.
      av_frame_unref(frame);
      frame->nb_samples = n;
      frame->format = AV_SAMPLE_FMT_FLTP;
      frame->sample_rate = rate;
      av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
      if ((rc = av_frame_get_buffer(frame, 0)) < 0) return fail("a frame");
      auto* l = reinterpret_cast<float*>(frame->data[0]);
      auto* r = reinterpret_cast<float*>(frame->data[1]);
      for (int i = 0; i < n; ++i) {
        // The encoder takes planar floats, one plane per channel, so the interleaved pairs are
        // split.
        l[i] = stereo[2 * (at + i)];
        r[i] = stereo[2 * (at + i) + 1];
      }
      frame->pts = static_cast<std::int64_t>(at);
      if ((rc = avcodec_send_frame(enc, frame)) < 0) return fail("encoding");
      if (!drain()) return fail("writing a packet");
    }
    // A null frame marks the end of input and makes the encoder release what it has buffered; this
    // must come before the trailer.
    if ((rc = avcodec_send_frame(enc, nullptr)) < 0) return fail("flushing the encoder");
    if (!drain()) return fail("writing a packet");
    if ((rc = av_write_trailer(out)) < 0) return fail("writing the trailer");
    avio_flush(io);
    return true;
  }();
  if (out) avformat_free_context(out);
  if (io) {
    // The buffer is freed through the context because FFmpeg may have replaced the one first
    // passed in.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  // On failure the caller gets an empty vector, not a partial stream.
  if (!ok) file.clear();
  return ok;
}

// Stops at the first failure and leaves the tracks already written in place. The folder must
// exist, as nothing here creates it.
bool WriteMusic(const std::filesystem::path& music) {
  for (const MusicTrack& track : kTracks) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    const std::filesystem::path path = music / track.file;
    if (!EncodeWma(SynthesiseTrack(track, 44100), 44100, bytes, error)) {
      std::fprintf(stderr, "makedata: cannot encode %s: %s\n", path.c_str(), error.c_str());
      return false;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
      std::fprintf(stderr, "makedata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace makedata
