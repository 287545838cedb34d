// The frames the reflective materials of a venue take their environment map
// from. The material's environment texture names it: "env" then a letter,
// "g" the global frame (the camera), "s" the second frame (the world's sun,
// or the camera when it has none), "e" a frame of the material's own atomic
// that looks from the camera at that atomic, so each such model shows the
// reflection of its own side.
#pragma once

#include <array>
#include <cstdint>

struct Frame;
struct Material;
struct World;

class EnvironmentMaps {
 public:
  static constexpr std::int32_t kMaxOwnFrames = 20;

  EnvironmentMaps() = default;
  EnvironmentMaps(const EnvironmentMaps&) = delete;
  EnvironmentMaps& operator=(const EnvironmentMaps&) = delete;
  ~EnvironmentMaps() { release(); }

  // Empties the list of own frames (destroying them).
  void setFrames(Frame* global, Frame* second);
  // Every material of the world's sectors and of every model in the world.
  void bindWorld(World* world);
  // One material; atomicFrame is null for a material of the world itself
  // (its "e" takes the global frame). The frame chosen, or null when the
  // material is left alone.
  Frame* bindMaterial(Material* material, Frame* atomicFrame);
  // Each own frame looks from the global frame towards its atomic; call it
  // each frame before the venue is drawn.
  void update();
  // Destroys the own frames; the materials bound to them must not be drawn
  // again until they are bound anew.
  void release();

  Frame* global() const { return global_; }
  Frame* second() const { return second_; }
  std::int32_t ownFrameCount() const { return count_; }
  Frame* ownFrame(std::int32_t i) const { return i >= 0 && i < count_ ? entries_[std::size_t(i)].own : nullptr; }

 private:
  struct Entry {
    Material* material;
    Frame* atomicFrame;
    Frame* own;
  };
  Frame* global_ = nullptr;
  Frame* second_ = nullptr;
  std::array<Entry, kMaxOwnFrames> entries_{};
  std::int32_t count_ = 0;
};
