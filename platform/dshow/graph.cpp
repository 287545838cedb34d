// COM's start and the filter graph: building (source, render, filters),
// control, seeking, events and the volume of the music it plays.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "platform/dshow/dshow_testhooks.h"
#include "platform/dshow/internal/objects.h"
#include "platform/dsound/dsound_testhooks.h"
#include "platform/win32/path.h"

namespace platform::dshow {

namespace {

using Guard = std::lock_guard<std::mutex>;

// Media time runs in 100-nanosecond units, so one second is 10,000,000.
constexpr LONGLONG kUnitsPerSecond = 10000000;

// Atomic because objects are counted outside any lock, and their last release may come on any
// thread.
std::atomic<long> g_live{0};
// One count per thread: initialising COM on one thread does not let another call CoCreateInstance.
thread_local int t_comInits = 0;

// Multiplies before dividing to keep the fraction: kMixRate frames give exactly 10,000,000 units.
// Both conversions truncate, so a time taken to frames and back can come out slightly earlier.
LONGLONG FramesToUnits(std::int64_t frames) { return frames * kUnitsPerSecond / dsound::kMixRate; }
std::int64_t UnitsToFrames(LONGLONG units) { return units * dsound::kMixRate / kUnitsPerSecond; }

// Our own filters only: anything else has no place in this graph.
Filter* OwnFilter(IBaseFilter* filter) { return dynamic_cast<Filter*>(filter); }

}  // namespace

// Injected failures share the DirectSound layer's list: the call names differ.
bool TakeFailure(const char* call, HRESULT& result) {
  // Takes the mixer lock, which is not recursive, so callers ask for an injected failure before
  // they lock it themselves.
  Guard lock(dsound::MixerMutex());
  return dsound::TakeFailure(call, result);
}

void CountObject(int delta) { g_live += delta; }

// Converts zero-terminated UTF-16 to UTF-8. text must not be null.
std::string ToUtf8(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; *p; ++p) {
    char32_t c = *p;
    // Looking at p[1] stays within the string, since *p is not the terminator. Example: D83D DE00
    // becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    // The value picks the length: one byte below 0x80, then two, three or four. The lead byte
    // carries the top bits and each following byte six more: 0xE9 gives C3 A9, and 0x20AC gives E2
    // 82 AC.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// ---- Graph

Graph::Graph() { CountObject(1); }

Graph::~Graph() {
  std::vector<Entry> filters;
  {
    Guard lock(dsound::MixerMutex());
    // Filters can outlive the graph through references held elsewhere, so each is stopped,
    // unlinked and told that it has no graph before this object disappears.
    for (Entry& e : filters_) {
      e.filter->setState(State_Stopped);
      e.filter->disconnect();
      e.filter->join(nullptr, u"");
    }
    filters.swap(filters_);
  }
  // Released outside the lock: a renderer takes it as it goes.
  for (Entry& e : filters) e.filter->Release();
  // Pairs with the one AcquireOutput that Render made, after the filters have been let go.
  if (holdsOutput_) dsound::ReleaseOutput();
  CountObject(-1);
}

std::span<const Graph::Row> Graph::Interfaces() {
  // The graph inherits IUnknown through several interfaces. COM identity needs a single answer for
  // IID_IUnknown, so it always goes through IGraphBuilder.
  static constexpr Row kRows[] = {
      Offer<IGraphBuilder>(IID_IUnknown),      Offer<IGraphBuilder>(IID_IFilterGraph),
      Offer<IGraphBuilder>(IID_IGraphBuilder), Offer<IMediaControl>(IID_IMediaControl),
      Offer<IMediaSeeking>(IID_IMediaSeeking), Offer<IMediaEventEx>(IID_IMediaEvent),
      Offer<IMediaEventEx>(IID_IMediaEventEx), Offer<IBasicAudio>(IID_IBasicAudio),
  };
  return kRows;
}

// Reads filters_, so the mixer lock must be held. Names are compared exactly.
std::u16string Graph::uniqueName(std::u16string name) const {
  auto taken = [&](const std::u16string& n) {
    return std::any_of(filters_.begin(), filters_.end(), [&](const Entry& e) { return e.name == n; });
  };
  if (!taken(name)) return name;
  // "name 0001", "name 0002", ... as the originals number their duplicates.
  for (int i = 1;; ++i) {
    std::u16string candidate;
    candidate.reserve(name.size() + 5);
    candidate.append(name);
    candidate.push_back(u' ');
    // Writes four digits with leading zeros: for i = 12 the divisors 1000, 100, 10 and 1 give 0,
    // 0, 1 and 2.
    for (int div = 1000; div > 0; div /= 10) candidate.push_back(static_cast<char16_t>(u'0' + (i / div) % 10));
    if (!taken(candidate)) return candidate;
  }
}

HRESULT Graph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
  if (!filter) return E_POINTER;
  Filter* f = OwnFilter(filter);
  if (!f) return E_INVALIDARG;
  Guard lock(dsound::MixerMutex());
  if (f->graph()) return E_INVALIDARG;  // in this graph or another one
  const std::u16string unique = uniqueName(name ? std::u16string(name) : std::u16string(u"Filter"));
  // The graph's own reference, dropped again by RemoveFilter or the destructor.
  f->AddRef();
  filters_.push_back({f, unique});
  f->join(this, unique);
  // A filter added to a running or paused graph takes up that state at once.
  f->setState(state_);
  return S_OK;
}

HRESULT Graph::RemoveFilter(IBaseFilter* filter) {
  Filter* f = filter ? OwnFilter(filter) : nullptr;
  if (!f) return E_POINTER;
  {
    // The block ends before Release: a renderer's destructor takes this same lock and would
    // deadlock.
    Guard lock(dsound::MixerMutex());
    auto it = std::find_if(filters_.begin(), filters_.end(), [&](const Entry& e) { return e.filter == f; });
    if (it == filters_.end()) return VFW_E_NOT_FOUND;
    // A filter leaves the graph stopped and unconnected.
    f->setState(State_Stopped);
    f->disconnect();
    f->join(nullptr, u"");
    filters_.erase(it);
  }
  f->Release();
  return S_OK;
}

HRESULT Graph::EnumFilters(IEnumFilters** filters) {
  if (!filters) return E_POINTER;
  std::vector<Filter*> list;
  {
    Guard lock(dsound::MixerMutex());
    // Copies the list under the lock, which makes the enumerator a snapshot that later changes to
    // the graph do not touch.
    for (const Entry& e : filters_) list.push_back(e.filter);
  }
  *filters = new FilterEnumerator(std::move(list), 0);
  return S_OK;
}

HRESULT Graph::FindFilterByName(LPCWSTR name, IBaseFilter** filter) {
  if (!name || !filter) return E_POINTER;
  *filter = nullptr;
  // Held until the reference is taken, so the filter cannot be removed between being found and
  // being referenced.
  Guard lock(dsound::MixerMutex());
  for (const Entry& e : filters_)
    if (e.name == name) {
      *filter = e.filter;
      e.filter->AddRef();
      return S_OK;
    }
  return VFW_E_NOT_FOUND;
}

// Opens a file as a new source filter. Failures are told apart: a path that does not resolve gives
// E_ACCESSDENIED, a missing or non-regular file gives file not found, and a file that cannot be
// opened as a track gives VFW_E_UNKNOWN_FILE_TYPE.
HRESULT Graph::AddSourceFilter(LPCWSTR path, LPCWSTR filterName, IBaseFilter** filter) {
  if (!path || !filter) return E_POINTER;
  *filter = nullptr;
  HRESULT injected;
  if (TakeFailure("AddSourceFilter", injected)) return injected;
  // The file is found as the file layer finds it: '\' or '/', any case.
  const std::optional<std::string> host = ResolvePath(ToUtf8(path));
  if (!host) return E_ACCESSDENIED;
  struct stat st {};
  if (::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return HRESULT_FROM_WIN32_FILE_NOT_FOUND;
  std::shared_ptr<Track> track = Track::Open(*host);
  if (!track) return VFW_E_UNKNOWN_FILE_TYPE;
  auto* source = new SourceFilter(std::move(track));
  // AddFilter takes the mixer lock, so it is not held here. Without a filter name, the path as
  // given serves as the name.
  const HRESULT hr = AddFilter(source, filterName ? filterName : path);
  if (FAILED(hr)) {
    // Drops the only reference, which destroys the filter and its hold on the track.
    source->Release();
    return hr;
  }
  *filter = source;  // the graph's reference and the caller's
  return S_OK;
}

// Connects a source's output to a renderer, creating one if needed. The checks run in a fixed
// order: in the graph, an output pin, not yet connected, and a file that has audio.
HRESULT Graph::Render(IPin* pin) {
  if (!pin) return E_POINTER;
  HRESULT injected;
  if (TakeFailure("Render", injected)) return injected;
  // The output is acquired once per graph and kept until the graph is destroyed, even if a later
  // check in this call fails.
  if (!holdsOutput_) {
    if (!dsound::AcquireOutput("")) return VFW_E_NO_AUDIO_HARDWARE;
    holdsOutput_ = true;
  }
  // Whether the file decodes to anything is known at its first samples; they
  // are waited for before the mixer is held up.
  if (auto* source = dynamic_cast<SourceFilter*>(static_cast<Pin*>(pin)->filter())) source->track()->hasAudio();
  {
    Guard lock(dsound::MixerMutex());
    auto* p = static_cast<Pin*>(pin);
    auto* source = dynamic_cast<SourceFilter*>(p->filter());
    const bool inGraph =
        std::any_of(filters_.begin(), filters_.end(), [&](const Entry& e) { return e.filter == p->filter(); });
    if (!source || !inGraph) return VFW_E_NOT_IN_GRAPH;
    PIN_DIRECTION dir;
    // QueryDirection takes no lock, so it may be called here. ConnectedTo does take it, which is
    // why the peer is read directly below.
    p->QueryDirection(&dir);
    if (dir != PINDIR_OUTPUT) return VFW_E_CANNOT_RENDER;
    if (p->peer) return VFW_E_ALREADY_CONNECTED;
    if (!source->track()->hasAudio()) return VFW_E_CANNOT_RENDER;
    // A renderer already in the graph with a free input takes the stream; else a new one.
    Renderer* renderer = nullptr;
    for (const Entry& e : filters_) {
      auto* r = dynamic_cast<Renderer*>(e.filter);
      if (r && !r->input()->peer) {
        renderer = r;
        break;
      }
    }
    if (!renderer) {
      renderer = new Renderer();
      const std::u16string unique = uniqueName(u"Default DirectSound Device");
      filters_.push_back({renderer, unique});  // the graph's reference
      renderer->join(this, unique);
      // In a graph that is already running, the music starts as soon as the renderer is connected.
      renderer->setState(state_);
    }
    // Gives the renderer the graph's current volume, so one connected after put_Volume sounds at
    // the level that was set.
    renderer->setVolume(volume_);
    renderer->connect(source);
  }
  return S_OK;
}

// The first renderer with a track speaks for the whole graph in seeking and volume calls; null
// means nothing is connected. The mixer lock must be held.
Renderer* Graph::firstRenderer() const {
  for (const Entry& e : filters_)
    if (auto* r = dynamic_cast<Renderer*>(e.filter); r && r->track()) return r;
  return nullptr;
}

// ---- IMediaControl

HRESULT Graph::Run() {
  HRESULT injected;
  // Asked before the lock, since TakeFailure takes it too.
  if (TakeFailure("Run", injected)) return injected;
  Guard lock(dsound::MixerMutex());
  // All filters change within one locked step, so the mixer never sees some running and others
  // not.
  for (const Entry& e : filters_) e.filter->setState(State_Running);
  state_ = State_Running;
  return S_OK;
}

HRESULT Graph::Pause() {
  Guard lock(dsound::MixerMutex());
  for (const Entry& e : filters_) e.filter->setState(State_Paused);
  state_ = State_Paused;
  return S_OK;
}

HRESULT Graph::Stop() {
  Guard lock(dsound::MixerMutex());
  for (const Entry& e : filters_) e.filter->setState(State_Stopped);
  state_ = State_Stopped;
  return S_OK;
}

HRESULT Graph::GetState(LONG, OAFilterState* state) {
  if (!state) return E_POINTER;
  Guard lock(dsound::MixerMutex());
  *state = state_;
  return S_OK;
}

// ---- IMediaSeeking: media time (100 ns) only.

HRESULT Graph::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  // An unsupported format is S_FALSE, a success code, so callers must compare with S_OK and not
  // use SUCCEEDED.
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT Graph::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT Graph::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT Graph::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  // The shared pointer keeps the track alive after the lock is released, even if its renderer is
  // removed during the wait.
  std::shared_ptr<Track> track;
  {
    Guard lock(dsound::MixerMutex());
    const Renderer* r = firstRenderer();
    if (!r) return E_NOTIMPL;
    track = r->track();
  }
  // Just after the start the length may still be being found: the wait holds up no mixing.
  *duration = FramesToUnits(track->frames());
  return S_OK;
}

// Playback always runs to the end, so the stop position is the duration.
HRESULT Graph::GetStopPosition(LONGLONG* stop) { return GetDuration(stop); }

HRESULT Graph::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  Guard lock(dsound::MixerMutex());
  const Renderer* r = firstRenderer();
  if (!r) return E_NOTIMPL;
  *current = FramesToUnits(r->track()->position());
  return S_OK;
}

