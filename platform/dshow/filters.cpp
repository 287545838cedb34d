// The filters of the music graph: pins, the file source, the audio renderer
// that plays into the mixer, and the pin enumerator.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dshow/internal/objects.h"

namespace platform::dshow {

namespace {

using Guard = std::lock_guard<std::mutex>;

// Copies at most capacity - 1 characters and always writes the terminator, so capacity must be at
// least 1. With 128, a 200-character name keeps its first 127.
void CopyName(WCHAR* to, std::size_t capacity, const std::u16string& name) {
  const std::size_t n = std::min(name.size(), capacity - 1);
  std::copy_n(name.data(), n, to);
  to[n] = 0;
}

}  // namespace

// ---- Pin

std::span<const Pin::Row> Pin::Interfaces() {
  static constexpr Row kRows[] = {Offer<IPin>(IID_IUnknown), Offer<IPin>(IID_IPin)};
  return kRows;
}

HRESULT Pin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  Guard lock(dsound::MixerMutex());
  *pin = peer;
  // The result was already set to null above, so the caller never keeps a stale pointer on
  // failure.
  if (!peer) return VFW_E_NOT_CONNECTED;
  peer->AddRef();
  return S_OK;
}

HRESULT Pin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = filter_;
  // The reference belongs to the caller, who releases pFilter.
  filter_->AddRef();
  info->dir = direction_;
  CopyName(info->achName, MAX_PIN_NAME, name_);
  return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

// ---- Filter

Filter::Filter() { CountObject(1); }
Filter::~Filter() { CountObject(-1); }

HRESULT Filter::Stop() {
  // mixInto reads the state under this same lock, so a change falls between two mixing passes and
  // not within one.
  Guard lock(dsound::MixerMutex());
  setState(State_Stopped);
  return S_OK;
}

HRESULT Filter::Pause() {
  Guard lock(dsound::MixerMutex());
  setState(State_Paused);
  return S_OK;
}

HRESULT Filter::Run(REFERENCE_TIME) {
  Guard lock(dsound::MixerMutex());
  setState(State_Running);
  return S_OK;
}

HRESULT Filter::GetState(DWORD, OAFilterState* state) {
  if (!state) return E_POINTER;
  Guard lock(dsound::MixerMutex());
  *state = state_;
  return S_OK;
}

HRESULT Filter::EnumPins(IEnumPins** pins) {
  // The enumerator is created holding its first reference, which passes to the caller.
  if (!pins) return E_POINTER;
  *pins = new PinEnumerator(this->pins(), 0);
  return S_OK;
}

HRESULT Filter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  Guard lock(dsound::MixerMutex());
  CopyName(info->achName, MAX_FILTER_NAME, name_);
  info->pGraph = graph_ ? reinterpret_cast<IFilterGraph*>(graph_) : nullptr;
  if (info->pGraph) info->pGraph->AddRef();
  return S_OK;
}

HRESULT Filter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  // Only graphs of this layer call it; they are the only IFilterGraph there is.
  Guard lock(dsound::MixerMutex());
  // A null name is replaced before join, which takes a string and not a pointer.
  join(graph ? static_cast<Graph*>(static_cast<IGraphBuilder*>(graph)) : nullptr, name ? name : u"");
  return S_OK;
}

// Undoes the links from both ends; the mixer lock must be held. The links are cleared before the
// other filter is told, so when that filter comes back through this method it finds no peer and
// the recursion ends.
void Filter::disconnect() {
  for (Pin* p : pins()) {
    if (p->peer) {
      Pin* other = p->peer;
      p->peer = nullptr;
      if (other->peer == p) {
        other->peer = nullptr;
        other->filter()->disconnect();
      }
    }
  }
}

// ---- SourceFilter

std::span<const SourceFilter::Row> SourceFilter::Interfaces() {
  // IBaseFilter derives from the other three in a single line, so one pointer serves all four ids.
  static constexpr Row kRows[] = {Offer<IBaseFilter>(IID_IUnknown), Offer<IBaseFilter>(IID_IPersist),
                                  Offer<IBaseFilter>(IID_IMediaFilter), Offer<IBaseFilter>(IID_IBaseFilter)};
  return kRows;
}

HRESULT SourceFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_MediaFileSource;
  return S_OK;
}

