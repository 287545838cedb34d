/*
 * Builds a view matrix and intersects a line with a plane, both on a few shared vector helpers. No
 * state is kept: each function reads its inputs, writes through out and returns it, so all
 * pointers must be valid.
 */
#include "platform/d3dx/d3dx8math.h"

#include <cmath>

namespace {

D3DXVECTOR3 Sub(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DXVECTOR3 Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// As the library does: a zero vector stays zero.
D3DXVECTOR3 Normalize(const D3DXVECTOR3& v) {
  const float length = std::sqrt(Dot(v, v));
  if (length == 0.0f) return {0, 0, 0};
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
  const D3DXVECTOR3 z = Normalize(Sub(*at, *eye));
  // With up parallel to the view direction the cross product is zero, and the x and y columns
  // become zero too.
  const D3DXVECTOR3 x = Normalize(Cross(*up, z));
  // Already of unit length, since z and x are unit vectors at right angles.
  const D3DXVECTOR3 y = Cross(z, x);
  out->_11 = x.x, out->_12 = y.x, out->_13 = z.x, out->_14 = 0;
  out->_21 = x.y, out->_22 = y.y, out->_23 = z.y, out->_24 = 0;
  out->_31 = x.z, out->_32 = y.z, out->_33 = z.z, out->_34 = 0;
  out->_41 = -Dot(x, *eye), out->_42 = -Dot(y, *eye), out->_43 = -Dot(z, *eye), out->_44 = 1;
  return out;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* plane, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
  const D3DXVECTOR3 normal{plane->a, plane->b, plane->c};
  const D3DXVECTOR3 direction = Sub(*v2, *v1);
  const float along = Dot(normal, direction);
  if (along == 0.0f) return nullptr;
  // For the plane z = 5 and points at z 0 and 10, t is -(0 - 5) / 10 = 0.5.
  const float t = -(Dot(normal, *v1) + plane->d) / along;
  out->x = v1->x + t * direction.x;
  out->y = v1->y + t * direction.y;
  out->z = v1->z + t * direction.z;
  return out;
}