HRESULT Graph::GetPositions(LONGLONG* current, LONGLONG* stop) {
  // Either pointer may be null to skip that value. The two are read in separate locked steps, so
  // they are not one snapshot.
  if (current) {
    const HRESULT hr = GetCurrentPosition(current);
    if (FAILED(hr)) return hr;
  }
  return stop ? GetStopPosition(stop) : S_OK;
}

// Moves the play position. Example: at 30,000,000 units, a relative step of -10,000,000 seeks to
// 20,000,000. A step that would land before the start gives E_INVALIDARG and leaves the position
// as it was.
HRESULT Graph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
  // Stop positions other than the end are not offered.
  if ((stopFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) return E_INVALIDARG;
  if (how != AM_SEEKING_NoPositioning && !current) return E_POINTER;
  Guard lock(dsound::MixerMutex());
  Renderer* r = firstRenderer();
  if (!r) return E_NOTIMPL;
  Track& track = *r->track();
  if (how != AM_SEEKING_NoPositioning) {
    LONGLONG target = *current;
    if (how == AM_SEEKING_RelativePositioning || how == AM_SEEKING_IncrementalPositioning) {
      // from is never below zero here, so max - from cannot overflow itself, and a negative step
      // needs no check.
      const LONGLONG from = FramesToUnits(track.position());
      // A step near the largest time would overflow from any place but the start.
      target =
          target > std::numeric_limits<LONGLONG>::max() - from ? std::numeric_limits<LONGLONG>::max() : target + from;
    }
    if (target < 0) return E_INVALIDARG;
    // Clamped before converting: a time far past the end overflows the frame count. The start
    // needs no length, so a play from the top does not wait for the length to be found.
    if (target == 0)
      track.seek(0);
    else
      track.seek(target >= FramesToUnits(track.frames()) ? track.frames() : UnitsToFrames(target));
    // After a seek the renderers may reach the end again, so their completion is reset and a new
    // EC_COMPLETE can follow.
    for (const Entry& e : filters_)
      if (auto* other = dynamic_cast<Renderer*>(e.filter)) other->restartCompletion();
    if (currentFlags & AM_SEEKING_ReturnTime) *current = FramesToUnits(track.position());
  }
  if (stop && (stopFlags & AM_SEEKING_ReturnTime)) *stop = FramesToUnits(track.frames());
  return S_OK;
}

