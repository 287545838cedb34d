// The 3D interfaces of a buffer: IDirectSound3DBuffer on 3D secondary
// buffers, IDirectSound3DListener on the 3D primary buffer (immediate and
// deferred settings), and the EAX 2.0 listener property set.
#include <cmath>
#include <cstring>

#include "platform/dsound/internal/objects.h"

namespace platform::dsound {

namespace {

using Guard = std::lock_guard<std::mutex>;

bool Finite(float v) { return std::isfinite(v); }
bool FiniteVector(D3DVALUE x, D3DVALUE y, D3DVALUE z) { return Finite(x) && Finite(y) && Finite(z); }
bool ValidApply(DWORD apply) { return apply == DS3D_IMMEDIATE || apply == DS3D_DEFERRED; }

bool Valid3D(const Params3D& p) {
  return FiniteVector(p.position.x, p.position.y, p.position.z) &&
         FiniteVector(p.velocity.x, p.velocity.y, p.velocity.z) && p.insideAngle <= DS3D_MAXCONEANGLE &&
         p.outsideAngle <= DS3D_MAXCONEANGLE && p.insideAngle <= p.outsideAngle &&
         FiniteVector(p.coneOrientation.x, p.coneOrientation.y, p.coneOrientation.z) &&
         p.coneOutsideVolume >= DSBVOLUME_MIN && p.coneOutsideVolume <= DSBVOLUME_MAX && Finite(p.minDistance) &&
         p.minDistance > 0.0f && Finite(p.maxDistance) && p.maxDistance > 0.0f && p.mode <= DS3DMODE_DISABLE;
}

bool ValidListener(const ListenerParams& l) {
  auto finite = [](const D3DVECTOR& v) { return FiniteVector(v.x, v.y, v.z); };
  if (!finite(l.position) || !finite(l.velocity) || !finite(l.front) || !finite(l.top)) return false;
  const D3DVECTOR& f = l.front;
  const D3DVECTOR& t = l.top;
  const float cx = f.y * t.z - f.z * t.y, cy = f.z * t.x - f.x * t.z, cz = f.x * t.y - f.y * t.x;
  // Front and top must span a frame: neither zero nor parallel.
  if (cx * cx + cy * cy + cz * cz <= 1e-12f) return false;
  return l.distanceFactor > 0.0f && Finite(l.distanceFactor) && l.rolloffFactor >= DS3D_MINROLLOFFFACTOR &&
         l.rolloffFactor <= DS3D_MAXROLLOFFFACTOR && l.dopplerFactor >= DS3D_MINDOPPLERFACTOR &&
         l.dopplerFactor <= DS3D_MAXDOPPLERFACTOR;
}

struct Vec {
  D3DVALUE x, y, z;
};

// ---- EAX listener fields: where each lives in the block, and its range.
struct EaxField {
  ULONG id;
  std::size_t offset;
  bool isFloat;  // else a LONG or DWORD
  float min, max;
};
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

const EaxField* FindField(ULONG id) {
  for (const EaxField& f : kEaxFields)
    if (f.id == id) return &f;
  return nullptr;
}

bool FieldInRange(const EaxField& f, const void* value) {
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
  if (f.id == DSPROPERTY_EAXLISTENER_ENVIRONMENT) {
    DWORD v;
    std::memcpy(&v, value, 4);
    return v <= static_cast<DWORD>(f.max);
  }
  LONG v;
  std::memcpy(&v, value, 4);
  return v >= static_cast<LONG>(f.min) && v <= static_cast<LONG>(f.max);
}

}  // namespace

// ---- IDirectSound3DBuffer

HRESULT Buffer::set3d(DWORD apply, void (*edit)(Params3D&, const void*), const void* arg) {
  if (!ValidApply(apply)) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  Params3D next = pending3d_;
  edit(next, arg);
  if (!Valid3D(next)) return DSERR_INVALIDPARAM;
  pending3d_ = next;
  if (apply == DS3D_IMMEDIATE) {
    // An immediate change takes effect alone; other deferred values wait.
    edit(applied3d_, arg);
  }
  return DS_OK;
}

HRESULT Buffer::GetAllParameters(LPDS3DBUFFER params) {
  if (!params || params->dwSize != sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  const Params3D& p = pending3d_;
  params->vPosition = p.position;
  params->vVelocity = p.velocity;
  params->dwInsideConeAngle = p.insideAngle;
  params->dwOutsideConeAngle = p.outsideAngle;
  params->vConeOrientation = p.coneOrientation;
  params->lConeOutsideVolume = p.coneOutsideVolume;
  params->flMinDistance = p.minDistance;
  params->flMaxDistance = p.maxDistance;
  params->dwMode = p.mode;
  return DS_OK;
}

HRESULT Buffer::SetAllParameters(LPCDS3DBUFFER params, DWORD apply) {
  if (!params || params->dwSize != sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
  return set3d(
      apply,
      [](Params3D& p, const void* a) {
        const auto& s = *static_cast<const DS3DBUFFER*>(a);
        p = {s.vPosition,          s.vVelocity,        s.dwInsideConeAngle,
             s.dwOutsideConeAngle, s.vConeOrientation, s.lConeOutsideVolume,
             s.flMinDistance,      s.flMaxDistance,    s.dwMode};
      },
      params);
}

HRESULT Buffer::GetConeAngles(LPDWORD inside, LPDWORD outside) {
  if (!inside && !outside) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  if (inside) *inside = pending3d_.insideAngle;
  if (outside) *outside = pending3d_.outsideAngle;
  return DS_OK;
}

HRESULT Buffer::SetConeAngles(DWORD inside, DWORD outside, DWORD apply) {
  const DWORD a[2] = {inside, outside};
  return set3d(
      apply,
      [](Params3D& p, const void* v) {
        p.insideAngle = static_cast<const DWORD*>(v)[0];
        p.outsideAngle = static_cast<const DWORD*>(v)[1];
      },
      a);
}

HRESULT Buffer::GetConeOrientation(LPD3DVECTOR orientation) {
  if (!orientation) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *orientation = pending3d_.coneOrientation;
  return DS_OK;
}

HRESULT Buffer::SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  const Vec v{x, y, z};
  return set3d(
      apply,
      [](Params3D& p, const void* a) {
        const Vec& v = *static_cast<const Vec*>(a);
        p.coneOrientation = {v.x, v.y, v.z};
      },
      &v);
}

HRESULT Buffer::GetConeOutsideVolume(LPLONG volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *volume = pending3d_.coneOutsideVolume;
  return DS_OK;
}

HRESULT Buffer::SetConeOutsideVolume(LONG volume, DWORD apply) {
  return set3d(
      apply, [](Params3D& p, const void* a) { p.coneOutsideVolume = *static_cast<const LONG*>(a); }, &volume);
}

HRESULT Buffer::GetMaxDistance(D3DVALUE* distance) {
  if (!distance) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *distance = pending3d_.maxDistance;
  return DS_OK;
}

HRESULT Buffer::SetMaxDistance(D3DVALUE distance, DWORD apply) {
  return set3d(
      apply, [](Params3D& p, const void* a) { p.maxDistance = *static_cast<const float*>(a); }, &distance);
}

HRESULT Buffer::GetMinDistance(D3DVALUE* distance) {
  if (!distance) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *distance = pending3d_.minDistance;
  return DS_OK;
}

HRESULT Buffer::SetMinDistance(D3DVALUE distance, DWORD apply) {
  return set3d(
      apply, [](Params3D& p, const void* a) { p.minDistance = *static_cast<const float*>(a); }, &distance);
}

HRESULT Buffer::GetMode(LPDWORD mode) {
  if (!mode) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *mode = pending3d_.mode;
  return DS_OK;
}

HRESULT Buffer::SetMode(DWORD mode, DWORD apply) {
  return set3d(
      apply, [](Params3D& p, const void* a) { p.mode = *static_cast<const DWORD*>(a); }, &mode);
}

HRESULT Buffer::GetPosition(LPD3DVECTOR position) {
  if (!position) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *position = primary_ ? core_->listenerPending.position : pending3d_.position;
  return DS_OK;
}

HRESULT Buffer::GetVelocity(LPD3DVECTOR velocity) {
  if (!velocity) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *velocity = primary_ ? core_->listenerPending.velocity : pending3d_.velocity;
  return DS_OK;
}

HRESULT Buffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  const Vec v{x, y, z};
  if (primary_)
    return setListener(
        apply,
        [](ListenerParams& l, const void* a) {
          const Vec& v = *static_cast<const Vec*>(a);
          l.position = {v.x, v.y, v.z};
        },
        &v);
  return set3d(
      apply,
      [](Params3D& p, const void* a) {
        const Vec& v = *static_cast<const Vec*>(a);
        p.position = {v.x, v.y, v.z};
      },
      &v);
}

// Velocities are kept and answered; there is no Doppler shift.
HRESULT Buffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  const Vec v{x, y, z};
  if (primary_)
    return setListener(
        apply,
        [](ListenerParams& l, const void* a) {
          const Vec& v = *static_cast<const Vec*>(a);
          l.velocity = {v.x, v.y, v.z};
        },
        &v);
  return set3d(
      apply,
      [](Params3D& p, const void* a) {
        const Vec& v = *static_cast<const Vec*>(a);
        p.velocity = {v.x, v.y, v.z};
      },
      &v);
}

