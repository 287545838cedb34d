// Handles on engine objects: game code keeps one of these instead of a bare
// engine pointer. Each holds one object, makes, reads, clones and destroys it
// through the engine's functions, and destroys what it still holds when it is
// dropped. Handles move (the source is left empty) but never copy, so an
// object is destroyed once whatever happens to its handles.
//
// Results: a creating or reading call gives 0 on success, -1 on failure (the
// handle stays empty) and 1 when the handle is already full, unless noted.
#pragma once

#include <cstdint>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "engine/core/image/texture.h"
#include "engine/core/maths/bbox.h"
#include "engine/world/atomic.h"
#include "engine/world/light.h"

struct BinaryStream;
struct Spline;
struct World;

// The bare holder every handle but TextureHandle shares.
class ObjectHandle {
 public:
  ObjectHandle() = default;
  ObjectHandle(const ObjectHandle&) = delete;
  ObjectHandle& operator=(const ObjectHandle&) = delete;

  ObjectHandle& clear() {
    object_ = nullptr;
    return *this;
  }
  bool isValid() const { return object_ != nullptr; }
  // Lets go of the object without destroying it.
  int forget() {
    object_ = nullptr;
    return 0;
  }
  void* object() const { return object_; }

 protected:
  ~ObjectHandle() = default;
  ObjectHandle(ObjectHandle&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  void take(ObjectHandle& other) {
    object_ = other.object_;
    other.object_ = nullptr;
  }

  void* object_ = nullptr;
};

// Move assignment destroys what the target held before taking the other's.
#define CM_HANDLE_MOVES(Type)              \
  Type() = default;                        \
  Type(Type&&) noexcept = default;         \
  Type& operator=(Type&& other) noexcept { \
    if (this != &other) {                  \
      destroy();                           \
      take(other);                         \
    }                                      \
    return *this;                          \
  }                                        \
  ~Type() { release(); }                   \
  void release() {                         \
    if (isValid()) destroy();              \
  }

class DebugTextHandle : public ObjectHandle {
 public:
  CM_HANDLE_MOVES(DebugTextHandle)
  // Null colours: white opaque text on a transparent dark blue.
  int create(const RGBA* foreground, const RGBA* background);
  // 1 when empty, else 0.
  int destroy();
  Raster* print(const char* text, std::int32_t x, std::int32_t y) const;
  Raster* charset() const { return static_cast<Raster*>(object_); }
};

class TextureHandle {
 public:
  TextureHandle() = default;
  TextureHandle(const TextureHandle&) = delete;
  TextureHandle& operator=(const TextureHandle&) = delete;
  TextureHandle(TextureHandle&& other) noexcept : texture_(other.texture_) { other.texture_ = nullptr; }
  TextureHandle& operator=(TextureHandle&& other) noexcept;
  virtual ~TextureHandle() { release(); }

  virtual bool isValid() const { return texture_ != nullptr; }
  TextureHandle& clear() {
    texture_ = nullptr;
    return *this;
  }
  int forget() {
    texture_ = nullptr;
    return 0;
  }
  // -1 when full (the held texture stays), 0, -1.
  int read(const char* name, const char* maskName);
  int readFromPath(const char* searchPath, const char* name, const char* maskName);
  int release();
  int setFilter(std::uint32_t mode);
  int setAddressing(std::uint32_t mode);
  Texture* texture() const { return texture_; }
  Raster* raster() const { return texture_ != nullptr ? texture_->raster : nullptr; }

