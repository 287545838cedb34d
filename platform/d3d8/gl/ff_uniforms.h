// The uniforms of the generated fixed-function programs, listed once.
// FF_UNIFORMS(X) expands X(field, GLSL type, GLSL name, array length or 0, stages)
// for each: into the shaders' declarations, the program's location fields and
// their lookup. Adding a uniform is one line here.
#pragma once

#include "platform/d3d8/gl/draw_record.h"

namespace d3d8::gl {
enum UniformStages { kVertexStage = 1, kFragmentStage = 2, kBothStages = 3 };
}

// What the less obvious ones hold: uViewport x, y, width, height; uDepthRange min z,
// max z; uDepthBias the z-bias as a clip-space depth step (times w);
// uLightAttenuation a0, a1, a2, range; uLightSpot cos(theta / 2), cos(phi / 2),
// falloff; uFog start, end, density; uBumpEnv a stage's bump matrix 00, 01, 10, 11;
// uBumpLum its luminance scale and offset.
// clang-format off
#define FF_UNIFORMS(X) \
  X(worldView,        "mat4",  "uWorldView",        0,          kVertexStage)   \
  X(proj,             "mat4",  "uProj",             0,          kVertexStage)   \
  X(normalMatrix,     "mat3",  "uNormalMatrix",     0,          kVertexStage)   \
  X(viewport,         "vec4",  "uViewport",         0,          kVertexStage)   \
  X(depthRange,       "vec2",  "uDepthRange",       0,          kVertexStage)   \
  X(depthBias,        "float", "uDepthBias",        0,          kVertexStage)   \
  X(texMatrix,        "mat4",  "uTexMatrix",        kStages,    kVertexStage)   \
  X(matDiffuse,       "vec4",  "uMatDiffuse",       0,          kVertexStage)   \
  X(matAmbient,       "vec4",  "uMatAmbient",       0,          kVertexStage)   \
  X(matSpecular,      "vec4",  "uMatSpecular",      0,          kVertexStage)   \
  X(matEmissive,      "vec4",  "uMatEmissive",      0,          kVertexStage)   \
  X(matPower,         "float", "uMatPower",         0,          kVertexStage)   \
  X(globalAmbient,    "vec3",  "uGlobalAmbient",    0,          kVertexStage)   \
  X(lightDiffuse,     "vec4",  "uLightDiffuse",     kMaxLights, kVertexStage)   \
  X(lightSpecular,    "vec4",  "uLightSpecular",    kMaxLights, kVertexStage)   \
  X(lightAmbient,     "vec4",  "uLightAmbient",     kMaxLights, kVertexStage)   \
  X(lightPosition,    "vec3",  "uLightPosition",    kMaxLights, kVertexStage)   \
  X(lightDirection,   "vec3",  "uLightDirection",   kMaxLights, kVertexStage)   \
  X(lightAttenuation, "vec4",  "uLightAttenuation", kMaxLights, kVertexStage)   \
  X(lightSpot,        "vec4",  "uLightSpot",        kMaxLights, kVertexStage)   \
  X(fog,              "vec4",  "uFog",              0,          kBothStages)    \
  X(pointSize,        "float", "uPointSize",        0,          kVertexStage)   \
  X(fogColor,         "vec3",  "uFogColor",         0,          kFragmentStage) \
  X(tfactor,          "vec4",  "uTFactor",          0,          kFragmentStage) \
  X(alphaRef,         "float", "uAlphaRef",         0,          kFragmentStage) \
  X(psConst,          "vec4",  "uPsConst",          kPixelShaderConstants, kFragmentStage) \
  X(bumpEnv,          "vec4",  "uBumpEnv",          kStages,    kFragmentStage) \
  X(bumpLum,          "vec2",  "uBumpLum",          kStages,    kFragmentStage)
// clang-format on
