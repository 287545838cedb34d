/*
 * Carries out the venue script's commands: each handle checks the count and types of a parsed
 * line's values, then applies them to objects or arrays the command was given beforehand. A line
 * that fails its checks gives -1 before any target is changed. The commands for lights, camera
 * splines and camera points append to caller-owned arrays, with a shared count as the next free
 * slot that goes up once the entry is complete. The shadow commands pass their values on to as
 * many of three receivers as are set.
 */
#include "game/scene/stadium/script_commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/strfuncs.h"
#include "engine/world/light.h"
#include "game/scene/shadow/blob_shadows.h"
#include "game/scene/shadow/stadium_shadow_projectors.h"
#include "game/scene/stadium/cloud_layer.h"
#include "game/scene/stadium/flare_pool.h"
#include "game/scene/stadium/spot_effect.h"
#include "game/scene/stadium/stadium_fog.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

struct LightKind {
  const char* name;
  std::int32_t type;
  int values;  // what the line must hold at least
};
// The least counts include the kind word itself. Values 0 to 4 are common to all kinds: the word,
// three integer colours and the modulator. A directional line adds a vector at 5 to 7, hence 8.
// Spots have a position at 5, a direction at 8, the radius at 11 and the angle at 12. Values that
// a kind requires but the handler does not read must still be reals.
constexpr LightKind kLightKinds[] = {
    {"directional", kLightDirectional, 8},
    {"ambient", kLightAmbient, 5},
    {"point", kLightPoint, 12},
    {"spot", kLightSpot, 17},
    {"spotsoft", kLightSoftSpot, 16},
};

const LightKind* FindKind(const char* word) {
  for (const LightKind& k : kLightKinds)
    if (std::strcmp(k.name, word) == 0) return &k;
  return nullptr;
}

// The range is half open: from 1 to 4 checks values 1, 2 and 3.
bool AllOfType(const ScriptArgs& args, int from, int to, std::int32_t type) {
  for (int i = from; i < to; ++i)
    if (!args.is(i, type)) return false;
  return true;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Vec3 VectorAt(const ScriptArgs& args, int i) { return Vec3{args.real(i), args.real(i + 1), args.real(i + 2)}; }

// A texture name from a script names a picture of its own folder: none that
// climbs out of it, names a drive or another folder.
bool PlainTextureName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strstr(name, "..") != nullptr || std::strpbrk(name, "\\/") != nullptr) return false;
  // Refuses a letter followed by a colon. Reading name[1] is in bounds because the name is not
  // empty. The cast is needed since isalpha takes no negative values.
  return !(std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

}  // namespace

// Exact, case-sensitive match; 0 stands for a null or unknown word.
std::int32_t LightKindOfName(const char* word) {
  const LightKind* k = word != nullptr ? FindKind(word) : nullptr;
  return k != nullptr ? k->type : 0;
}

const char* LightKindName(std::int32_t kind) {
  for (const LightKind& k : kLightKinds)
    if (k.type == kind) return k.name;
  return nullptr;
}

// AddLight -----------------------------------------------------------------------------------

void AddLightCommand::bind(World* world, LightHandle* lights, int limit, float* modulators, float* colours,
                           int* count) {
  // The arrays stay the caller's and must outlive the command. lights and modulators need limit
  // elements, colours four times as many. Unless both modulators and colours are given, neither is
  // written.
  world_ = world;
  lights_ = lights;
  limit_ = limit;
  modulators_ = modulators;
  colours_ = colours;
  count_ = count;
}

