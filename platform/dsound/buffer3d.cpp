// The 3D interfaces of a buffer: IDirectSound3DBuffer on 3D secondary
// buffers, IDirectSound3DListener on the 3D primary buffer (immediate and
// deferred settings), and the EAX 2.0 listener property set.
#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "platform/dsound/internal/objects.h"

namespace platform::dsound {

namespace {

using Guard = std::lock_guard<std::mutex>;

bool Finite(float v) { return std::isfinite(v); }
bool FiniteVector(D3DVALUE x, D3DVALUE y, D3DVALUE z) { return Finite(x) && Finite(y) && Finite(z); }
bool ValidApply(DWORD apply) { return apply == DS3D_IMMEDIATE || apply == DS3D_DEFERRED; }

// The angles and the mode are unsigned, so an upper limit is enough. The two distances are not
// compared with each other, so they can be set one at a time in either order.
bool Valid(const Params3D& p) {
  return FiniteVector(p.position.x, p.position.y, p.position.z) &&
         FiniteVector(p.velocity.x, p.velocity.y, p.velocity.z) && p.insideAngle <= DS3D_MAXCONEANGLE &&
         p.outsideAngle <= DS3D_MAXCONEANGLE && p.insideAngle <= p.outsideAngle &&
         FiniteVector(p.coneOrientation.x, p.coneOrientation.y, p.coneOrientation.z) &&
         p.coneOutsideVolume >= DSBVOLUME_MIN && p.coneOutsideVolume <= DSBVOLUME_MAX && Finite(p.minDistance) &&
         p.minDistance > 0.0f && Finite(p.maxDistance) && p.maxDistance > 0.0f && p.mode <= DS3DMODE_DISABLE;
}

bool Valid(const ListenerParams& l) {
  auto finite = [](const D3DVECTOR& v) { return FiniteVector(v.x, v.y, v.z); };
  if (!finite(l.position) || !finite(l.velocity) || !finite(l.front) || !finite(l.top)) return false;
  const D3DVECTOR& f = l.front;
  const D3DVECTOR& t = l.top;
  // The cross product of front and top. Front (0, 0, 1) with top (0, 1, 0) gives (-1, 0, 0),
  // squared length 1; two parallel vectors give 0.
  const float cx = f.y * t.z - f.z * t.y, cy = f.z * t.x - f.x * t.z, cz = f.x * t.y - f.y * t.x;
  // Front and top must span a frame: neither zero nor parallel.
  if (cx * cx + cy * cy + cz * cz <= 1e-12f) return false;
  // The distance factor has no upper limit, so infinity is excluded by name. The other two lie
  // between two limits, and a NaN fails those comparisons anyway.
  return l.distanceFactor > 0.0f && Finite(l.distanceFactor) && l.rolloffFactor >= DS3D_MINROLLOFFFACTOR &&
         l.rolloffFactor <= DS3D_MAXROLLOFFFACTOR && l.dopplerFactor >= DS3D_MINDOPPLERFACTOR &&
         l.dopplerFactor <= DS3D_MAXDOPPLERFACTOR;
}

// ---- EAX listener fields: where each lives in the block, and its range.
struct EaxField {
  ULONG id;
  // Byte offset in EAXLISTENERPROPERTIES. The fields listed here are four bytes wide, which Set
  // and Get rely on when they copy one.
  std::size_t offset;
  bool isFloat;  // else a LONG or DWORD
  // Both limits are included. Integer limits are stored as floats too and cast back before the
  // comparison.
  float min, max;
};
// Set, Get and the range checks work from this table, so a field without a row cannot be reached
// by its own id. The ids for nothing and for all parameters have no row; the callers deal with
// them. The zero limits of the flags are not used.
constexpr EaxField kEaxFields[] = {
    {DSPROPERTY_EAXLISTENER_ROOM, offsetof(EAXLISTENERPROPERTIES, lRoom), false, EAXLISTENER_MINROOM,
     EAXLISTENER_MAXROOM},
    {DSPROPERTY_EAXLISTENER_ROOMHF, offsetof(EAXLISTENERPROPERTIES, lRoomHF), false, EAXLISTENER_MINROOMHF,
     EAXLISTENER_MAXROOMHF},
    {DSPROPERTY_EAXLISTENER_ROOMROLLOFFFACTOR, offsetof(EAXLISTENERPROPERTIES, flRoomRolloffFactor), true,
     EAXLISTENER_MINROOMROLLOFFFACTOR, EAXLISTENER_MAXROOMROLLOFFFACTOR},
    {DSPROPERTY_EAXLISTENER_DECAYTIME, offsetof(EAXLISTENERPROPERTIES, flDecayTime), true, EAXLISTENER_MINDECAYTIME,
     EAXLISTENER_MAXDECAYTIME},
    {DSPROPERTY_EAXLISTENER_DECAYHFRATIO, offsetof(EAXLISTENERPROPERTIES, flDecayHFRatio), true,
     EAXLISTENER_MINDECAYHFRATIO, EAXLISTENER_MAXDECAYHFRATIO},
    {DSPROPERTY_EAXLISTENER_REFLECTIONS, offsetof(EAXLISTENERPROPERTIES, lReflections), false,
     EAXLISTENER_MINREFLECTIONS, EAXLISTENER_MAXREFLECTIONS},
    {DSPROPERTY_EAXLISTENER_REFLECTIONSDELAY, offsetof(EAXLISTENERPROPERTIES, flReflectionsDelay), true,
     EAXLISTENER_MINREFLECTIONSDELAY, EAXLISTENER_MAXREFLECTIONSDELAY},
    {DSPROPERTY_EAXLISTENER_REVERB, offsetof(EAXLISTENERPROPERTIES, lReverb), false, EAXLISTENER_MINREVERB,
     EAXLISTENER_MAXREVERB},
    {DSPROPERTY_EAXLISTENER_REVERBDELAY, offsetof(EAXLISTENERPROPERTIES, flReverbDelay), true,
     EAXLISTENER_MINREVERBDELAY, EAXLISTENER_MAXREVERBDELAY},
    {DSPROPERTY_EAXLISTENER_ENVIRONMENT, offsetof(EAXLISTENERPROPERTIES, dwEnvironment), false,
     EAXLISTENER_MINENVIRONMENT, EAXLISTENER_MAXENVIRONMENT},
    {DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE, offsetof(EAXLISTENERPROPERTIES, flEnvironmentSize), true,
     EAXLISTENER_MINENVIRONMENTSIZE, EAXLISTENER_MAXENVIRONMENTSIZE},
    {DSPROPERTY_EAXLISTENER_ENVIRONMENTDIFFUSION, offsetof(EAXLISTENERPROPERTIES, flEnvironmentDiffusion), true,
     EAXLISTENER_MINENVIRONMENTDIFFUSION, EAXLISTENER_MAXENVIRONMENTDIFFUSION},
    {DSPROPERTY_EAXLISTENER_AIRABSORPTIONHF, offsetof(EAXLISTENERPROPERTIES, flAirAbsorptionHF), true,
     EAXLISTENER_MINAIRABSORPTIONHF, EAXLISTENER_MAXAIRABSORPTIONHF},
    {DSPROPERTY_EAXLISTENER_FLAGS, offsetof(EAXLISTENERPROPERTIES, dwFlags), false, 0, 0},
};

// Returns null for an id that has no row, which callers turn into an unsupported-id answer. The
// pointer refers to the constant table and stays valid.
const EaxField* FindField(ULONG id) {
  for (const EaxField& f : kEaxFields)
    if (f.id == id) return &f;
  return nullptr;
}

// Reads four bytes from value, so the caller must have checked the length first. They are copied
// out because the data comes from a caller's untyped pointer and may not be aligned.
bool FieldInRange(const EaxField& f, const void* value) {
  // The flags are a bit set, so they are checked for reserved bits instead of a range. This has to
  // come before the general tests, where limits of 0 and 0 would refuse every set flag.
  if (f.id == DSPROPERTY_EAXLISTENER_FLAGS) {
    DWORD v;
    std::memcpy(&v, value, 4);
    return (v & EAXLISTENERFLAGS_RESERVED) == 0;
  }
  if (f.isFloat) {
    float v;
    std::memcpy(&v, value, 4);
    return std::isfinite(v) && v >= f.min && v <= f.max;
  }
  // The environment is an unsigned number, so only the upper limit needs a test.
  if (f.id == DSPROPERTY_EAXLISTENER_ENVIRONMENT) {
    DWORD v;
    std::memcpy(&v, value, 4);
    return v <= static_cast<DWORD>(f.max);
  }
  // What remains are the signed levels, whose lower limits can be negative.
  LONG v;
  std::memcpy(&v, value, 4);
  return v >= static_cast<LONG>(f.min) && v <= static_cast<LONG>(f.max);
}

// ---- The 3D properties: each is a field of the buffer's or the listener's
// parameters and of the public record of all of them. Getters read what is
// pending; setters check the whole result and defer or apply it.

template <class Block, class Record, class T>
struct Property {
  // A pair of member pointers, one for each place the value lives. Pairing them once lets single
  // getters, single setters and the whole-record calls share the same mapping.
  T Block::*inBlock;
  T Record::*inRecord;
};
// The block type carried by a property decides whether get and set reach the buffer's parameters
// or the listener's, so a call needs no further hint.
template <class T>
using BufferProperty = Property<Params3D, DS3DBUFFER, T>;
template <class T>
using ListenerProperty = Property<ListenerParams, DS3DLISTENER, T>;

constexpr BufferProperty<D3DVECTOR> kPosition{&Params3D::position, &DS3DBUFFER::vPosition};
constexpr BufferProperty<D3DVECTOR> kVelocity{&Params3D::velocity, &DS3DBUFFER::vVelocity};
constexpr BufferProperty<DWORD> kInsideAngle{&Params3D::insideAngle, &DS3DBUFFER::dwInsideConeAngle};
constexpr BufferProperty<DWORD> kOutsideAngle{&Params3D::outsideAngle, &DS3DBUFFER::dwOutsideConeAngle};
constexpr BufferProperty<D3DVECTOR> kConeOrientation{&Params3D::coneOrientation, &DS3DBUFFER::vConeOrientation};
constexpr BufferProperty<LONG> kConeOutsideVolume{&Params3D::coneOutsideVolume, &DS3DBUFFER::lConeOutsideVolume};
constexpr BufferProperty<float> kMinDistance{&Params3D::minDistance, &DS3DBUFFER::flMinDistance};
constexpr BufferProperty<float> kMaxDistance{&Params3D::maxDistance, &DS3DBUFFER::flMaxDistance};
constexpr BufferProperty<DWORD> kMode{&Params3D::mode, &DS3DBUFFER::dwMode};
// The whole-record calls copy exactly what is listed here. A new property must be added to this
// tuple too, or GetAllParameters and SetAllParameters will pass over it.
constexpr std::tuple kBufferRecord{kPosition,          kVelocity,    kInsideAngle, kOutsideAngle, kConeOrientation,
                                   kConeOutsideVolume, kMinDistance, kMaxDistance, kMode};

constexpr ListenerProperty<D3DVECTOR> kListenerPosition{&ListenerParams::position, &DS3DLISTENER::vPosition};
constexpr ListenerProperty<D3DVECTOR> kListenerVelocity{&ListenerParams::velocity, &DS3DLISTENER::vVelocity};
constexpr ListenerProperty<D3DVECTOR> kFront{&ListenerParams::front, &DS3DLISTENER::vOrientFront};
constexpr ListenerProperty<D3DVECTOR> kTop{&ListenerParams::top, &DS3DLISTENER::vOrientTop};
constexpr ListenerProperty<float> kDistanceFactor{&ListenerParams::distanceFactor, &DS3DLISTENER::flDistanceFactor};
constexpr ListenerProperty<float> kRolloffFactor{&ListenerParams::rolloffFactor, &DS3DLISTENER::flRolloffFactor};
constexpr ListenerProperty<float> kDopplerFactor{&ListenerParams::dopplerFactor, &DS3DLISTENER::flDopplerFactor};
// The same list for the listener, with the same duty to keep it complete.
constexpr std::tuple kListenerRecord{kListenerPosition, kListenerVelocity, kFront,        kTop,
                                     kDistanceFactor,   kRolloffFactor,    kDopplerFactor};

template <class Block, class Record>
const auto& RecordOf() {
  // Only the block type decides; anything other than Params3D gets the listener's list.
  if constexpr (std::is_same_v<Block, Params3D>)
    return kBufferRecord;
  else
    return kListenerRecord;
}

}  // namespace

// The blocks behind the properties, under the mixer lock.
struct PropertyAccess {
  // The unnamed pointer only selects the overload by its type. Callers pass null and it is never
  // read.
  static Params3D& pending(Buffer& b, const Params3D*) { return b.pending3d_; }
  static Params3D& applied(Buffer& b, const Params3D*) { return b.applied3d_; }
  // The listener's blocks live in the core, not in the buffer, so every buffer on that core
  // reaches the same ones.
  static ListenerParams& pending(Buffer& b, const ListenerParams*) { return b.core_->listenerPending; }
  static ListenerParams& applied(Buffer& b, const ListenerParams*) { return b.core_->listener; }