// ---- Renderer

Renderer::Renderer() = default;

Renderer::~Renderer() {
  std::shared_ptr<Track> track;
  {
    // Detaching under the lock guarantees that the mixer is not inside mixInto while this object
    // goes away.
    Guard lock(dsound::MixerMutex());
    Renderer::disconnect();
    track = std::move(track_);
  }
  if (track) track->stop();
}

std::span<const Renderer::Row> Renderer::Interfaces() {
  // IAMDirectSound has an IUnknown base of its own, but COM identity demands one pointer for
  // IID_IUnknown, so it is always given through IBaseFilter.
  static constexpr Row kRows[] = {Offer<IBaseFilter>(IID_IUnknown), Offer<IBaseFilter>(IID_IPersist),
                                  Offer<IBaseFilter>(IID_IMediaFilter), Offer<IBaseFilter>(IID_IBaseFilter),
                                  Offer<IAMDirectSound>(IID_IAMDirectSound)};
  return kRows;
}

HRESULT Renderer::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_DSoundRender;
  return S_OK;
}

HRESULT Renderer::SetFocusWindow(HWND hwnd, BOOL mixWithoutFocus) {
  // The window is looked up before the lock is taken; the three fields then change together in one
  // short locked step.
  const std::uint32_t id = dsound::WindowFocusId(hwnd);
  if (hwnd) dsound::RefreshFocus(hwnd);
  Guard lock(dsound::MixerMutex());
  focusWindow_ = hwnd;
  // mixInto tests the focus by this id and not by the window handle.
  focusId_ = id;
  mixWithoutFocus_ = mixWithoutFocus != FALSE;
  return S_OK;
}

HRESULT Renderer::GetFocusWindow(HWND* hwnd, BOOL* mixWithoutFocus) {
  if (!hwnd || !mixWithoutFocus) return E_POINTER;
  Guard lock(dsound::MixerMutex());
  *hwnd = focusWindow_;
  *mixWithoutFocus = mixWithoutFocus_ ? TRUE : FALSE;
  return S_OK;
}

// Mixer lock held from here on.

void Renderer::connect(SourceFilter* source) {
  track_ = source->track();
  in_.peer = source->output();
  source->output()->peer = &in_;
  completed_ = false;
  dsound::AttachStream(this);
  attached_ = true;
  track_->start();
}

void Renderer::disconnect() {
  // The flag pairs each DetachStream with one AttachStream, so a second disconnect, such as the
  // destructor's after removal from the graph, does no harm.
  if (attached_) {
    dsound::DetachStream(this);
    attached_ = false;
  }
  // The decoder stops with the last holder of the track; a stopped renderer plays nothing meanwhile.
  track_.reset();
  completed_ = false;
  Filter::disconnect();
}

void Renderer::setState(OAFilterState state) {
  // Stop keeps the position, so running again at the end of the track completes a second time and
  // posts another event.
  if (state == State_Running && state_ == State_Stopped) completed_ = false;
  Filter::setState(state);
}

void Renderer::setVolume(LONG volume) {
  // Hundredths of a decibel to a linear factor: -2000 is -20 dB, and 10^(-2000/2000) = 0.1. The
  // lowest setting is made truly silent instead of a very small gain.
  gain_ = volume <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

void Renderer::mixInto(float* stereo, std::size_t frames, bool offline) {
  if (state_ != State_Running || !track_ || completed_) return;
  // Two floats per frame: 256 frames need 512.
  scratch_.resize(2 * frames);
  // Read even when the output will be silent, so music without the focus keeps advancing and still
  // reaches its end.
  const std::size_t got = track_->read(scratch_.data(), frames, offline);
  const bool audible = mixWithoutFocus_ || dsound::FocusIs(focusId_);
  const float g = audible ? gain_ : 0.0f;
  if (g != 0.0f)
    for (std::size_t i = 0; i < 2 * got; ++i) stereo[i] += scratch_[i] * g;
  // A short read alone may only mean that decoding is behind; the track must also report its end.
  if (got < frames && track_->ended()) {
    // Set before the call, because rendererCompleted counts this renderer among those it checks.
    completed_ = true;
    if (graph_) graph_->rendererCompleted();
  }
}

}  // namespace platform::dshow
