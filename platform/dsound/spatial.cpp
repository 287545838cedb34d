/*
 * Turns volumes and pans in hundredths of a decibel, and the place of a 3D source, into linear
 * gains. Spatialise builds the listener's axes, brings the source into them, and multiplies a
 * distance gain by a cone gain that comes from ConeMillibels through MillibelGain. The sideways
 * part of the direction then lowers one of the two channels. Nothing is kept between calls.
 */
#include "platform/dsound/internal/spatial.h"

#include <algorithm>
#include <cmath>

namespace platform::dsound {

namespace {

struct V3 {
  float x, y, z;
};
V3 Of(const D3DVECTOR& v) { return {v.x, v.y, v.z}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Normalised(V3 a, V3 fallback) {
  const float l = Length(a);
  return l > 1e-20f ? Scale(a, 1.0f / l) : fallback;
}

// Outside volume beyond the outer half-angle, full inside the inner one,
// linear in hundredths of a decibel between.
LONG ConeMillibels(const Params3D& s, V3 orientation, V3 toListener) {
  if (s.insideAngle >= 360 && s.outsideAngle >= 360) return 0;
  const float ol = Length(orientation), tl = Length(toListener);
  if (ol <= 1e-20f || tl <= 1e-20f) return 0;
  const float c = std::clamp(Dot(orientation, toListener) / (ol * tl), -1.0f, 1.0f);
  const float angle = std::acos(c) * (180.0f / 3.14159265358979f);
  // The cone angles are full widths. Inside 90, outside 180 and volume -1000 give half-angles 45
  // and 90, so 67.5 degrees off axis is halfway: -500. Equal half-angles never reach the division,
  // as one of the tests returns first.
  const float inner = s.insideAngle * 0.5f, outer = s.outsideAngle * 0.5f;
  if (angle <= inner) return 0;
  if (angle >= outer) return s.coneOutsideVolume;
  return static_cast<LONG>(std::lround(s.coneOutsideVolume * (angle - inner) / (outer - inner)));
}

}  // namespace

float MillibelGain(LONG millibels) {
  if (millibels <= DSBVOLUME_MIN) return 0.0f;
  if (millibels >= 0) return 1.0f;
  return std::pow(10.0f, static_cast<float>(millibels) / 2000.0f);
}

void PanGains(LONG pan, float& left, float& right) {
  left = pan > 0 ? MillibelGain(-pan) : 1.0f;
  right = pan < 0 ? MillibelGain(pan) : 1.0f;
}

Spatial Spatialise(const ListenerParams& listener, const Params3D& source, bool muteBeyondMax) {
  // The listener's frame, left-handed: right = top x front.
  const V3 front = Normalised(Of(listener.front), {0, 0, 1});
  V3 top = Sub(Of(listener.top), Scale(front, Dot(Of(listener.top), front)));
  // A top parallel to front leaves no length after the subtraction, so a fallback axis is needed.
  top = Normalised(top, std::fabs(front.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0});
  const V3 right = Cross(top, front);

  V3 local, toListener, orientation = Of(source.coneOrientation);
  if (source.mode == DS3DMODE_HEADRELATIVE) {
    local = Of(source.position);
    toListener = Scale(local, -1.0f);
  } else {
    const V3 rel = Sub(Of(source.position), Of(listener.position));
    local = {Dot(rel, right), Dot(rel, top), Dot(rel, front)};
    toListener = Scale(rel, -1.0f);
  }
  Spatial out;
  const float d = Length(local);
  const float minD = source.minDistance, maxD = source.maxDistance;
  if (muteBeyondMax && d > maxD) {
    out.gain = 0.0f;
    return out;
  }
  // The inner max keeps the bounds in order, which std::clamp requires.
  const float dc = std::clamp(d, minD, std::max(minD, maxD));
  // With minimum 1 and rolloff 1, distance 4 gives 1 / (1 + 3) = 0.25.
  const float distanceGain = minD / (minD + listener.rolloffFactor * (dc - minD));
  out.gain = distanceGain * MillibelGain(ConeMillibels(source, orientation, toListener));
  // Azimuth as pan: the far channel falls with the sideways share of the
  // direction, to silence for a source straight to one side.
  const float side = d > 1e-20f ? std::clamp(local.x / d, -1.0f, 1.0f) : 0.0f;
  // A source at local (3, 0, 4) is 5 away, so side is 0.6: left falls to 0.4 and right stays 1.
  if (side > 0) out.left = 1.0f - side;
  if (side < 0) out.right = 1.0f + side;
  return out;
}

}  // namespace platform::dsound
