// The music player: one track at a time through a filter graph, looped or
// not, with a volume, a fade-out, a cross-fade to a queued track, pause and
// resume, and the end of a track polled from the update.
#include <cmath>

#include "platform/dshow/dshow.h"
#include "sound/sondrel.h"

const std::array<const char*, kMusicTrackCount> kMusicTrackTable = {
    "Jin_Game_Loose.wma", "Jin_Game_Win.wma",  "Jin_Intro.wma", "Jin_Prac_Loose.wma",
    "Jin_Prac_Win.wma",   "Mus_Challenge.wma", "Mus_Champ.wma", "Mus_IG1.wma",
    "Mus_IG2.wma",        "Mus_IG3.wma",       "Mus_IG4.wma",   "Mus_IG5.wma",
    "Mus_IG6.wma",        "Mus_Main.wma",      "Mus_P1.wma",    "Mus_P2.wma"};

namespace {

template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// UTF-16 of a path, at most 260 units with the terminator. The path's bytes
// are the file system's names, UTF-8 here; a byte that starts no valid
// sequence stands for itself.
std::u16string widen(const std::string& path) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(path.data());
  const std::size_t n = path.size();
  for (std::size_t i = 0; i < n;) {
    char32_t c = p[i];
    std::size_t length = 1;
    const std::size_t tail = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
    if (tail > 0 && i + tail < n) {
      char32_t v = c & (0x3F >> tail);
      bool valid = true;
      for (std::size_t k = 1; k <= tail; ++k) {
        valid = valid && (p[i + k] & 0xC0) == 0x80;
        v = (v << 6) | (p[i + k] & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF are no characters.
      constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
      if (valid && v >= kLeast[tail] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
        c = v;
        length = 1 + tail;
      }
    }
    const std::size_t units = c >= 0x10000 ? 2 : 1;
    if (out.size() + units > 259) break;
    if (units == 2) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return out;
}

}  // namespace

SondrelResult Sondrel::initMusic(int) {
  if (!config_.music) return SN_OK;
  if (FAILED(CoInitialize(nullptr))) return SN_FAILED_DSHOW_COINITIALIZE;
  music_.comInitialised = true;
  if (failed(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&music_.graph)))) {
    music_.graph = nullptr;
    return SN_FAILED_DSHOW_GRAPHBUILDER;
  }
  if (failed(music_.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&music_.control)))) {
    music_.control = nullptr;
    return SN_FAILED_DSHOW_MEDIACONTROL;
  }
  if (failed(music_.graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&music_.seeking)))) {
    music_.seeking = nullptr;
    return SN_FAILED_DSHOW_MEDIASEEKING;
  }
  if (failed(music_.graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&music_.events)))) {
    music_.events = nullptr;
    return SN_FAILED_DSHOW_MEDIAEVENT;
  }
  if (failed(music_.graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&music_.audio)))) {
    music_.audio = nullptr;
    return SN_FAILED_DSHOW_BASICAUDIO;
  }
  music_.trackLoaded = false;
  music_.initialised = true;
  return SN_OK;
}

SondrelResult Sondrel::shutdownMusic() {
  if (music_.control) music_.control->Stop();
  music_.initialised = false;
  music_.running = music_.trackLoaded = music_.fading = music_.queued = music_.pausedRunning = false;
  music_.lengthPending = false;
  release(music_.newSource);
  release(music_.source);
  release(music_.seeking);
  release(music_.control);
  release(music_.events);
  release(music_.audio);
  release(music_.graph);
  if (music_.comInitialised) CoUninitialize();
  music_.comInitialised = false;
  return SN_OK;
}

// The track being added leaves the graph again, and the graph is stopped.
SondrelResult Sondrel::dropNewTrack(SondrelResult code) {
  if (music_.newSource) {
    music_.graph->RemoveFilter(music_.newSource);
    release(music_.newSource);
  }
  if (music_.control) music_.control->Stop();
  music_.running = false;
  return store(code);
}

