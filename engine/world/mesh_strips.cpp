#include "engine/world/mesh_strips.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr std::int32_t kNone = -1;

// An edge shared by at most two triangles wound opposite ways along it.
struct StripEdge {
  std::uint16_t from, to;
  std::int32_t triangle[2];
};

// Sides (a, b), (b, c), (c, a); a bucket of triangles by their count of free
// neighbours, as a doubly linked list.
struct StripTriangle {
  std::int32_t edge[3];
  std::int32_t next, previous;
  bool used;
  std::uint8_t neighbours;
};

class StripBuilder {
 public:
  explicit StripBuilder(std::span<const StripTriangleIndices> triangles) : vertex_(triangles) {}

  std::vector<Strip> build();

 private:
  void buildAdjacency();
  void link(std::int32_t t);
  void unlink(std::int32_t t);
  void use(std::int32_t t);
  // The free triangle across edge e other than `from`, or kNone.
  std::int32_t across(std::int32_t e, std::int32_t from = kNone) const;
  void extend(Strip& strip, std::int32_t e);

  std::span<const StripTriangleIndices> vertex_;
  std::vector<StripTriangle> triangles_;
  std::vector<StripEdge> edges_;
  std::int32_t bucket_[4] = {kNone, kNone, kNone, kNone};
  std::size_t used_ = 0;
};

void StripBuilder::buildAdjacency() {
  triangles_.assign(vertex_.size(), StripTriangle{{kNone, kNone, kNone}, kNone, kNone, false, 0});
  edges_.reserve(vertex_.size() * 3 / 2 + 1);
  // Edges still open to a second triangle, by (from, to), the newest last:
  // matching the newest open edge (to, from) pairs triangles as a search of
  // one list of edges, newest first, would.
  std::unordered_map<std::uint32_t, std::vector<std::int32_t>> open;
  open.reserve(vertex_.size() * 3);
  for (std::size_t i = 0; i < vertex_.size(); ++i) {
    const StripTriangleIndices& v = vertex_[i];
    // A triangle with a repeated vertex has no area and no neighbour (its
    // sides would pair with each other); it stays a strip of its own.
    if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;
    const auto t = static_cast<std::int32_t>(i);
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t x = v[k], y = v[(k + 1) % 3];
      auto found = open.find(std::uint32_t{y} << 16 | x);
      if (found != open.end() && !found->second.empty()) {
        const std::int32_t e = found->second.back();
        found->second.pop_back();
        edges_[e].triangle[1] = t;
        ++triangles_[edges_[e].triangle[0]].neighbours;
        ++triangles_[t].neighbours;
        triangles_[t].edge[k] = e;
      } else {
        const auto e = static_cast<std::int32_t>(edges_.size());
        edges_.push_back(StripEdge{x, y, {t, kNone}});
        open[std::uint32_t{x} << 16 | y].push_back(e);
        triangles_[t].edge[k] = e;
      }
    }
  }
}

void StripBuilder::link(std::int32_t t) {
  StripTriangle& tri = triangles_[t];
  std::int32_t& head = bucket_[tri.neighbours];
  tri.previous = kNone;
  tri.next = head;
  if (head != kNone) triangles_[head].previous = t;
  head = t;
}

void StripBuilder::unlink(std::int32_t t) {
  StripTriangle& tri = triangles_[t];
  if (tri.previous != kNone)
    triangles_[tri.previous].next = tri.next;
  else
    bucket_[tri.neighbours] = tri.next;
  if (tri.next != kNone) triangles_[tri.next].previous = tri.previous;
  tri.next = tri.previous = kNone;
}

std::int32_t StripBuilder::across(std::int32_t e, std::int32_t from) const {
  if (e == kNone) return kNone;
  for (std::int32_t t : edges_[e].triangle)
    if (t != kNone && t != from && !triangles_[t].used) return t;
  return kNone;
}

void StripBuilder::use(std::int32_t t) {
  StripTriangle& tri = triangles_[t];
  tri.used = true;
  ++used_;
  unlink(t);
  // Each free neighbour has one free neighbour less.
  for (std::int32_t e : tri.edge) {
    const std::int32_t n = across(e);
    if (n == kNone) continue;
    unlink(n);
    --triangles_[n].neighbours;
    link(n);
  }
}

