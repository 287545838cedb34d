// The two helpers of the Direct3D utility library that the game calls, with
// the records they take: a left-handed look-at view matrix and the meeting
// point of a line with a plane.
#pragma once

#include "platform/d3d8/d3d8types.h"
#include "platform/win32/d3dvector.h"

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() : D3DVECTOR{0, 0, 0} {}
  D3DXVECTOR3(float vx, float vy, float vz) : D3DVECTOR{vx, vy, vz} {}
};

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() : D3DMATRIX{} {}
};

// The points p with a x + b y + c z + d = 0.
struct D3DXPLANE {
  float a, b, c, d;
};

static_assert(sizeof(D3DXVECTOR3) == 12);
static_assert(sizeof(D3DXMATRIX) == 64);
static_assert(sizeof(D3DXPLANE) == 16);

// The view matrix of an eye at eye looking at at with up as the up hint: rows
// hold the right, up and view axes as columns, the last row the eye moved
// into view space. Gives out.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);

// Where the line through v1 and v2 (not only the segment) meets the plane;
// null, and out untouched, when the line is parallel to it.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* plane, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2);