// ---- IDirectSound3DListener

HRESULT Buffer::setListener(DWORD apply, void (*edit)(ListenerParams&, const void*), const void* arg) {
  if (!ValidApply(apply)) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  ListenerParams next = core_->listenerPending;
  edit(next, arg);
  if (!ValidListener(next)) return DSERR_INVALIDPARAM;
  core_->listenerPending = next;
  if (apply == DS3D_IMMEDIATE) edit(core_->listener, arg);
  return DS_OK;
}

HRESULT Buffer::GetAllParameters(LPDS3DLISTENER params) {
  if (!params || params->dwSize != sizeof(DS3DLISTENER)) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  const ListenerParams& l = core_->listenerPending;
  params->vPosition = l.position;
  params->vVelocity = l.velocity;
  params->vOrientFront = l.front;
  params->vOrientTop = l.top;
  params->flDistanceFactor = l.distanceFactor;
  params->flRolloffFactor = l.rolloffFactor;
  params->flDopplerFactor = l.dopplerFactor;
  return DS_OK;
}

HRESULT Buffer::SetAllParameters(LPCDS3DLISTENER params, DWORD apply) {
  if (!params || params->dwSize != sizeof(DS3DLISTENER)) return DSERR_INVALIDPARAM;
  return setListener(
      apply,
      [](ListenerParams& l, const void* a) {
        const auto& s = *static_cast<const DS3DLISTENER*>(a);
        l = {s.vPosition,        s.vVelocity,       s.vOrientFront,   s.vOrientTop,
             s.flDistanceFactor, s.flRolloffFactor, s.flDopplerFactor};
      },
      params);
}