  template <class Block, class Read>
  static HRESULT read(Buffer& b, const Read& read) {
    // The callback runs with the mixer lock held. std::mutex is not recursive, so the callback
    // must not call anything that locks it again.
    Guard lock(MixerMutex());
    read(pending(b, static_cast<const Block*>(nullptr)));
    return DS_OK;
  }

  // An immediate change takes effect alone; other deferred values wait.
  template <class Block, class Edit>
  static HRESULT change(Buffer& b, DWORD apply, const Edit& edit) {
    if (!ValidApply(apply)) return DSERR_INVALIDPARAM;
    Guard lock(MixerMutex());
    Block& pendingBlock = pending(b, static_cast<const Block*>(nullptr));
    // The edit is tried on a copy, so a refused change leaves the pending block as it was. The
    // check covers the complete result, including values deferred earlier.
    Block next = pendingBlock;
    edit(next);
    if (!Valid(next)) return DSERR_INVALIDPARAM;
    // Immediate changes are stored here as well. Otherwise getters would answer with the old value
    // and a later commit could bring it back.
    pendingBlock = next;
    // The edit is repeated on the applied block instead of copying the pending one over it. If a
    // position was deferred and a volume is now set immediately, only the volume is heard. An edit
    // therefore runs twice and must give the same result both times.
    if (apply == DS3D_IMMEDIATE) edit(applied(b, static_cast<const Block*>(nullptr)));
    return DS_OK;
  }

