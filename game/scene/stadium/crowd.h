// The spectators of a venue: every quad of the crowd model (".sea") is one
// seat, taken by a spectator or left empty by the match's seating, and the
// taken seats clap in four groups whose pictures are swapped as they play.
// Every seat draws with one of five shared materials, so a frame costs four
// texture changes however many seats there are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/maths/bbox.h"
#include "handles/engine_handles.h"

class DataPathSource;
struct Material;

class Crowd {
 public:
  static constexpr int kGroups = 4;
  static constexpr int kKinds = 3;
  static constexpr int kClapFrames = 160;
  static constexpr int kTextures = kClapFrames + 1;  // then "seat00"
  static constexpr int kMaterials = kGroups + 1;     // then the empty seat

  Crowd() = default;
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;
  ~Crowd() {
    release();
    releaseTextures();
  }

  // Frames of kind 0..2 in set 0..1; 0 outside.
  static int frameCount(int set, int kind);
  // Index of the frame in the texture table (-1 outside the table).
  static int textureIndex(int set, int group, int kind, int frame);
  // The picture's name, "a0clap00".."h2clap11".
  static void frameName(char (&out)[24], int set, int group, int kind, int frame);

  // The empty seat and every clapping frame, as data paths.
  static void AppendFileNames(std::vector<std::string>& out);

  // Read without textures and turned upright; 0 or -1.
  int load(const char* path);
  void release();
  // Once at boot; 0, or -1 when the materials cannot be made (missing
  // pictures only leave their frames out).
  int loadTextures(DataPathSource& source);
  void releaseTextures();
  // Fills the seats: the same seed takes the same seats.
  void setup(int style, std::uint32_t seed, float fill, float spread);
  // -1 for a group outside 0..3 or a kind outside 0..2.
  int setReaction(int group, int kind, float phase, float rate);
  void update(float dt);

  AtomicGroupHandle& model() { return model_; }
  bool hasModel() const { return model_.isValid(); }
  int style() const { return style_; }
  float phase(int group) const { return group >= 0 && group < kGroups ? phase_[group] : 0; }
  int kind(int group) const { return group >= 0 && group < kGroups ? kind_[group] : 0; }
  float rate(int group) const { return group >= 0 && group < kGroups ? rate_[group] : 0; }
  Material* material(int i) const { return i >= 0 && i < kMaterials ? materials_[i] : nullptr; }
  Texture* texture(int i) const { return i >= 0 && i < kTextures ? textures_[i].texture() : nullptr; }
  const BoundingBox& bounds() const { return bounds_; }
  // Seats taken by the last setup.
  int takenSeats() const { return taken_; }

 private:
  void showFrames();

  AtomicGroupHandle model_;
  TextureHandle textures_[kTextures];
  Material* materials_[kMaterials]{};
  std::int32_t style_ = 0;
  float fill_ = 0;
  float spread_ = 0;
  BoundingBox bounds_{};
  float rate_[kGroups]{};
  float phase_[kGroups]{};
  std::int32_t kind_[kGroups]{};
  // The picture offsets a setup gave the seats, in quad order, taken back by
  // the next setup of the same model so that the offsets do not add up.
  std::vector<float> offsets_;
  int taken_ = 0;
};