HRESULT Buffer::GetDistanceFactor(D3DVALUE* factor) {
  if (!factor) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *factor = core_->listenerPending.distanceFactor;
  return DS_OK;
}

HRESULT Buffer::SetDistanceFactor(D3DVALUE factor, DWORD apply) {
  return setListener(
      apply, [](ListenerParams& l, const void* a) { l.distanceFactor = *static_cast<const float*>(a); }, &factor);
}

HRESULT Buffer::GetDopplerFactor(D3DVALUE* factor) {
  if (!factor) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *factor = core_->listenerPending.dopplerFactor;
  return DS_OK;
}

HRESULT Buffer::SetDopplerFactor(D3DVALUE factor, DWORD apply) {
  return setListener(
      apply, [](ListenerParams& l, const void* a) { l.dopplerFactor = *static_cast<const float*>(a); }, &factor);
}

HRESULT Buffer::GetOrientation(LPD3DVECTOR front, LPD3DVECTOR top) {
  if (!front || !top) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *front = core_->listenerPending.front;
  *top = core_->listenerPending.top;
  return DS_OK;
}

HRESULT Buffer::SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop, D3DVALUE yTop,
                               D3DVALUE zTop, DWORD apply) {
  const Vec v[2] = {{xFront, yFront, zFront}, {xTop, yTop, zTop}};
  return setListener(
      apply,
      [](ListenerParams& l, const void* a) {
        const Vec* v = static_cast<const Vec*>(a);
        l.front = {v[0].x, v[0].y, v[0].z};
        l.top = {v[1].x, v[1].y, v[1].z};
      },
      v);
}

