// The sample accessory models: ten rackets, a ball and a chair, each one atomic
// group of small textured geometries, written with tools/chunkwriter.
#pragma once

#include <string>
#include <vector>

#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

struct SampleModel {
  std::string path;  // in the pack
  chunkwriter::AtomicGroupRecord group;
};

// The rackets "accessor\\rck01.dff" .. "rck10.dff" (racket slots 0..9 of a
// match), after the ball and the chair in SampleModels().
inline constexpr int kRacketCount = 10;

// Names of the textures the models use (the sample texture dictionary holds them).
inline constexpr const char* kRacketTexture = "rck01";
inline constexpr const char* kBallTexture = "ball";
// The ball model's radius in metres (the rules' ball is 0.0325).
inline constexpr float kBallDisplayRadius = 0.09f;
inline constexpr const char* kChairTexture = "chair01";

std::vector<SampleModel> SampleModels();
void AddSampleModels(PackFiles& files);

// Shapes the models are built from; positions in metres (the sample models are
// written in centimetres).
struct ShapeBuilder {
  chunkwriter::GeometryRecord geometry;  // one morph target, normals, one texture set
  // A box with four vertices per face, each face its own normal.
  void box(const chunkwriter::Vec3f& lo, const chunkwriter::Vec3f& hi, std::int16_t material);
  // One quad (a, b, c, d counter-clockwise seen from the front).
  void quad(const chunkwriter::Vec3f& a, const chunkwriter::Vec3f& b, const chunkwriter::Vec3f& c,
            const chunkwriter::Vec3f& d, std::int16_t material);
};

}  // namespace makedata
