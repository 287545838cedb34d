// The handlers of the venue script's commands. Each holds pointers to what it
// fills, set by its bind before the script is parsed, and owns nothing; a
// line whose values are not the command's count and types changes nothing.
#pragma once

#include <cstdint>

#include "game/scene/stadium/camera_paths.h"
#include "game/scene/stadium/stadium_script.h"
#include "handles/engine_handles.h"

class BlobShadows;
class CloudLayer;
class DataPathSource;
class ObjectShadowProjector;
class WorldShadowProjector;
class FlarePool;
class SpotEffectSprite;
class StadiumFog;
struct World;

// The light kinds of "AddLight" by name, as the engine numbers them; 0 for
// any other word.
std::int32_t LightKindOfName(const char* word);
const char* LightKindName(std::int32_t kind);

class AddLightCommand : public ScriptCommand {
 public:
  // modulators (limit floats) and colours (limit x 4 floats) may be null:
  // only the light editor binds them.
  void bind(World* world, LightHandle* lights, int limit, float* modulators, float* colours, int* count);
  int handle(const ScriptArgs& args) override;

 private:
  World* world_ = nullptr;
  LightHandle* lights_ = nullptr;
  int limit_ = 0;
  float* modulators_ = nullptr;
  float* colours_ = nullptr;
  int* count_ = nullptr;
};

class CamSplineCommand : public ScriptCommand {
 public:
  void bind(DataPathSource* source, CameraSplineEntry* entries, int limit, int* count);
  int handle(const ScriptArgs& args) override;

 private:
  DataPathSource* source_ = nullptr;
  CameraSplineEntry* entries_ = nullptr;
  int limit_ = 0;
  int* count_ = nullptr;
};

class CamRadiusCommand : public ScriptCommand {
 public:
  void bind(float* radius) { radius_ = radius; }
  int handle(const ScriptArgs& args) override;

 private:
  float* radius_ = nullptr;
};

// Source n is the n-th line of the command; it goes to each bound target
// (the stadium's two shadow projectors and the blob shadows), which refuse
// an n of 4 or more. The lines are counted and kept either way.
class AddShadowSourceCommand : public ScriptCommand {
 public:
  void bind(ObjectShadowProjector* objects, WorldShadowProjector* world, BlobShadows* blobs) {
    objects_ = objects;
    world_ = world;
    blobs_ = blobs;
  }
  int handle(const ScriptArgs& args) override;
  int count() const { return count_; }
  const Vec3& source(int n) const { return sources_[n]; }

  static constexpr int kMaxSources = 8;

 private:
  ObjectShadowProjector* objects_ = nullptr;
  WorldShadowProjector* world_ = nullptr;
  BlobShadows* blobs_ = nullptr;
  int count_ = 0;
  Vec3 sources_[kMaxSources]{};
};

// The shadow intensity 0..255 of the bound projectors and blob shadows, also
// kept (-1 before any line).
class ShadowParmsCommand : public ScriptCommand {
 public:
  void bind(ObjectShadowProjector* objects, WorldShadowProjector* world, BlobShadows* blobs) {
    objects_ = objects;
    world_ = world;
    blobs_ = blobs;
  }
  int handle(const ScriptArgs& args) override;
  std::int32_t intensity() const { return intensity_; }

 private:
  ObjectShadowProjector* objects_ = nullptr;
  WorldShadowProjector* world_ = nullptr;
  BlobShadows* blobs_ = nullptr;
  std::int32_t intensity_ = -1;
};

// "none" and unknown kinds leave the fog as it is.
class FogParmsCommand : public ScriptCommand {
 public:
  void bind(StadiumFog* fog) { fog_ = fog; }
  int handle(const ScriptArgs& args) override;

 private:
  StadiumFog* fog_ = nullptr;
};

class CloudTextureCommand : public ScriptCommand {
 public:
  void bind(CloudLayer* sky, DataPathSource* source) {
    sky_ = sky;
    source_ = source;
  }
  int handle(const ScriptArgs& args) override;

 private:
  CloudLayer* sky_ = nullptr;
  DataPathSource* source_ = nullptr;
};

class SetCourtsCommand : public ScriptCommand {
 public:
  void bind(std::int32_t* slots) { slots_ = slots; }
  int handle(const ScriptArgs& args) override;

 private:
  std::int32_t* slots_ = nullptr;
};

// box: maximum x, y, z, then minimum x, y, z.
class PlayfieldCommand : public ScriptCommand {
 public:
  void bind(float* box) { box_ = box; }
  int handle(const ScriptArgs& args) override;

 private:
  float* box_ = nullptr;
};

// A second line finds the texture loaded and changes nothing.
class SpotEffectCommand : public ScriptCommand {
 public:
  void bind(DataPathSource* source, SpotEffectSprite* spot) {
    source_ = source;
    spot_ = spot;
  }
  int handle(const ScriptArgs& args) override;

 private:
  DataPathSource* source_ = nullptr;
  SpotEffectSprite* spot_ = nullptr;
};

class FlareCommand : public ScriptCommand {
 public:
  void bind(DataPathSource* source, FlarePool* flares) {
    source_ = source;
    flares_ = flares;
  }
  int handle(const ScriptArgs& args) override;

 private:
  DataPathSource* source_ = nullptr;
  FlarePool* flares_ = nullptr;
};

class CamPointCommand : public ScriptCommand {
 public:
  void bind(CameraPoint* points, int* count, int limit);
  int handle(const ScriptArgs& args) override;

 private:
  CameraPoint* points_ = nullptr;
  int* count_ = nullptr;
  int limit_ = 0;
};
