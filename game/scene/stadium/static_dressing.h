// The venue's fixed dressing (chairs, the umpire's chair, props) merged at
// load into one geometry per vertex layout in world space, drawn as one mesh
// per material, where each piece would otherwise cost a draw, a matrix and
// its states every frame.
//
// The pieces stay in the world as they were: the ball still meets them, the
// shadow projectors still draw them, and their render flags still say
// whether they are shown. While every piece is shown, the merged copy draws
// in their place in the venue's world pass; once any piece is hidden the
// pieces draw themselves again and the copy stays out.
#pragma once

#include <cstdint>
#include <vector>

struct Atomic;
struct AtomicGroup;
struct World;

class StaticDressing {
 public:
  StaticDressing() = default;
  StaticDressing(const StaticDressing&) = delete;
  StaticDressing& operator=(const StaticDressing&) = delete;
  ~StaticDressing() { release(); }

  // True for an atomic that can be merged: drawn by the engine's own render
  // and pipeline, one morph target, opaque, not drawn through the
  // depth-sorted list and shown now.
  static bool canMerge(const Atomic* atomic);
  // Merges the atomics of the groups that canMerge takes (null groups are
  // skipped) and adds the copy to the world. The number of pieces merged; 0
  // leaves nothing held.
  int build(World* world, const std::vector<AtomicGroup*>& groups);
  void release();

  // Before the venue's world pass inside a camera update: while every piece
  // is shown the world walk passes them by and the copy draws.
  void beginWorldPass();

  int pieceCount() const { return int(pieces_.size()); }
  const std::vector<Atomic*>& pieces() const { return pieces_; }
  AtomicGroup* group() const { return group_; }
  bool drawsMerged() const { return merged_; }

 private:
  static Atomic* renderMerged(Atomic* atomic);

  std::vector<Atomic*> pieces_;
  AtomicGroup* group_ = nullptr;
  std::uint16_t stamp_ = 0;
  bool merged_ = false;
};
