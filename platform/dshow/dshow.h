// DirectShow on FFmpeg: the COM basics and the filter-graph subset that plays
// a music file (any file FFmpeg reads) into the DirectSound mixer.
#pragma once

#include "platform/dsound/dsound.h"
#include "platform/win32/unknwn.h"
#include "platform/win32/wintypes.h"

struct IBaseFilter;
struct IPin;
struct IEnumPins;
struct IEnumFilters;
struct IFilterGraph;

using REFERENCE_TIME = LONGLONG;  // 100-nanosecond units
using OAFilterState = LONG;
using OAEVENT = LONG_PTR;

// ---- COM
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
// A set of bits that includes CLSCTX_INPROC_SERVER, the bit CoCreateInstance insists on: 0x17 &
// 0x1 is not zero, while CLSCTX_LOCAL_SERVER alone is refused.
#define CLSCTX_ALL 0x17
// Error codes have the top bit set and so are negative as an HRESULT, which is what FAILED tests.
// The cast matters: the bare literal would be an unsigned number.
#define E_ABORT ((HRESULT)0x80004004)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#ifndef E_ACCESSDENIED
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#endif

// Counted per thread: S_OK the first time, S_FALSE when already initialised;
// each successful call needs its CoUninitialize.
HRESULT WINAPI CoInitialize(LPVOID reserved);
void WINAPI CoUninitialize();
// Only CLSID_FilterGraph is registered.
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);