  // The answer comes from the pending block, so a deferred value can be read back before it is
  // committed.
  template <class Block, class Record, class T>
  static HRESULT get(Buffer& b, const Property<Block, Record, T>& p, T* out) {
    if (!out) return DSERR_INVALIDPARAM;
    return read<Block>(b, [&](const Block& block) { *out = block.*p.inBlock; });
  }

  // Block is deduced from the property, which also selects the matching Valid overload inside
  // change.
  template <class Block, class Record, class T>
  static HRESULT set(Buffer& b, DWORD apply, const Property<Block, Record, T>& p, const T& value) {
    return change<Block>(b, apply, [&](Block& block) { block.*p.inBlock = value; });
  }

  // Two properties set at once, checked together.
  template <class Block, class Record, class T, class U>
  static HRESULT set(Buffer& b, DWORD apply, const Property<Block, Record, T>& p, const T& first,
                     const Property<Block, Record, U>& q, const U& second) {
    // Both assignments belong to one edit, so the state between them is never checked or heard.
    // Pairs limited by each other need this.
    return change<Block>(b, apply, [&](Block& block) {
      block.*p.inBlock = first;
      block.*q.inBlock = second;
    });
  }

  template <class Block, class Record>
  static HRESULT getRecord(Buffer& b, Record* record) {
    // The caller must set dwSize beforehand. It is not among the properties, so the copy leaves it
    // untouched.
    if (!record || record->dwSize != sizeof(Record)) return DSERR_INVALIDPARAM;
    return read<Block>(b, [&](const Block& block) {
      // The fold expands to one assignment for each property in the list, all under one lock, so
      // the record is a consistent picture.
      std::apply([&](const auto&... p) { ((record->*p.inRecord = block.*p.inBlock), ...); }, RecordOf<Block, Record>());
    });
  }