// Adds one light at index *count_. The whole line is checked before anything is stored, and the
// count goes up last, so a light that could not be created leaves its slot to the next line.
int AddLightCommand::handle(const ScriptArgs& args) {
  if (lights_ == nullptr || count_ == nullptr) return -1;
  if (args.count < 5 || !args.is(0, kScriptWord) || !AllOfType(args, 1, 4, kScriptInteger) || !args.is(4, kScriptReal))
    return -1;
  const LightKind* kind = FindKind(args.text(0));
  if (kind == nullptr || args.count < kind->values || !AllOfType(args, 5, kind->values, kScriptReal)) return -1;
  const int n = *count_;
  // A ninth light, and its editor entries, would lie past the arrays.
  if (n < 0 || n >= limit_) return -1;

  // colour
  const float modulator = args.real(4);
  float channel[3];
  for (int c = 0; c < 3; ++c) channel[c] = static_cast<float>(args.integer(1 + c)) / 255.0f;
  LightColor colour{};
  if (modulators_ != nullptr && colours_ != nullptr) {
    // The editor's arrays keep the colour and the modulator apart, the modulator unclamped, while
    // the light gets their product limited to 0..1. A channel of 128 with modulator 1.5 is stored
    // as about 0.502 and lights with 0.753; with modulator 3 it lights with 1.
    float* stored = colours_ + 4 * n;
    for (int c = 0; c < 3; ++c) stored[c] = Clamp01(channel[c]);
    stored[3] = 1.0f;
    modulators_[n] = modulator;
    colour = {Clamp01(modulator * stored[0]), Clamp01(modulator * stored[1]), Clamp01(modulator * stored[2]), 1.0f};
  } else {
    colour = {Clamp01(modulator * channel[0]), Clamp01(modulator * channel[1]), Clamp01(modulator * channel[2]), 1.0f};
  }

  // placement: the vectors as written, not normalised
  Matrix placement{};
  placement.right = {1, 0, 0};
  placement.up = {0, 1, 0};
  placement.at = {0, 0, 1};
  placement.pos = {0, 0, 0};
  switch (kind->type) {
    // The script's vector is reversed for a directional light: 0 -1 0 in the line becomes an at
    // vector of 0 1 0.
    case kLightDirectional: placement.at = VectorAt(args, 5) * -1.0f; break;
    case kLightPoint: placement.pos = VectorAt(args, 5); break;
    case kLightSpot:
    case kLightSoftSpot:
      placement.pos = VectorAt(args, 5);
      placement.at = VectorAt(args, 8);
      break;
    default: break;
  }

  LightHandle& light = lights_[n];
  if (light.create(kind->type) != 0) return -1;
  light.addToWorld(world_);
  light.setColour(colour);
  // An ambient light has no place or direction, so its frame is left alone.
  if (kind->type != kLightAmbient) {
    Frame* frame = light.frame();
    // Written to both matrices so that the world matrix already holds the placement before the
    // engine next updates the frame.
    for (Matrix* m : {&frame->model, &frame->world}) {
      m->right = placement.right;
      m->up = placement.up;
      m->at = placement.at;
      m->pos = placement.pos;
    }
    MarkFrameDirty(frame);
  }
  if (kind->type == kLightPoint) light.setRadius(args.real(8));
  if (kind->type == kLightSpot || kind->type == kLightSoftSpot) {
    light.setRadius(args.real(11));
    // The script gives degrees and the light takes radians: 45 becomes about 0.785.
    light.setConeAngle(static_cast<float>(args.real(12) * kRadiansPerDegree));
  }
  light.setFlags(1);
  *count_ = n + 1;
  return 0;
}

// CamSpline ----------------------------------------------------------------------------------

void CamSplineCommand::bind(DataPathSource* source, CameraSplineEntry* entries, int limit, int* count) {
  source_ = source;
  entries_ = entries;
  limit_ = limit;
  count_ = count;
}

int CamSplineCommand::handle(const ScriptArgs& args) {
  if (source_ == nullptr || entries_ == nullptr || count_ == nullptr) return -1;
  if ((args.count != 4 && args.count != 5) || !args.is(0, kScriptString) || !args.is(1, kScriptString) ||
      !args.is(2, kScriptInteger) || !args.is(3, kScriptReal) || (args.count == 5 && !args.is(4, kScriptWord)))
    return -1;
  const int n = *count_;
  if (n < 0 || n >= limit_) return -1;
  CameraSplineEntry& entry = entries_[n];
  // The slot may still hold paths from an earlier use, which are dropped before the new ones load.
  entry.release();
  // Any other fifth word, or none, means the smooth mode; it is not an error.
  const bool linear = args.count == 5 && std::strcmp(args.text(4), "linear") == 0;
  // A missing path file leaves that path empty; the entry still counts.
  entry.camera.load(*source_, args.text(0));
  entry.target.load(*source_, args.text(1));
  entry.angle = args.integer(2);
  entry.duration = args.real(3);
  entry.camera.mode = entry.target.mode = linear ? CameraSplinePath::kLinear : CameraSplinePath::kSmooth;
  *count_ = n + 1;
  return 0;
}

// The small ones -----------------------------------------------------------------------------

int CamRadiusCommand::handle(const ScriptArgs& args) {
  if (radius_ == nullptr || args.count != 1 || !args.is(0, kScriptReal)) return -1;
  *radius_ = args.real(0);
  return 0;
}

// The index is the number of source lines taken so far, so all receivers see the sources in script
// order. Just the first kMaxSources are kept in this command, though the count goes on rising.
int AddShadowSourceCommand::handle(const ScriptArgs& args) {
  if (args.count != 3 || !AllOfType(args, 0, 3, kScriptReal)) return -1;
  const Vec3 v = VectorAt(args, 0);
  if (count_ < kMaxSources) sources_[count_] = v;
  if (objects_ != nullptr) objects_->setSource(count_, v.x, v.y, v.z);
  if (world_ != nullptr) world_->setSource(count_, v.x, v.y, v.z);
  if (blobs_ != nullptr) blobs_->setSource(count_, v.x, v.y, v.z);
  ++count_;
  return 0;
}