// ---- identities
inline constexpr GUID CLSID_FilterGraph = {
    0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Reported by Renderer::GetClassID, which lets a caller that walks the graph recognise the audio
// renderer.
inline constexpr GUID CLSID_DSoundRender = {
    0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};
// The class of the layer's source filter, which reads any file FFmpeg opens.
inline constexpr GUID CLSID_MediaFileSource = {
    0x6C3D0F51, 0x2B8E, 0x4A71, {0x9B, 0x1E, 0x43, 0x4D, 0x46, 0x53, 0x52, 0x43}};
inline constexpr GUID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IMediaFilter = {0x56A86899, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IEnumPins = {0x56A86892, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IEnumFilters = {0x56A86893, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IGraphBuilder = {
    0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IMediaControl = {
    0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// The graph answers this id and IID_IMediaEventEx with the same interface pointer.
inline constexpr GUID IID_IMediaEvent = {0x56A868B6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IMediaEventEx = {
    0x56A868C0, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IMediaSeeking = {
    0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
inline constexpr GUID IID_IAMDirectSound = {
    0x546F4260, 0xD53E, 0x11CF, {0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
inline constexpr GUID TIME_FORMAT_NONE = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// The one format the graph's seeking accepts: 100-nanosecond units, as in REFERENCE_TIME.
inline constexpr GUID TIME_FORMAT_MEDIA_TIME = {
    0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};

// ---- results
#define VFW_S_PARTIAL_RENDER ((HRESULT)0x00040242)
// The VFW_E_ codes are failures; VFW_S_PARTIAL_RENDER above has its top bit clear and therefore
// passes SUCCEEDED.
#define VFW_E_ALREADY_CONNECTED ((HRESULT)0x80040204)
#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227)
#define VFW_E_INVALID_FILE_FORMAT ((HRESULT)0x8004022F)
#define VFW_E_UNKNOWN_FILE_TYPE ((HRESULT)0x80040240)
#define VFW_E_NO_AUDIO_HARDWARE ((HRESULT)0x80040256)
#define VFW_E_NOT_IN_GRAPH ((HRESULT)0x8004025F)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x80040265)
// The Win32 facility (0x8007) with error 2, file not found. AddSourceFilter also returns it when
// the path names something other than a regular file.
#define HRESULT_FROM_WIN32_FILE_NOT_FOUND ((HRESULT)0x80070002)

// ---- states, events, seeking
#define State_Stopped 0
#define State_Paused 1
#define State_Running 2

// Posted by the graph once each connected renderer has played to its end, with S_OK as the first
// parameter.
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03

// The two low bits hold one value from 0 to 3, not two flags: Incremental is 3, the same as the
// mask. Mask first, then compare. For 0x9, the mask gives 1 (Absolute), and the ReturnTime bit 0x8
// is tested separately.
#define AM_SEEKING_NoPositioning 0x0
#define AM_SEEKING_AbsolutePositioning 0x1
#define AM_SEEKING_RelativePositioning 0x2
#define AM_SEEKING_IncrementalPositioning 0x3
#define AM_SEEKING_PositioningBitsMask 0x3
#define AM_SEEKING_SeekToKeyFrame 0x4
#define AM_SEEKING_ReturnTime 0x8

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

// Filled by Pin::QueryPinInfo. A name longer than the array is cut to 127 characters and still
// ends in a zero.
struct PIN_INFO {
  IBaseFilter* pFilter;  // referenced: the caller releases it
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
};
struct FILTER_INFO {
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  // referenced when not null: the caller releases it
};

// ---- filters and pins
struct IPin : IUnknown {
  // Hands out a reference that the caller releases. An unconnected pin sets the result to null and
  // returns VFW_E_NOT_CONNECTED.
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
};

// Filter::EnumPins makes a new enumerator for each call, placed at the first pin; the caller
// releases it.
struct IEnumPins : IUnknown {
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumPins** copy) = 0;
};

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

// Filters change state at once, under the mixer lock, so the start time given to Run and the
// timeout given to GetState have no effect in this layer.
struct IMediaFilter : IPersist {
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  virtual HRESULT GetState(DWORD timeoutMs, OAFilterState* state) = 0;
};

struct IBaseFilter : IMediaFilter {
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
  virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
  // The graph's side of adding and removing: a null graph takes the filter out, and a null name
  // becomes an empty one.
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
};

// A snapshot: filters added or removed after it was made do not change it.
struct IEnumFilters : IUnknown {
  virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFilters** copy) = 0;
};

// The audio renderer's hold on DirectSound.
struct IAMDirectSound : IUnknown {
  // mixWithoutFocus TRUE: the renderer stays audible while the window lacks the focus.
  virtual HRESULT SetFocusWindow(HWND hwnd, BOOL mixWithoutFocus) = 0;
  // Both pointers are required; either one null gives E_POINTER.
  virtual HRESULT GetFocusWindow(HWND* hwnd, BOOL* mixWithoutFocus) = 0;
};

// ---- the graph
struct IFilterGraph : IUnknown {
  // The graph takes its own reference and may change the name to keep it unique. A filter of a
  // foreign class, or one that already belongs to a graph, gets E_INVALIDARG.
  virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  // Stops and disconnects the filter, then drops the graph's reference; references held by the
  // caller stay valid.
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
  // The name must match exactly, including case and any number added to keep it unique. The filter
  // found is referenced for the caller.
  virtual HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
};

struct IGraphBuilder : IFilterGraph {
  // path: a Windows path ('\' or '/', components found without case).
  virtual HRESULT AddSourceFilter(LPCWSTR path, LPCWSTR filterName, IBaseFilter** filter) = 0;
  // Connects an audio output pin to a new audio renderer (CLSID_DSoundRender).
  virtual HRESULT Render(IPin* pin) = 0;
};

// Each call sets the state of the filters in the graph and remembers it, so that filters added
// later start in the same state.
struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;  // keeps the position
  virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
};

// Answers about position and length need a connected renderer. Before Render has succeeded they
// return E_NOTIMPL.
struct IMediaSeeking : IUnknown {
  virtual HRESULT IsFormatSupported(const GUID* format) = 0;
  virtual HRESULT GetTimeFormat(GUID* format) = 0;
  virtual HRESULT SetTimeFormat(const GUID* format) = 0;
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
  // current is both input and output: with AM_SEEKING_ReturnTime it receives the position reached.
  // The stop position is always the end of the track, so a request to move it gives E_INVALIDARG.
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
  virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
};

struct IMediaEvent : IUnknown {
  // timeoutMs 0: E_ABORT at once when no event waits.
  virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
  // Events here carry plain numbers, so there is nothing to free.
  virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};
struct IMediaEventEx : IMediaEvent {};

// Both methods return E_NOTIMPL until a renderer is connected.
struct IBasicAudio : IUnknown {
  virtual HRESULT put_Volume(LONG volume) = 0;  // -10000 (silent) .. 0, hundredths of a decibel
  virtual HRESULT get_Volume(LONG* volume) = 0;
};