  template <class Block, class Record>
  static HRESULT setRecord(Buffer& b, DWORD apply, const Record* record) {
    // The size is checked before any field is read, since it tells whether the caller's structure
    // has the expected layout.
    if (!record || record->dwSize != sizeof(Record)) return DSERR_INVALIDPARAM;
    return change<Block>(b, apply, [&](Block& block) {
      // The record is applied as a single edit, so one value out of range refuses all of it.
      std::apply([&](const auto&... p) { ((block.*p.inBlock = record->*p.inRecord), ...); }, RecordOf<Block, Record>());
    });
  }
};

using P = PropertyAccess;

// ---- IDirectSound3DBuffer

HRESULT Buffer::GetAllParameters(LPDS3DBUFFER params) { return P::getRecord<Params3D>(*this, params); }
HRESULT Buffer::SetAllParameters(LPCDS3DBUFFER params, DWORD apply) {
  return P::setRecord<Params3D>(*this, apply, params);
}

HRESULT Buffer::GetConeAngles(LPDWORD inside, LPDWORD outside) {
  // Either pointer may be left out, but not both. The two angles are read under one lock and
  // belong together.
  if (!inside && !outside) return DSERR_INVALIDPARAM;
  return P::read<Params3D>(*this, [&](const Params3D& p) {
    if (inside) *inside = p.*kInsideAngle.inBlock;
    if (outside) *outside = p.*kOutsideAngle.inBlock;
  });
}
HRESULT Buffer::SetConeAngles(DWORD inside, DWORD outside, DWORD apply) {
  // The inside angle may not exceed the outside one, so they are set as a pair. Going from 90 and
  // 120 to 150 and 180 one at a time could pass through 150 and 120, which would be refused.
  return P::set(*this, apply, kInsideAngle, inside, kOutsideAngle, outside);
}

HRESULT Buffer::GetConeOrientation(LPD3DVECTOR v) { return P::get(*this, kConeOrientation, v); }
HRESULT Buffer::SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  // The direction is checked only for finite components, so its length does not matter to the
  // check and a zero vector is accepted.
  return P::set(*this, apply, kConeOrientation, D3DVECTOR{x, y, z});
}
HRESULT Buffer::GetConeOutsideVolume(LPLONG volume) { return P::get(*this, kConeOutsideVolume, volume); }
HRESULT Buffer::SetConeOutsideVolume(LONG volume, DWORD apply) {
  // The range check is the one in Valid, with the same limits as an ordinary buffer volume.
  return P::set(*this, apply, kConeOutsideVolume, volume);
}
HRESULT Buffer::GetMaxDistance(D3DVALUE* distance) { return P::get(*this, kMaxDistance, distance); }
// Must be finite and above zero, but may be below the minimum distance.
HRESULT Buffer::SetMaxDistance(D3DVALUE distance, DWORD apply) { return P::set(*this, apply, kMaxDistance, distance); }
HRESULT Buffer::GetMinDistance(D3DVALUE* distance) { return P::get(*this, kMinDistance, distance); }
HRESULT Buffer::SetMinDistance(D3DVALUE distance, DWORD apply) { return P::set(*this, apply, kMinDistance, distance); }
HRESULT Buffer::GetMode(LPDWORD mode) { return P::get(*this, kMode, mode); }
HRESULT Buffer::SetMode(DWORD mode, DWORD apply) { return P::set(*this, apply, kMode, mode); }

