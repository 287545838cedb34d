// The face's expressions: the source geometry holds one morph target per
// expression, the drawn face geometry gets a blend of two of them.
#pragma once

struct Geometry;

// The target's vertices = (1 - weight) x expression `from` + weight x
// expression `to` of the source (weight clamped to 0..1). False, with the
// target untouched, for an expression the source does not have or when the
// two geometries differ in vertex count: a file may pair a face with a source
// made for another.
bool ApplyMorphFace(const Geometry* source, Geometry* target, int from, int to, float weight);
