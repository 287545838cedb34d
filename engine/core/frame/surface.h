// Coefficients of a surface's lighting response, shared by the world's
// materials and the device layer's material state.
#pragma once

struct SurfaceProperties {
  float ambient;
  float specular;
  float diffuse;
};