// Position and velocity: the primary buffer answers as the listener. Velocities
// are kept and answered; there is no Doppler shift.
HRESULT Buffer::GetPosition(LPD3DVECTOR v) {
  // Both 3D interfaces have these four methods with the same signatures, so one implementation
  // serves both and primary_ chooses the block.
  return primary_ ? P::get(*this, kListenerPosition, v) : P::get(*this, kPosition, v);
}
HRESULT Buffer::GetVelocity(LPD3DVECTOR v) {
  return primary_ ? P::get(*this, kListenerVelocity, v) : P::get(*this, kVelocity, v);
}
HRESULT Buffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  const D3DVECTOR v{x, y, z};
  // The two branches use different property types and so different checks: the primary's change is
  // validated as a listener, the other as a buffer.
  return primary_ ? P::set(*this, apply, kListenerPosition, v) : P::set(*this, apply, kPosition, v);
}
HRESULT Buffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  const D3DVECTOR v{x, y, z};
  return primary_ ? P::set(*this, apply, kListenerVelocity, v) : P::set(*this, apply, kVelocity, v);
}

// ---- IDirectSound3DListener

HRESULT Buffer::GetAllParameters(LPDS3DLISTENER params) { return P::getRecord<ListenerParams>(*this, params); }
// Told apart from the buffer's version by the record type alone; the listener's block and list
// follow from it.
HRESULT Buffer::SetAllParameters(LPCDS3DLISTENER params, DWORD apply) {
  return P::setRecord<ListenerParams>(*this, apply, params);
}
HRESULT Buffer::GetDistanceFactor(D3DVALUE* factor) { return P::get(*this, kDistanceFactor, factor); }
HRESULT Buffer::SetDistanceFactor(D3DVALUE factor, DWORD apply) {
  // Zero, negative and infinite factors are refused by Valid.
  return P::set(*this, apply, kDistanceFactor, factor);
}
HRESULT Buffer::GetDopplerFactor(D3DVALUE* factor) { return P::get(*this, kDopplerFactor, factor); }
HRESULT Buffer::SetDopplerFactor(D3DVALUE factor, DWORD apply) { return P::set(*this, apply, kDopplerFactor, factor); }
HRESULT Buffer::GetRolloffFactor(D3DVALUE* factor) { return P::get(*this, kRolloffFactor, factor); }
HRESULT Buffer::SetRolloffFactor(D3DVALUE factor, DWORD apply) { return P::set(*this, apply, kRolloffFactor, factor); }

