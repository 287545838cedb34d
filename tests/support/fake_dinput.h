// A scripted DirectInput for the device classes: answers, states and
// capabilities set by the test, calls recorded.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dinput/dinput.h"

// One scripted device. Its reference count is only recorded: reaching zero sets a flag and deletes
// nothing, because the memory belongs to the test or a shared_ptr.
struct FakeDevice : IDirectInputDevice7A {
  // Answers of GetDeviceState in turn (the last one repeats); each fills the state first.
  struct Read {
    HRESULT result;
    std::function<void(void*)> fill;
  };
  std::deque<Read> reads;
  HRESULT acquireResult = DI_OK;
  HRESULT formatResult = DI_OK;
  // A present joystick with two axes, eight buttons and one hat.
  DIDEVCAPS caps{sizeof(DIDEVCAPS), DIDC_ATTACHED, DIDEVTYPE_JOYSTICK, 2, 8, 1, 0, 0, 0, 0, 0};
  DIDEVICEINSTANCEA info{};
  int acquires = 0, unacquires = 0, polls = 0, reads_done = 0;
  std::vector<DWORD> levels;
  // One recorded SetProperty call. A range stores its minimum in a and maximum in b; a dead zone
  // stores its value in a and leaves b zero.
  struct Property {
    DWORD property;  // DIPROP_RANGE 4, DIPROP_DEADZONE 5
    DWORD offset;
    LONG a, b;
  };
  std::vector<Property> properties;
  ULONG refs = 1;
  // Optional; when set, it must outlive the last Release.
  bool* released = nullptr;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    const ULONG left = --refs;
    if (left == 0 && released) *released = true;
    return left;
  }
  HRESULT GetCapabilities(DIDEVCAPS* c) override {
    *c = caps;
    return DI_OK;
  }
  // The header is the first member of the larger property structure, so the property decides which
  // cast is valid. Others are accepted without being recorded.
  HRESULT SetProperty(REFGUID guid, LPCDIPROPHEADER h) override {
    if (guid == DIPROP_RANGE) {
      auto* r = reinterpret_cast<const DIPROPRANGE*>(h);
      properties.push_back({4, h->dwObj, r->lMin, r->lMax});
    } else if (guid == DIPROP_DEADZONE) {
      auto* d = reinterpret_cast<const DIPROPDWORD*>(h);
      properties.push_back({5, h->dwObj, static_cast<LONG>(d->dwData), 0});
    }
    return DI_OK;
  }
  HRESULT Acquire() override {
    ++acquires;
    return acquireResult;
  }
  HRESULT Unacquire() override {
    ++unacquires;
    return DI_OK;
  }
  HRESULT GetDeviceState(DWORD, LPVOID data) override {
    ++reads_done;
    // With nothing queued the read succeeds and leaves the caller's buffer untouched.
    if (reads.empty()) return DI_OK;
    // Copied, because pop_front would destroy the element a reference points at. The last entry
    // stays, so queuing a failure and then a success gives one failure and successes from then on.
    Read r = reads.front();
    if (reads.size() > 1) reads.pop_front();
    if (r.fill) r.fill(data);
    return r.result;
  }
  HRESULT SetDataFormat(LPCDIDATAFORMAT) override { return formatResult; }
  HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
    levels.push_back(flags);
    return DI_OK;
  }
  HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA out) override {
    *out = info;
    return DI_OK;
  }
  HRESULT Poll() override {
    ++polls;
    return DI_OK;
  }
};

struct FakeDirectInput : IDirectInput7A {
  struct Entry {
    DIDEVICEINSTANCEA instance{};
    // An entry without a device is still enumerated, which lets a test list a joystick that cannot
    // be opened.
    std::shared_ptr<FakeDevice> device;  // null: CreateDeviceEx fails
  };
  std::vector<Entry> entries;
  std::shared_ptr<FakeDevice> keyboard = std::make_shared<FakeDevice>();
  std::shared_ptr<FakeDevice> mouse = std::make_shared<FakeDevice>();
  ULONG refs = 1;

  // A joystick whose GUID and names come from the number n.
  std::shared_ptr<FakeDevice> addJoystick(int n, bool creatable = true, DWORD type = DIDEVTYPE_JOYSTICK) {
    Entry e;
    e.instance.dwSize = sizeof e.instance;
    // Each n needs its own GUID, as CreateDeviceEx finds devices by it; n = 2 gives 0x1002 in the
    // first field.
    e.instance.guidInstance = {static_cast<DWORD>(0x1000 + n), 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    e.instance.dwDevType = type;
    std::snprintf(e.instance.tszProductName, MAX_PATH, "Stick %d", n);
    if (creatable) {
      e.device = std::make_shared<FakeDevice>();
      // GetDeviceInfo thus reports the same identity as enumeration. With creatable false the
      // function returns null.
      e.device->info = e.instance;
    }
    entries.push_back(e);
    return e.device;
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  // Ignores the type and flag filters and visits entries in the order added. The callback must not
  // add joysticks, since growing the vector would invalidate the loop.
  HRESULT EnumDevices(DWORD, LPDIENUMDEVICESCALLBACKA cb, LPVOID ctx, DWORD) override {
    for (const Entry& e : entries)
      if (cb(&e.instance, ctx) == DIENUM_STOP) break;
    return DI_OK;
  }
  HRESULT CreateDeviceEx(REFGUID guid, REFIID, LPVOID* out, LPUNKNOWN) override {
    *out = nullptr;
    std::shared_ptr<FakeDevice> d;
    if (guid == GUID_SysKeyboard) {
      d = keyboard;
    } else if (guid == GUID_SysMouse) {
      d = mouse;
    } else {
      for (const Entry& e : entries)
        if (e.instance.guidInstance == guid) d = e.device;
    }
    if (!d) return DIERR_DEVICENOTREG;
    // The caller receives its own reference: a fresh device goes from 1 to 2, and one matching
    // Release brings it back to 1, not to zero.
    d->AddRef();
    *out = static_cast<IDirectInputDevice7A*>(d.get());
    return DI_OK;
  }
};

// Makes a fill for Read that writes a whole DIJOYSTATE, so the buffer must be at least that large.
// Axes and buttons are zero; the hat is in hundredths of a degree, so 9000 means right.
inline std::function<void(void*)> FillPov(DWORD pov) {
  return [pov](void* data) {
    DIJOYSTATE s{};
    s.rgdwPOV[0] = pov;
    std::memcpy(data, &s, sizeof s);
  };
}