SondrelResult Sondrel::playMusic(int track, bool loop) {
  if (!config_.music || !music_.initialised) return SN_OK;
  if (track < 0 || track >= kMusicTrackCount) return store(kSondrelTrackOutOfRange);
  const std::string path = musicFolder_ + kMusicTrackTable[track];
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return store(SN_FAILED_FILENOTFOUND);
  music_.looping = loop;
  music_.fading = false;
  music_.fadeLevel = 1000;
  music_.pausedRunning = false;

  // The graph is about to change: the loaded track's length is taken first.
  readTrackLength();
  const std::u16string wide = widen(path);
  if (failed(music_.graph->AddSourceFilter(wide.c_str(), wide.c_str(), &music_.newSource))) {
    music_.newSource = nullptr;
    return store(SN_FAILED_ADDSOURCEFILTER);
  }
  if (music_.trackLoaded && failed(music_.control->Stop())) return dropNewTrack(kSondrelMusicStopFailed);
  music_.running = false;
  music_.trackLoaded = true;

  // the new source's first pin
  IEnumPins* pins = nullptr;
  if (failed(music_.newSource->EnumPins(&pins)) || !pins) return dropNewTrack(SN_FAILED_PINSENUMINTERFACE);
  IPin* pin = nullptr;
  ULONG fetched = 0;
  const HRESULT next = pins->Next(1, &pin, &fetched);
  pins->Release();
  if (failed(next) || fetched == 0) return dropNewTrack(SN_FAILED_FINDPIN);
  if (!pin) return dropNewTrack(SN_FAILED_LOCATESTREAM1);

  // The previous track's source leaves; the renderer chain stays.
  if (music_.source) {
    music_.graph->RemoveFilter(music_.source);
    release(music_.source);
  }
  music_.source = music_.newSource;
  music_.newSource = nullptr;

  const HRESULT rendered = music_.graph->Render(pin);
  pin->Release();
  if (failed(rendered)) {
    music_.newSource = music_.source;
    music_.source = nullptr;
    return dropNewTrack(SN_FAILED_RENDERFILTERS);
  }

  // Music keeps playing while the window lacks the focus.
  IEnumFilters* filters = nullptr;
  if (!failed(music_.graph->EnumFilters(&filters)) && filters) {
    IBaseFilter* f = nullptr;
    while (filters->Next(1, &f, &fetched) == S_OK && fetched == 1) {
      CLSID clsid{};
      if (!failed(f->GetClassID(&clsid)) && clsid == CLSID_DSoundRender) {
        IAMDirectSound* ds = nullptr;
        if (!failed(f->QueryInterface(IID_IAMDirectSound, reinterpret_cast<void**>(&ds))) && ds) {
          ds->SetFocusWindow(window_, TRUE);
          ds->Release();
        }
      }
      f->Release();
    }
    filters->Release();
  }

  // The track's length is read when it is first asked for: the graph finds
  // it by decoding the whole file, and waiting for that here would hold up
  // every start of a track.
  music_.lengthSeconds = -1;
  music_.lengthPending = true;

  LONGLONG zero = 0;
  if (failed(music_.seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning)))
    return dropNewTrack(SN_FAILED_SEEKPOSITION);
  if (failed(music_.control->Run())) {
    music_.running = false;
    return store(SN_FAILED_DSHOW_MEDIACONTROL);
  }
  music_.running = true;
  if (failed(music_.audio->put_Volume(music_.volumeDb))) return store(kSondrelMusicVolumeRefused);
  return store(SN_OK);
}

SondrelResult Sondrel::setMusicVolume(float volume) {
  if (!config_.music || !music_.initialised || !music_.running) return SN_OK;
  if (volume > 1.0f) volume = 1.0f;
  music_.volume = volume;
  music_.volumeDb = static_cast<std::int32_t>(std::trunc(volume * 10000.0f - 10000.0f));
  if (failed(music_.audio->put_Volume(music_.volumeDb))) return store(kSondrelMusicVolumeRefused);
  return store(SN_OK);
}

SondrelResult Sondrel::fadeOutMusic(int step) {
  if (!config_.music) return SN_OK;
  music_.queued = false;
  music_.looping = false;
  music_.fading = true;
  music_.fadeStep = step;
  return SN_OK;
}

