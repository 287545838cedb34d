// GLSL generated from a program key: Direct3D's transform, lighting, fog,
// texture stages and alpha test as one vertex and one fragment shader.
#pragma once

#include <epoxy/gl.h>

#include <string>

#include "platform/d3d8/gl/ff_key.h"

namespace d3d8::gl {

std::string VertexShaderSource(const ProgramKey& key);
// With a pixel shader its code takes the place of the texture stages and the specular sum.
std::string FragmentShaderSource(const ProgramKey& key, const PixelShaderCode* pixelShader = nullptr);

// Attribute locations shared by every generated program.
enum AttributeLocation : GLuint {
  kAttrPosition = 0,
  kAttrNormal = 1,
  kAttrDiffuse = 2,
  kAttrSpecular = 3,
  kAttrPointSize = 4,
  kAttrTexCoord0 = 5,  // to 12
};

}  // namespace d3d8::gl