 private:
  Texture* texture_ = nullptr;
};

class AtomicGroupHandle : public ObjectHandle {
 public:
  CM_HANDLE_MOVES(AtomicGroupHandle)
  int readFile(const char* path, bool withTextures);
  // Without textures the model's texture names are not read; such reads do
  // not nest (-1).
  int readStream(BinaryStream* stream, bool withTextures);
  // -1 when this one is full or the other empty.
  int clone(const AtomicGroupHandle& other);
  int destroy();
  void addToWorld(World* world);
  void removeFromWorld();
  // whole: the group's own render; otherwise each visible atomic (flagged
  // only: those with the render flag). False when an atomic's render failed.
  bool render(bool whole, bool flaggedOnly) const;
  Frame* rotateUpright(std::int32_t combine) const;
  Atomic* atomic(std::int32_t n) const;
  std::int32_t atomicCount() const;
  void setAtomicFlags(std::uint8_t bits) const;
  void clearAtomicFlags(std::uint8_t bits) const;
  void setGeometryFlags(std::uint32_t bits) const;
  void clearGeometryFlags(std::uint32_t bits) const;
  // Null restores the engine's default render.
  void setRenderCallback(AtomicRenderCallback callback) const;
  void setTexture(Texture* texture) const;
  void setMaterialColour(const RGBA& colour) const;
  void setColour(const RGBA& colour) const;
  AtomicGroup* group() const { return static_cast<AtomicGroup*>(object_); }
};

class WorldHandle : public ObjectHandle {
 public:
  CM_HANDLE_MOVES(WorldHandle)
  // The box from (b, b, b) to (a, a, a). -1 when full.
  int create(float a, float b);
  // -1 when full.
  int readFile(const char* path);
  // 1 when full.
  int readStream(BinaryStream* stream);
  int destroy();
  bool render() const;
  void boundingSphere(BoundingSphere* sphere) const;
  std::uint32_t flags() const;
  std::uint32_t setFlags(std::uint32_t value) const;
  World* world() const { return static_cast<World*>(object_); }
};

class CameraHandle : public ObjectHandle {
 public:
  CM_HANDLE_MOVES(CameraHandle)
  // The camera on its own frame; nothing stays behind on failure.
  int create();
  // Destroys the frame and the rasters the camera holds too.
  int destroy();
  Camera* setFarClip(float distance) const;
  Camera* setNearClip(float distance) const;
  // To the centre of the world's bounding box.
  Frame* translate(const WorldHandle& world) const;
  World* addToWorld(World* world) const;
  World* removeFromWorld(World* world) const;
  bool clear(const RGBA* colour, std::int32_t which) const;
  bool beginUpdate() const;
  bool endUpdate() const;
  Camera* camera() const { return static_cast<Camera*>(object_); }
  Frame* frame() const { return camera() != nullptr ? GetCameraFrame(camera()) : nullptr; }
  using ObjectHandle::clear;
};

class LightHandle : public ObjectHandle {
 public:
  CM_HANDLE_MOVES(LightHandle)
  int create(std::int32_t type);
  int destroy();
  void addToWorld(World* world);
  void removeFromWorld();
  void setFlags(std::uint8_t value) const;
  Light* setColour(const LightColor& colour) const;
  Light* setColourRgb(float r, float g, float b) const;
  // Radians.
  Light* setConeAngle(float angle) const;
  Light* setRadius(float radius) const;
  Light* light() const { return static_cast<Light*>(object_); }
  Frame* frame() const { return light() != nullptr ? GetLightFrame(light()) : nullptr; }
};

class SplineHandle : public ObjectHandle {
 public:
  CM_HANDLE_MOVES(SplineHandle)
  // -1 when full.
  int readFile(const char* path);
  // -1 when empty, else 0.
  int destroy();
  Spline* spline() const { return static_cast<Spline*>(object_); }
};

class TextureDictionaryHandle : public ObjectHandle {
 public:
  CM_HANDLE_MOVES(TextureDictionaryHandle)
  // -1 when full.
  int create();
  int readFile(const char* path);
  int readStream(BinaryStream* stream);
  // -1 when empty.
  int writeFile(const char* path) const;
  int writeStream(BinaryStream* stream) const;
  int destroy();
  int makeCurrent() const;
  // out receives the engine's current dictionary (it does not own it then:
  // call forget before it is dropped).
  static TextureDictionaryHandle& current(TextureDictionaryHandle& out);
  // Adds every texture to the other dictionary; with move also drops this
  // dictionary's reference to it.
  int moveTexturesTo(const TextureDictionaryHandle& other, bool move) const;
  TextureDictionary* dictionary() const { return static_cast<TextureDictionary*>(object_); }
};

#undef CM_HANDLE_MOVES