HRESULT Buffer::GetOrientation(LPD3DVECTOR front, LPD3DVECTOR top) {
  // Both pointers are required here, unlike in GetConeAngles.
  if (!front || !top) return DSERR_INVALIDPARAM;
  return P::read<ListenerParams>(*this, [&](const ListenerParams& l) {
    *front = l.*kFront.inBlock;
    *top = l.*kTop.inBlock;
  });
}
HRESULT Buffer::SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop, D3DVALUE yTop,
                               D3DVALUE zTop, DWORD apply) {
  // Front and top are set together because Valid refuses parallel vectors. Tilting from front (0,
  // 0, 1), top (0, 1, 0) to front (0, 1, 0), top (0, 0, -1) one vector at a time would make them
  // equal halfway.
  return P::set(*this, apply, kFront, D3DVECTOR{xFront, yFront, zFront}, kTop, D3DVECTOR{xTop, yTop, zTop});
}

HRESULT Buffer::CommitDeferredSettings() {
  // The lock is held across the whole commit, so the mixer sees the deferred settings change
  // together. commitDeferred must not take the lock itself.
  Guard lock(MixerMutex());
  core_->commitDeferred();
  return DS_OK;
}

// ---- IKsPropertySet: the EAX 2.0 listener set of the device. Deferred ids
// take effect at once; there is nothing to gain by holding them.