int ShadowParmsCommand::handle(const ScriptArgs& args) {
  if (args.count != 1 || !args.is(0, kScriptInteger)) return -1;
  // Kept here as well as sent on, so the command holds the last intensity whether or not a
  // receiver is set.
  intensity_ = args.integer(0);
  if (objects_ != nullptr) objects_->setIntensity(intensity_);
  if (world_ != nullptr) world_->setIntensity(intensity_);
  if (blobs_ != nullptr) blobs_->setIntensity(intensity_);
  return 0;
}

int FogParmsCommand::handle(const ScriptArgs& args) {
  if (fog_ == nullptr || args.count != 7 || !args.is(0, kScriptWord) || !AllOfType(args, 1, 4, kScriptInteger) ||
      !AllOfType(args, 4, 7, kScriptReal))
    return -1;
  const char* kind = args.text(0);
  std::int32_t type = 0;
  if (std::strcmp(kind, "linear") == 0)
    type = StadiumFog::kLinear;
  else if (std::strcmp(kind, "exponential") == 0)
    type = StadiumFog::kExponential;
  else if (std::strcmp(kind, "exponential2") == 0)
    type = StadiumFog::kExponential2;
  else
    return -1;
  // The cast keeps the low eight bits of each colour integer: 255 stays 255, but 256 becomes 0.
  fog_->set(type, std::uint8_t(args.integer(1)), std::uint8_t(args.integer(2)), std::uint8_t(args.integer(3)),
            args.real(4), args.real(5), args.real(6));
  return 0;
}

int CloudTextureCommand::handle(const ScriptArgs& args) {
  // The number of values is not checked here, so anything after the name is ignored.
  if (sky_ == nullptr || source_ == nullptr || !args.is(0, kScriptString) || !PlainTextureName(args.text(0))) return -1;
  return sky_->setTexture(*source_, args.text(0));
}

int SetCourtsCommand::handle(const ScriptArgs& args) {
  if (slots_ == nullptr || args.count != 4) return -1;
  // The leading integers only; the slots are checked where they are used.
  for (int i = 0; i < 4 && args.is(i, kScriptInteger); ++i) slots_[i] = args.integer(i);
  return 0;
}

int PlayfieldCommand::handle(const ScriptArgs& args) {
  if (box_ == nullptr || args.count != 4 || !AllOfType(args, 0, 4, kScriptReal)) return -1;
  const float minX = args.real(0), minZ = args.real(1), maxX = args.real(2), maxZ = args.real(3);
  // The script gives the minimum corner first, the box wants the maximum first, and the height is
  // fixed at 400 either way. A line of -10 -20 10 20 becomes 10, 400, 20, -10, -400, -20.
  const float box[6] = {maxX, 400.0f, maxZ, minX, -400.0f, minZ};
  std::copy(box, box + 6, box_);
  return 0;
}

int SpotEffectCommand::handle(const ScriptArgs& args) {
  if (source_ == nullptr || spot_ == nullptr || args.count != 6 || !args.is(0, kScriptString) ||
      !PlainTextureName(args.text(0)) || !AllOfType(args, 1, 6, kScriptReal))
    return -1;
  // The parameters are set once the texture has loaded; a failed load leaves them as they were.
  if (spot_->load(*source_, args.text(0)) != 0) return -1;
  spot_->setParams(args.real(1), args.real(2), args.real(3), args.real(4), args.real(5));
  return 0;
}

int FlareCommand::handle(const ScriptArgs& args) {
  if (source_ == nullptr || flares_ == nullptr || args.count != 11 || !args.is(0, kScriptString) ||
      !PlainTextureName(args.text(0)) || !AllOfType(args, 1, 9, kScriptReal) || !args.is(9, kScriptWord) ||
      !args.is(10, kScriptReal))
    return -1;
  const char* kind = args.text(9);
  std::int32_t fade = 0;
  // The fade word is compared without regard to case, unlike the light and fog kinds.
  if (CompareStringsNoCase(kind, "fade") == 0)
    fade = FlarePool::kFade;
  else if (CompareStringsNoCase(kind, "const") == 0)
    fade = FlarePool::kConst;
  else
    return -1;
  // The pool's own result is the command's result, so a flare it refuses counts as a failed line.
  return flares_->add(*source_, args.text(0), VectorAt(args, 1), VectorAt(args, 4), args.real(7), args.real(8), fade,
                      args.real(10));
}

void CamPointCommand::bind(CameraPoint* points, int* count, int limit) {
  points_ = points;
  count_ = count;
  limit_ = limit;
}

// Appends the five reals in the order written; a full array gives -1 and leaves the points as they
// are.
int CamPointCommand::handle(const ScriptArgs& args) {
  if (points_ == nullptr || count_ == nullptr || args.count != 5 || !AllOfType(args, 0, 5, kScriptReal)) return -1;
  const int n = *count_;
  if (n < 0 || n >= limit_) return -1;
  points_[n] = {args.real(0), args.real(1), args.real(2), args.real(3), args.real(4)};
  *count_ = n + 1;
  return 0;
}