// ---- IMediaEventEx

void Graph::postEvent(LONG code, LONG_PTR p1, LONG_PTR p2) {
  {
    // May run with the mixer lock held, coming from mixInto. The order is mixer lock first, then
    // eventMutex_; taking the mixer lock while holding eventMutex_ could deadlock.
    Guard lock(eventMutex_);
    events_.push_back({code, p1, p2});
  }
  // Notified after unlocking, so a woken waiter does not run straight into a held mutex.
  eventReady_.notify_all();
}

// Called from mixInto with the mixer lock held, which protects the walk over filters_. With two
// renderers, the first to finish returns early and the second posts the single event.
void Graph::rendererCompleted() {
  // Complete when every connected renderer is.
  for (const Entry& e : filters_)
    if (auto* r = dynamic_cast<Renderer*>(e.filter); r && r->track() && !r->completed()) return;
  postEvent(EC_COMPLETE, S_OK, 0);
}

HRESULT Graph::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) {
  if (!code || !param1 || !param2) return E_POINTER;
  // Only the event mutex is taken, so a caller waiting here does not hold up the mixer.
  std::unique_lock<std::mutex> lock(eventMutex_);
  if (events_.empty() && timeoutMs != 0) {
    // The condition is tested again after each wake-up, so a spurious one, or an event taken by
    // another waiter, does not end the wait.
    auto ready = [&] { return !events_.empty(); };
    if (timeoutMs < 0)  // INFINITE
      eventReady_.wait(lock, ready);
    else
      eventReady_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  // Reached empty when the timeout is 0 or has run out. The outputs are then left untouched.
  if (events_.empty()) return E_ABORT;
  // Events leave in the order they were posted.
  const Event e = events_.front();
  events_.pop_front();
  *code = e.code;
  *param1 = e.p1;
  *param2 = e.p2;
  return S_OK;
}

HRESULT Graph::FreeEventParams(LONG, LONG_PTR, LONG_PTR) { return S_OK; }

// ---- IBasicAudio

HRESULT Graph::put_Volume(LONG volume) {
  // Rejected rather than clamped, and before anything changes.
  if (volume < -10000 || volume > 0) return E_INVALIDARG;
  Guard lock(dsound::MixerMutex());
  if (!firstRenderer()) return E_NOTIMPL;
  // Kept as the graph's value as well, because Render applies it to renderers that connect later.
  volume_ = volume;
  for (const Entry& e : filters_)
    if (auto* r = dynamic_cast<Renderer*>(e.filter)) r->setVolume(volume);
  return S_OK;
}

HRESULT Graph::get_Volume(LONG* volume) {
  if (!volume) return E_POINTER;
  Guard lock(dsound::MixerMutex());
  if (!firstRenderer()) return E_NOTIMPL;
  *volume = volume_;
  return S_OK;
}

}  // namespace platform::dshow