// Grows the strip across edge e, which joins its last two indices, while a
// free triangle lies there; where the way on leaves from the other side of
// the new triangle, a repeated index turns the strip (only where that keeps
// the triangles' winding).
void StripBuilder::extend(Strip& strip, std::int32_t e) {
  while (e != kNone) {
    const std::int32_t t = across(e);
    if (t == kNone) return;
    use(t);
    const StripTriangleIndices& v = vertex_[t];
    const std::uint16_t last = strip.back(), before = strip[strip.size() - 2];
    std::uint16_t c = v[0];
    for (std::uint16_t x : v)
      if (x != last && x != before) c = x;
    std::int32_t f = kNone, g = kNone;
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t x = v[k], y = v[(k + 1) % 3];
      if ((x == last && y == c) || (x == c && y == last)) f = triangles_[t].edge[k];
    }
    for (std::int32_t side : triangles_[t].edge) {
      if (side != e && side != f) {
        g = side;
        break;
      }
    }
    if (f != kNone && across(f) != kNone) {
      strip.push_back(c);
      e = f;
      continue;
    }
    if (g == kNone || across(g) == kNone || strip.size() % 2 == 1) {
      strip.push_back(c);
      return;
    }
    strip.push_back(before);
    strip.push_back(c);
    e = g;
  }
}

std::vector<Strip> StripBuilder::build() {
  buildAdjacency();
  for (std::size_t i = 0; i < triangles_.size(); ++i) link(static_cast<std::int32_t>(i));
  std::vector<Strip> made;  // oldest first
  while (used_ < triangles_.size()) {
    // a triangle without free neighbours is a strip of its own
    if (bucket_[0] != kNone) {
      const std::int32_t t = bucket_[0];
      use(t);
      made.emplace_back(vertex_[t].begin(), vertex_[t].end());
      continue;
    }
    // else the first of the fewest free neighbours, turned so that the strip
    // leaves forward and backward across sides that have them
    std::int32_t t = kNone;
    for (int b = 1; b < 4 && t == kNone; ++b) t = bucket_[b];
    const StripTriangle& tri = triangles_[t];
    const bool n0 = across(tri.edge[0], t) != kNone, n1 = across(tri.edge[1], t) != kNone,
               n2 = across(tri.edge[2], t) != kNone;
    int r = 1;
    if (n1 && n2)
      r = 1;
    else if (n0 && n2)
      r = 2;
    else if (n0 && n1)
      r = 0;
    else if (n0)
      r = 2;
    else if (n1)
      r = 0;
    const StripTriangleIndices& v = vertex_[t];
    Strip forward{v[r], v[(r + 1) % 3], v[(r + 2) % 3]};
    forward.reserve(2 * triangles_.size() + 2);
    const std::int32_t ahead = tri.edge[(r + 1) % 3], behind = tri.edge[r];
    use(t);
    extend(forward, ahead);
    if (across(behind) == kNone) {
      made.push_back(std::move(forward));
      continue;
    }
    // backward from the first two indices, then reversed in front
    Strip backward{forward[1], forward[0]};
    extend(backward, behind);
    if (backward.size() % 2 == 1) backward.push_back(backward[backward.size() - 2]);
    Strip strip(backward.rbegin(), backward.rend() - 2);
    strip.insert(strip.end(), forward.begin(), forward.end());
    made.push_back(std::move(strip));
  }
  std::reverse(made.begin(), made.end());
  return made;
}

}  // namespace

std::vector<Strip> BuildGroupStrips(std::span<const StripTriangleIndices> triangles) {
  return StripBuilder(triangles).build();
}

Strip JoinStrips(const std::vector<Strip>& strips) {
  Strip joined;
  if (strips.empty()) return joined;
  std::size_t room = 0;
  for (const Strip& s : strips) room += s.size() + 6;
  joined.reserve(room);
  // The strips not yet joined, by first index, each in list order: a strip
  // is always taken as the first of its kind, so each is used as a queue.
  struct Queue {
    std::vector<std::size_t> strips;
    std::size_t head = 0;
  };
  std::unordered_map<std::uint16_t, Queue> byFirst;
  for (std::size_t i = 1; i < strips.size(); ++i) byFirst[strips[i].front()].strips.push_back(i);
  std::vector<bool> taken(strips.size(), false);
  std::size_t firstLeft = 1;
  auto take = [&](std::uint16_t first) -> std::size_t {
    auto it = byFirst.find(first);
    if (it == byFirst.end()) return 0;
    Queue& q = it->second;
    while (q.head < q.strips.size() && taken[q.strips[q.head]]) ++q.head;
    return q.head < q.strips.size() ? q.strips[q.head] : 0;
  };
  joined = strips[0];
  taken[0] = true;
  for (std::size_t left = strips.size() - 1; left > 0; --left) {
    const bool odd = joined.size() % 2 == 1;
    const std::uint16_t last = joined.back(), before = joined[joined.size() - 2];
    std::size_t next = take(last);
    if (next != 0) {
      if (odd) joined.push_back(last);
    } else if ((next = take(before)) != 0) {
      joined.push_back(before);
      if (!odd) joined.push_back(before);
    } else {
      while (taken[firstLeft]) ++firstLeft;
      next = firstLeft;
      const std::uint16_t first = strips[next].front();
      joined.push_back(last);
      joined.push_back(first);
      if (odd) joined.push_back(first);
    }
    taken[next] = true;
    joined.insert(joined.end(), strips[next].begin(), strips[next].end());
  }
  return joined;
}
