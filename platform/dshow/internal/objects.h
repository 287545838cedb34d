// Inside the DirectShow layer: the filter graph, its two kinds of filter (the
// file source and the audio renderer), their pins and the enumerators.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/internal/media.h"
#include "platform/dsound/mixer_bridge.h"
#include "platform/win32/com_object.h"

namespace platform::dshow {

class Filter;
class Graph;

bool TakeFailure(const char* call, HRESULT& result);
void CountObject(int delta);
std::string ToUtf8(const char16_t* text);

// A pin lives inside its filter and shares the filter's reference count.
class Pin final : public ComObject<Pin, IPin> {
 public:
  template <class Owner>
  Pin(Owner* filter, PIN_DIRECTION direction, const char16_t* name)
      : ComObject(static_cast<ComLifetime*>(filter)), filter_(filter), direction_(direction), name_(name) {}
  static std::span<const Row> Interfaces();
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT QueryPinInfo(PIN_INFO* info) override;
  HRESULT QueryDirection(PIN_DIRECTION* direction) override;

  Filter* filter() const { return filter_; }
  Pin* peer = nullptr;  // the connected pin, not referenced (a disconnect clears both sides)

 private:
  Filter* filter_;
  PIN_DIRECTION direction_;
  std::u16string name_;
};

// What both filters share; each is a ComObject of its own with Filter as a base.
class Filter : public IBaseFilter {
 public:
  Filter();
  virtual ~Filter();
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD timeoutMs, OAFilterState* state) override;
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

  virtual std::vector<Pin*> pins() = 0;
  // Called by the graph with the new state (State_Stopped, _Paused, _Running).
  virtual void setState(OAFilterState state) { state_ = state; }
  // Breaks every connection of this filter's pins.
  virtual void disconnect();
  Graph* graph() const { return graph_; }
  // JoinFilterGraph for the graph, which holds the mixer lock already.
  void join(Graph* graph, const std::u16string& name) {
    graph_ = graph;
    name_ = name;
  }

 protected:
  Graph* graph_ = nullptr;  // set while in a graph, not referenced
  std::u16string name_;
  OAFilterState state_ = State_Stopped;
};

// The file source: one output pin, audio when the file has a stream FFmpeg decodes.
class SourceFilter final : public ComObject<SourceFilter, Filter> {
 public:
  explicit SourceFilter(std::shared_ptr<Track> track) : track_(std::move(track)) {}
  static std::span<const Row> Interfaces();
  HRESULT GetClassID(CLSID* clsid) override;
  std::vector<Pin*> pins() override { return {&out_}; }
  const std::shared_ptr<Track>& track() const { return track_; }
  Pin* output() { return &out_; }

 private:
  std::shared_ptr<Track> track_;
  Pin out_{this, PINDIR_OUTPUT, u"Output"};
};

// The audio renderer: plays its connected source as one stream voice of the mixer.
class Renderer final : public ComObject<Renderer, Filter, IAMDirectSound, dsound::StreamSource> {
 public:
  Renderer();
  ~Renderer() override;
  static std::span<const Row> Interfaces();
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT SetFocusWindow(HWND hwnd, BOOL mixWithoutFocus) override;
  HRESULT GetFocusWindow(HWND* hwnd, BOOL* mixWithoutFocus) override;

  std::vector<Pin*> pins() override { return {&in_}; }
  void setState(OAFilterState state) override;
  void disconnect() override;
  Pin* input() { return &in_; }
  // Connects the source's output pin and starts its decoder.
  void connect(SourceFilter* source);
  const std::shared_ptr<Track>& track() const { return track_; }
  void setVolume(LONG volume);
  bool completed() const { return completed_; }
  void restartCompletion() { completed_ = false; }

  void mixInto(float* stereo, std::size_t frames, bool offline) override;

 private:
  Pin in_{this, PINDIR_INPUT, u"Audio Input pin (rendered)"};
  std::shared_ptr<Track> track_;
  bool attached_ = false;
  float gain_ = 1.0f;
  HWND focusWindow_ = nullptr;
  std::uint32_t focusId_ = 0;
  bool mixWithoutFocus_ = true;
  bool completed_ = false;
  std::vector<float> scratch_;
};

// A snapshot of pins or filters, each held until the enumerator goes, so a
// graph may change while it is walked.
template <class Interface, class Out, class Item, const GUID& Iid>
class SnapshotEnumerator final : public ComObject<SnapshotEnumerator<Interface, Out, Item, Iid>, Interface> {
  using Base = ComObject<SnapshotEnumerator, Interface>;

 public:
  SnapshotEnumerator(std::vector<Item*> items, std::size_t at) : items_(std::move(items)), at_(at) {
    for (Item* i : items_) i->AddRef();
    CountObject(1);
  }
  ~SnapshotEnumerator() {
    for (Item* i : items_) i->Release();
    CountObject(-1);
  }
  static std::span<const typename Base::Row> Interfaces() {
    static constexpr typename Base::Row kRows[] = {Base::template Offer<Interface>(IID_IUnknown),
                                                   Base::template Offer<Interface>(Iid)};
    return kRows;
  }
  HRESULT Next(ULONG count, Out** out, ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && at_ < items_.size()) {
      out[n] = items_[at_++];
      out[n++]->AddRef();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    at_ = std::min<std::size_t>(items_.size(), at_ + count);
    return at_ < items_.size() || count == 0 ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(Interface** copy) override {
    if (!copy) return E_POINTER;
    *copy = new SnapshotEnumerator(items_, at_);
    return S_OK;
  }

 private:
  std::vector<Item*> items_;
  std::size_t at_;
};
using PinEnumerator = SnapshotEnumerator<IEnumPins, IPin, Pin, IID_IEnumPins>;
using FilterEnumerator = SnapshotEnumerator<IEnumFilters, IBaseFilter, Filter, IID_IEnumFilters>;

class Graph final : public ComObject<Graph, IGraphBuilder, IMediaControl, IMediaSeeking, IMediaEventEx, IBasicAudio> {
 public:
  Graph();
  ~Graph() override;
  static std::span<const Row> Interfaces();

  // IFilterGraph, IGraphBuilder
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
  HRESULT RemoveFilter(IBaseFilter* filter) override;
  HRESULT EnumFilters(IEnumFilters** filters) override;
  HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
  HRESULT AddSourceFilter(LPCWSTR path, LPCWSTR filterName, IBaseFilter** filter) override;
  HRESULT Render(IPin* pin) override;

  // IMediaControl
  HRESULT Run() override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT GetState(LONG timeoutMs, OAFilterState* state) override;

  // IMediaSeeking
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;

  // IMediaEventEx
  HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) override;
  HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) override;

  // IBasicAudio
  HRESULT put_Volume(LONG volume) override;
  HRESULT get_Volume(LONG* volume) override;

  // From a renderer on the mixer side (mixer lock held): it played to its end.
  void rendererCompleted();

 private:
  struct Entry {
    Filter* filter;  // referenced
    std::u16string name;
  };
  Renderer* firstRenderer() const;  // connected, or null
  std::u16string uniqueName(std::u16string name) const;
  void postEvent(LONG code, LONG_PTR p1, LONG_PTR p2);

  std::vector<Entry> filters_;
  OAFilterState state_ = State_Stopped;
  LONG volume_ = 0;
  bool holdsOutput_ = false;  // the mixer's output, taken by the first Render
  std::mutex eventMutex_;
  std::condition_variable eventReady_;
  struct Event {
    LONG code;
    LONG_PTR p1, p2;
  };
  std::deque<Event> events_;
};

}  // namespace platform::dshow