SondrelResult Sondrel::crossFadeMusic(int step, int track, bool loop) {
  if (!config_.music) return SN_OK;
  // Nothing to fade from: the queued track starts at once. A paused track
  // fades once it is resumed.
  if (!music_.running && !music_.pausedRunning) return playMusic(track, loop);
  music_.queuedTrack = track;
  music_.queuedLoop = loop;
  music_.queued = true;
  music_.fading = true;
  music_.looping = false;
  music_.fadeStep = step;
  return SN_OK;
}

SondrelResult Sondrel::pauseMusic() {
  if (!config_.music || !music_.control) return SN_OK;
  // Only a track that was playing comes back on resume.
  music_.pausedRunning = music_.pausedRunning || music_.running;
  music_.control->Pause();
  music_.running = false;
  return SN_OK;
}

SondrelResult Sondrel::resumeMusic() {
  if (!config_.music || !music_.control || !music_.pausedRunning) return SN_OK;
  music_.pausedRunning = false;
  music_.running = !failed(music_.control->Run());
  return SN_OK;
}

SondrelResult Sondrel::stopMusic() {
  if (!config_.music || !music_.initialised) return SN_OK;
  music_.control->Stop();
  music_.running = false;
  music_.pausedRunning = false;
  // A stop ends a cross-fade too: its queued track must not start afterwards.
  music_.fading = false;
  music_.queued = false;
  return SN_OK;
}

// The length in whole seconds of the track the last playMusic loaded.
void Sondrel::readTrackLength() {
  if (!music_.lengthPending) return;
  music_.lengthPending = false;
  GUID format{};
  LONGLONG duration = 0;
  if (!failed(music_.seeking->GetTimeFormat(&format)) &&
      !failed(music_.seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)) &&
      !failed(music_.seeking->GetDuration(&duration))) {
    music_.lengthSeconds = static_cast<std::int32_t>(duration / 10000000);
    if (!(format == TIME_FORMAT_MEDIA_TIME) && failed(music_.seeking->SetTimeFormat(&format)))
      music_.lengthSeconds = -1;
  }
}

std::int32_t Sondrel::musicDuration() const {
  if (!config_.music || !music_.initialised) return 10;
  // Reading the length changes nothing the caller sees but the stored figure.
  const_cast<Sondrel*>(this)->readTrackLength();
  return music_.lengthSeconds;
}

bool Sondrel::isMusicPlaying() const { return config_.music && music_.running; }

SondrelResult Sondrel::restartMusic() {
  if (music_.looping && music_.trackLoaded && music_.control) {
    if (!failed(music_.control->Stop()) && music_.seeking) {
      LONGLONG zero = 0;
      music_.seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
      music_.running = !failed(music_.control->Run());
    } else {
      music_.running = false;
    }
  } else if (!music_.looping && music_.trackLoaded && music_.control) {
    music_.control->Stop();
    music_.running = false;
  }
  return SN_OK;
}

SondrelResult Sondrel::updateMusic() {
  if (!config_.music || !music_.initialised || !music_.events) return SN_OK;
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  if (music_.events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
    music_.events->FreeEventParams(code, p1, p2);
    if (code == EC_COMPLETE) restartMusic();
  }
  if (music_.fading && music_.running) {
    music_.fadeLevel -= music_.fadeStep + 1;
    if (music_.fadeLevel < 600) {
      music_.fading = false;
      if (music_.queued) {
        music_.queued = false;
        return playMusic(music_.queuedTrack, music_.queuedLoop);
      }
      music_.control->Stop();
      music_.running = false;
    } else {
      music_.audio->put_Volume((music_.volumeDb + 10000) * music_.fadeLevel / 1000 - 10000);
    }
  } else if (music_.fading && music_.queued && !music_.pausedRunning) {
    // The track ended during the fade: the queued one still comes.
    music_.fading = false;
    music_.queued = false;
    return playMusic(music_.queuedTrack, music_.queuedLoop);
  }
  return SN_OK;
}
