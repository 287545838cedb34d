// The software lighting of the generic material pipeline, one light on one
// vertex at a time: what each kind of light adds to the colour accumulators.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/generic_world.h"
#include "engine/world/light.h"

namespace {

TEST(GenericLighting, EachLightKindAddsItsShareToAVertex) {
  // A vertex at the origin facing +y; lights of colour (1, 0.5, 0.25).
  const Imm3DVertex vertex{0, 0, 0, 0, 1, 0, 0xFF000000u, 0, 0};
  const float cone45 = -std::cos(0.7853982f);
  struct Case {
    const char* name;
    ObjectSpaceLight light;
    float red;  // expected red share; green and blue follow the colour
  };
  const Case cases[] = {
      {"ambient: 255 x ambient", {kLightAmbient, 1, 0.5f, 0.25f, {}, {0, 0, 1}, 0, 0}, 255 * 0.5f},
      {"directional from above", {kLightDirectional, 1, 0.5f, 0.25f, {}, {0, -1, 0}, 0, 0}, 255 * 0.8f},
      {"directional at 60 degrees",
       {kLightDirectional, 1, 0.5f, 0.25f, {}, {0.8660254f, -0.5f, 0}, 0, 0},
       255 * 0.8f * 0.5f},
      {"directional from below", {kLightDirectional, 1, 0.5f, 0.25f, {}, {0, 1, 0}, 0, 0}, 0},
      // n . d = 2 at |d| = 2 of a radius of 4: 2 x (1/2 - 1/4).
      {"point above", {kLightPoint, 1, 0.5f, 0.25f, {0, 2, 0}, {0, 0, 1}, 4, 0}, 255 * 0.8f * 0.5f},
      {"point at the vertex", {kLightPoint, 1, 0.5f, 0.25f, {0, 0, 0}, {0, 0, 1}, 4, 0}, 0},
      {"point beyond its radius", {kLightPoint, 1, 0.5f, 0.25f, {0, 5, 0}, {0, 0, 1}, 4, 0}, 0},
      {"point of radius 0", {kLightPoint, 1, 0.5f, 0.25f, {0, 2, 0}, {0, 0, 1}, 0, 0}, 0},
      {"spot pointing at it", {kLightSpot, 1, 0.5f, 0.25f, {0, 2, 0}, {0, -1, 0}, 4, cone45}, 255 * 0.8f * 0.5f},
      {"spot pointing away", {kLightSpot, 1, 0.5f, 0.25f, {0, 2, 0}, {1, 0, 0}, 4, cone45}, 0},
      {"soft spot on its axis", {kLightSoftSpot, 1, 0.5f, 0.25f, {0, 2, 0}, {0, -1, 0}, 4, cone45}, 255 * 0.8f * 0.5f},
      // At 30 degrees off a 45-degree cone: u = (1 - cos 30) / (1 - cos 45).
      {"soft spot off its axis",
       {kLightSoftSpot, 1, 0.5f, 0.25f, {0, 2, 0}, {0.5f, -0.8660254f, 0}, 4, cone45},
       255 * 0.8f * 0.5f * (1 - std::pow((1 - 0.8660254f) / (1 + cone45), 2.0f))},
      {"another type", {0x40, 1, 0.5f, 0.25f, {0, 2, 0}, {0, -1, 0}, 4, cone45}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraVertex camera{};
    camera.r = camera.g = camera.b = 10;
    camera.a = 200;
    ApplyLightToVertices(c.light, 0.5f, 0.8f, &vertex, sizeof vertex, &camera, 1, nullptr);
    EXPECT_NEAR(camera.r, 10 + c.red, 0.05f);
    EXPECT_NEAR(camera.g, 10 + c.red * 0.5f, 0.05f);
    EXPECT_NEAR(camera.b, 10 + c.red * 0.25f, 0.05f);
    EXPECT_EQ(camera.a, 200) << "alpha gets nothing";
  }
}

TEST(GenericLighting, StepsSkipTheVerticesBetween) {
  const Imm3DVertex vertices[4] = {};
  CameraVertex cameras[4] = {};
  const std::uint8_t steps[4] = {2, 1, 2, 1};
  const ObjectSpaceLight ambient{kLightAmbient, 1, 1, 1, {}, {0, 0, 1}, 0, 0};
  ApplyLightToVertices(ambient, 1, 1, vertices, sizeof(Imm3DVertex), cameras, 4, steps);
  EXPECT_EQ(cameras[0].r, 255);
  EXPECT_EQ(cameras[1].r, 0);
  EXPECT_EQ(cameras[2].r, 255);
  EXPECT_EQ(cameras[3].r, 0);
}

}  // namespace