HRESULT Buffer::GetRolloffFactor(D3DVALUE* factor) {
  if (!factor) return DSERR_INVALIDPARAM;
  Guard lock(MixerMutex());
  *factor = core_->listenerPending.rolloffFactor;
  return DS_OK;
}

HRESULT Buffer::SetRolloffFactor(D3DVALUE factor, DWORD apply) {
  return setListener(
      apply, [](ListenerParams& l, const void* a) { l.rolloffFactor = *static_cast<const float*>(a); }, &factor);
}

HRESULT Buffer::CommitDeferredSettings() {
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
  const ULONG plain = id & ~DSPROPERTY_EAXLISTENER_DEFERRED;
  if (plain > DSPROPERTY_EAXLISTENER_FLAGS) return E_PROP_ID_UNSUPPORTED;
  *typeSupport = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
  return DS_OK;
}

HRESULT Buffer::Set(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID propertyData, ULONG dataLength) {
  Guard lock(MixerMutex());
  HRESULT injected;
  if (TakeFailure("Set", injected)) return injected;
  if (!(set == DSPROPSETID_EAX20_ListenerProperties)) return E_PROP_SET_UNSUPPORTED;
  const ULONG plain = id & ~DSPROPERTY_EAXLISTENER_DEFERRED;
  EAXLISTENERPROPERTIES& eax = core_->eax;
  if (plain == DSPROPERTY_EAXLISTENER_NONE) return DS_OK;
  if (plain == DSPROPERTY_EAXLISTENER_ALLPARAMETERS) {
    if (!propertyData || dataLength < sizeof(EAXLISTENERPROPERTIES)) return DSERR_INVALIDPARAM;
    const auto* bytes = static_cast<const std::uint8_t*>(propertyData);
    for (const EaxField& f : kEaxFields)
      if (!FieldInRange(f, bytes + f.offset)) return DSERR_INVALIDPARAM;
    std::memcpy(&eax, propertyData, sizeof eax);
  } else {
    const EaxField* f = FindField(plain);
    if (!f) return E_PROP_ID_UNSUPPORTED;
    if (!propertyData || dataLength < 4 || !FieldInRange(*f, propertyData)) return DSERR_INVALIDPARAM;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&eax) + f->offset, propertyData, 4);
  }
  core_->reverb.configure(eax.lRoom, eax.flDecayTime);
  return DS_OK;
}

HRESULT Buffer::Get(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID propertyData, ULONG dataLength, PULONG bytesReturned) {
  Guard lock(MixerMutex());
  if (!(set == DSPROPSETID_EAX20_ListenerProperties)) return E_PROP_SET_UNSUPPORTED;
  const ULONG plain = id & ~DSPROPERTY_EAXLISTENER_DEFERRED;
  const EAXLISTENERPROPERTIES& eax = core_->eax;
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
  if (!propertyData || dataLength < size) return DSERR_INVALIDPARAM;
  std::memcpy(propertyData, from, size);
  if (bytesReturned) *bytesReturned = size;
  return DS_OK;
}

}  // namespace platform::dsound
