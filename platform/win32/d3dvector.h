// The three-float vector that the 3D graphics and the 3D sound interfaces both
// take, kept below either so that neither needs the other.
#pragma once

struct D3DVECTOR {
  float x, y, z;
};
