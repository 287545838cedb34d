// The one object base of the platform's COM-style objects: an interface table
// that QueryInterface reads, and one rule for how long an object lives.
//
// An object holds two counts in one atomic word: the application's
// (AddRef/Release, starting at 1) and the layer's own (a device's bindings, an
// owned back buffer). It goes when both are zero. Release answers the
// application's count, and a Release past zero is refused. A part of another
// object (a pin of a filter, a level of a texture) has no count of its own: it
// answers and changes its owner's.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "platform/win32/unknwn.h"

namespace platform {

class ComLifetime {
 public:
  ComLifetime(const ComLifetime&) = delete;
  ComLifetime& operator=(const ComLifetime&) = delete;

  ULONG addRef();
  ULONG release();
  void internalAddRef();
  void internalRelease();
  ULONG publicRefs() const;
  // For an object the layer makes for itself: no application reference, one
  // of the layer's.
  void makeInternallyOwned();

 protected:
  ComLifetime() = default;
  explicit ComLifetime(ComLifetime* owner) : owner_(owner) {}
  virtual ~ComLifetime() = default;

 private:
  static constexpr std::uint64_t kPublic = 1;
  static constexpr std::uint64_t kInternal = std::uint64_t(1) << 32;
  ComLifetime* const owner_ = nullptr;
  std::atomic<std::uint64_t> counts_{kPublic};
};

// One row of an object's interface table: the id asked for, the interface
// handed out for it, and, where only some objects of the class offer it, the
// test that says whether this one does.
template <class Self>
struct InterfaceRow {
  const GUID* iid;
  IUnknown* (*pointer)(Self*);
  bool (*offered)(const Self*);
};

// Self derives from ComObject<Self, Bases...> and lists its interfaces in
//   static std::span<const InterfaceRow<Self>> Interfaces();
// with Offer<Interface>(iid) rows; the first row is IID_IUnknown, the object's
// identity. Bases are the interfaces, or classes that implement some of them.
template <class Self, class... Bases>
class ComObject : public ComLifetime, public Bases... {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    Self* self = static_cast<Self*>(this);
    for (const InterfaceRow<Self>& row : Self::Interfaces()) {
      if (!(*row.iid == iid) || (row.offered && !row.offered(self))) continue;
      addRef();
      *object = row.pointer(self);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(); }

 protected:
  using Row = InterfaceRow<Self>;
  ComObject() = default;
  // A part of `owner`, living and counting with it.
  explicit ComObject(ComLifetime* owner) : ComLifetime(owner) {}

  template <class Interface>
  static constexpr Row Offer(const GUID& iid, bool (*offered)(const Self*) = nullptr) {
    return {&iid, [](Self* self) -> IUnknown* { return static_cast<Interface*>(self); }, offered};
  }
};

}  // namespace platform