// ---- COM

using namespace platform::dshow;

// The count rises on every call, so after S_OK and then S_FALSE the thread needs two
// CoUninitialize calls to get back to zero.
HRESULT WINAPI CoInitialize(LPVOID) { return t_comInits++ == 0 ? S_OK : S_FALSE; }

void WINAPI CoUninitialize() {
  // An extra call is ignored; a negative count would spoil the "first time" answer of the next
  // CoInitialize.
  if (t_comInits > 0) --t_comInits;
}

// The result is set to null before any other check, so a failed call leaves no stale pointer
// behind.
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (t_comInits == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  // The context may carry other bits, but it must include the in-process server bit.
  if (!(clsid == CLSID_FilterGraph) || !(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (HRESULT injected = S_OK; TakeFailure("CoCreateInstance", injected)) return injected;
  auto* graph = new Graph();
  const HRESULT hr = graph->QueryInterface(iid, object);
  // Drops the creating reference. After a successful query the caller holds the only one; after a
  // failed query this destroys the graph.
  graph->Release();
  return hr;
}

namespace dshowtest {

// Forwards to the DirectSound list that TakeFailure reads, so clearing the failures here clears
// those of both layers.
void InjectFailure(const std::string& call, HRESULT result, int count, int skip) {
  dsoundtest::InjectFailure(call, result, count, skip);
}

void ClearFailures() { dsoundtest::ClearFailures(); }

std::size_t LiveObjectCount() { return static_cast<std::size_t>(g_live.load()); }

// Resets injected failures only; objects still alive stay in the live count.
void ResetAll() { ClearFailures(); }

}  // namespace dshowtest