HRESULT Buffer::QuerySupport(REFGUID set, ULONG id, PULONG typeSupport) {
  if (!typeSupport) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  HRESULT injected;
  if (TakeFailure("QuerySupport", injected)) return injected;
  if (!(set == DSPROPSETID_EAX20_ListenerProperties)) return E_PROP_SET_UNSUPPORTED;
  // The deferred bit is removed first, so both forms of an id get the same answer.
  const ULONG plain = id & ~DSPROPERTY_EAXLISTENER_DEFERRED;
  // The flags have the highest id of the set, so one comparison covers the range.
  if (plain > DSPROPERTY_EAXLISTENER_FLAGS) return E_PROP_ID_UNSUPPORTED;
  *typeSupport = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
  return DS_OK;
}

HRESULT Buffer::Set(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID propertyData, ULONG dataLength) {
  Guard lock(MixerMutex());
  HRESULT injected;
  // An injected failure comes before any other check, so it is returned even for an unknown set or
  // id.
  if (TakeFailure("Set", injected)) return injected;
  if (!(set == DSPROPSETID_EAX20_ListenerProperties)) return E_PROP_SET_UNSUPPORTED;
  const ULONG plain = id & ~DSPROPERTY_EAXLISTENER_DEFERRED;
  EAXLISTENERPROPERTIES& eax = core_->eax;
  // Succeeds without data and without touching the block or the reverb.
  if (plain == DSPROPERTY_EAXLISTENER_NONE) return DS_OK;
  if (plain == DSPROPERTY_EAXLISTENER_ALLPARAMETERS) {
    // Longer data is accepted and only the leading structure is used; shorter data would be read
    // past its end.
    if (!propertyData || dataLength < sizeof(EAXLISTENERPROPERTIES)) return DSERR_INVALIDPARAM;
    const auto* bytes = static_cast<const std::uint8_t*>(propertyData);
    // Every field is checked before the copy, so one bad value leaves the current settings whole.
    for (const EaxField& f : kEaxFields)
      if (!FieldInRange(f, bytes + f.offset)) return DSERR_INVALIDPARAM;
    std::memcpy(&eax, propertyData, sizeof eax);
  } else {
    const EaxField* f = FindField(plain);
    if (!f) return E_PROP_ID_UNSUPPORTED;
    // The length test must come before FieldInRange, which reads four bytes without knowing how
    // many there are.
    if (!propertyData || dataLength < 4 || !FieldInRange(*f, propertyData)) return DSERR_INVALIDPARAM;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&eax) + f->offset, propertyData, 4);
  }
  // Only the room level and the decay time shape the reverb. The other fields are stored and given
  // back by Get. This runs after a change to any field, so the reverb always follows the block.
  core_->reverb.configure(eax.lRoom, eax.flDecayTime);
  return DS_OK;
}

HRESULT Buffer::Get(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID propertyData, ULONG dataLength, PULONG bytesReturned) {
  Guard lock(MixerMutex());
  if (!(set == DSPROPSETID_EAX20_ListenerProperties)) return E_PROP_SET_UNSUPPORTED;
  const ULONG plain = id & ~DSPROPERTY_EAXLISTENER_DEFERRED;
  const EAXLISTENERPROPERTIES& eax = core_->eax;
  // The branches only choose what to copy and how much, so the length check and the copy below
  // serve a single field and the whole block alike.
  ULONG size = 0;
  const void* from = nullptr;
  if (plain == DSPROPERTY_EAXLISTENER_ALLPARAMETERS) {
    size = sizeof eax;
    from = &eax;
  } else if (const EaxField* f = FindField(plain)) {
    size = 4;
    from = reinterpret_cast<const std::uint8_t*>(&eax) + f->offset;
  } else {
    return E_PROP_ID_UNSUPPORTED;
  }
  // A buffer that is too small is refused before anything is written, and bytesReturned keeps its
  // old value.
  if (!propertyData || dataLength < size) return DSERR_INVALIDPARAM;
  std::memcpy(propertyData, from, size);
  if (bytesReturned) *bytesReturned = size;
  return DS_OK;
}

}  // namespace platform::dsound
