/*
 * Reduces the colours of one or more pictures to a palette of at most 256 RGBA entries. Pixels are
 * gathered as weighted sums in the leaves of a 16-way tree, and the build either gives each leaf
 * its own entry or splits the colour space into boxes and averages each box. The build also writes
 * the entry number into the leaves, and mapping a pixel is then a walk down the tree to read it.
 * So the order is create, add pictures, build, map, destroy; a leaf added after a build holds 255
 * until the next one.
 */
#include "engine/core/image/quantizer.h"

#include <cstring>
#include <limits>

#include "engine/core/image/image.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/memory.h"

namespace {

// One level for each bit of a 5-bit channel value. The interleave table, the starting edge of 32
// and the bit shifts in WalkLeaves all depend on this number.
constexpr int kLevels = 5;  // the root and four inner levels above the leaves

// Kept in double although the leaves store float, because FindBestCut derives the upper half of a
// box by subtracting the lower half from the whole.
struct Moments {
  double weight = 0, red = 0, green = 0, blue = 0, alpha = 0, squares = 0;
  void add(const QuantizerLeaf& leaf) {
    weight += leaf.weight;
    red += leaf.sumRed;
    green += leaf.sumGreen;
    blue += leaf.sumBlue;
    alpha += leaf.sumAlpha;
    squares += leaf.sumSquares;
  }
  double sumOfSquaredSums() const { return red * red + green * green + blue * blue + alpha * alpha; }
};

// Zeroing serves both uses of the union: an inner node starts with no children and a leaf with
// empty sums.
QuantizerNode* NewNode(PaletteQuantizer* q) {
  auto* node = static_cast<QuantizerNode*>(EngineAllocEntry(q->nodes));
  if (node != nullptr) std::memset(node, 0, sizeof(*node));
  return node;
}

// Each nibble of the key selects a child at one level, the lowest nibble at the root, with red as
// bit 3 and alpha as bit 0. The table puts a channel's top bit in the lowest nibble, so the first
// step splits the space in halves. For example, (128, 0, 0, 255) gives cells 16, 0, 0, 31 and the
// key 0x11119.
std::uint32_t CellKey(const PaletteQuantizer* q, const std::uint8_t* c) {
  return q->interleave[c[0] >> 3] * 8 | q->interleave[c[1] >> 3] * 4 | q->interleave[c[2] >> 3] * 2 |
         q->interleave[c[3] >> 3];
}

// Creates the missing nodes on the way down. If an allocation fails, the inner nodes already
// linked stay in the tree and are released with it.
QuantizerLeaf* GetQuantizerLeaf(PaletteQuantizer* q, std::uint32_t key) {
  QuantizerNode* node = q->root;
  for (int level = 0; level < kLevels; ++level) {
    QuantizerNode*& child = node->children[(key >> (4 * level)) & 0xF];
    if (child == nullptr) {
      child = NewNode(q);
      if (child == nullptr) return nullptr;
      // Set on leaves only: in an inner node this byte shares storage with the child pointers and
      // would corrupt one.
      if (level == kLevels - 1) child->leaf.index = 255;
    }
    node = child;
  }
  return &node->leaf;
}

bool AddColour(PaletteQuantizer* q, const std::uint8_t* c, float weight) {
  QuantizerLeaf* leaf = GetQuantizerLeaf(q, CellKey(q, c));
  if (leaf == nullptr) return false;
  const float r = c[0] / 255.0f, g = c[1] / 255.0f, b = c[2] / 255.0f, a = c[3] / 255.0f;
  leaf->weight += weight;
  leaf->sumRed += weight * r;
  leaf->sumGreen += weight * g;
  leaf->sumBlue += weight * b;
  leaf->sumAlpha += weight * a;
  // One sum over all four channels is enough, since the variance is only needed as a total.
  leaf->sumSquares += weight * (r * r + g * g + b * b + a * a);
  return true;
}

// Walks the nodes overlapping the box; leaf(leaf, cell) for each leaf in it.
template <typename Visit>
void WalkBox(QuantizerNode* node, int level, const int origin[4], int edge, const QuantizerBox& box, Visit& visit) {
  for (int i = 0; i < 16; ++i) {
    QuantizerNode* child = node->children[i];
    if (child == nullptr) continue;
    const int half = edge / 2;
    // The child number holds one bit per channel that picks the lower or upper half of the
    // parent's edge. The half shrinks 16, 8, 4, 2, 1, so at the last level a child is a single
    // cell and overlapping the box means lying inside it. A box whose minimum equals its maximum
    // on some axis reaches no leaf.
    const int o[4] = {origin[0] + ((i >> 3) & 1) * half, origin[1] + ((i >> 2) & 1) * half,
                      origin[2] + ((i >> 1) & 1) * half, origin[3] + (i & 1) * half};
    bool overlaps = true;
    for (int a = 0; a < 4 && overlaps; ++a) overlaps = o[a] < box.maximum[a] && o[a] + half > box.minimum[a];
    if (!overlaps) continue;
    if (level == kLevels - 1) {
      visit(child->leaf);
    } else {
      WalkBox(child, level + 1, o, half, box, visit);
    }
  }
}

Moments SumBoxMoments(PaletteQuantizer* q, const QuantizerBox& box) {
  Moments m;
  const int origin[4] = {0, 0, 0, 0};
  auto add = [&m](QuantizerLeaf& leaf) { m.add(leaf); };
  WalkBox(q->root, 0, origin, 32, box, add);
  return m;
}

float BoxVariance(PaletteQuantizer* q, const QuantizerBox& box) {
  const Moments m = SumBoxMoments(q, box);
  if (m.weight <= 0) return 0.0f;
  // Weighted squared distance of the colours from their mean, not divided by the weight, so
  // heavily used boxes count for more. Two pixels of weight 1 with red 0 and 1 and the other
  // channels 0 give 1 - 1 / 2 = 0.5.
  return static_cast<float>(m.squares - m.sumOfSquaredSums() / m.weight);
}

void AssignBoxIndex(PaletteQuantizer* q, const QuantizerBox& box, std::uint8_t index) {
  const int origin[4] = {0, 0, 0, 0};
  auto assign = [index](QuantizerLeaf& leaf) { leaf.index = index; };
  WalkBox(q->root, 0, origin, 32, box, assign);
}

// Tries cuts that leave cells below i in the lower part and the rest in the upper. The sum of
// squares is the same for every cut, so the largest score is the smallest variance left in the two
// parts. Returns 0 with a cut of -1 if no cut has weight on both sides, as in a box one cell wide.
double FindBestCut(PaletteQuantizer* q, const QuantizerBox& box, int axis, const Moments& whole, int* cut) {
  double best = 0, previous = 0;
  *cut = -1;
  for (int i = box.minimum[axis]; i < box.maximum[axis]; ++i) {
    QuantizerBox lowerBox = box;
    lowerBox.maximum[axis] = static_cast<std::uint8_t>(i);
    const Moments lower = SumBoxMoments(q, lowerBox);
    Moments upper;
    upper.weight = whole.weight - lower.weight;
    upper.red = whole.red - lower.red;
    upper.green = whole.green - lower.green;
    upper.blue = whole.blue - lower.blue;
    upper.alpha = whole.alpha - lower.alpha;
    if (lower.weight > 0 && upper.weight > 0) {
      const double score = upper.sumOfSquaredSums() / upper.weight + lower.sumOfSquaredSums() / lower.weight;
      if (score > best) {
        best = score;
        *cut = i;
      } else if (score < previous) {
        // The scan ends at the first falling score, so the result is the first peak along the
        // axis.
        break;
      }
      previous = score;
    }
  }
  return best;
}

void MeanColour(double weight, double r, double g, double b, double a, std::uint8_t* out) {
  const double sums[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) {
    // The factor just below 256 lets truncation return a lone colour unchanged and keeps a mean of
    // 1.0 at 255: 128 / 255 * 255.9999 is about 128.5 and becomes 128.
    out[i] = weight > 0 ? static_cast<std::uint8_t>(sums[i] * static_cast<double>(255.9999f) / weight) : 0;
  }
}

template <typename Visit>
void WalkLeaves(QuantizerNode* node, int level, std::uint32_t cell[4], Visit& visit) {
  for (std::uint32_t i = 0; i < 16; ++i) {
    QuantizerNode* child = node->children[i];
    if (child == nullptr) continue;
    // The root decides bit 4 of each cell coordinate and the last level bit 0, which undoes the
    // interleaving in CellKey.
    const int bit = 4 - level;
    std::uint32_t c[4] = {cell[0] | (((i >> 3) & 1) << bit), cell[1] | (((i >> 2) & 1) << bit),
                          cell[2] | (((i >> 1) & 1) << bit), cell[3] | ((i & 1) << bit)};
    if (level == kLevels - 1) {
      visit(child->leaf, c);
    } else {
      WalkLeaves(child, level + 1, c, visit);
    }
  }
}

void FreeQuantizerNode(PaletteQuantizer* q, QuantizerNode* node, int level) {
  // Nodes at depth kLevels are leaves; their sums must not be read as child pointers.
  if (level < kLevels) {
    for (QuantizerNode* child : node->children) {
      if (child != nullptr) FreeQuantizerNode(q, child, level + 1);
    }
  }
  EngineFreeEntry(q->nodes, node);
}

// Palettised index of a pixel, masked to its palette.
const std::uint8_t* ColourOf(const Image* image, const std::uint8_t* row, std::int32_t x) {
  if (image->depth == 32) return row + 4 * x;
  // Depth 4 takes one byte per pixel here, not two pixels per byte; the mask keeps the index
  // within 16 entries.
  return image->palette + 4 * (row[x] & (image->depth == 4 ? 0x0F : 0xFF));
}

bool Usable(const Image* image) {
  if (image->pixels == nullptr) return false;
  if (image->depth == 32) return true;
  return (image->depth == 4 || image->depth == 8) && image->palette != nullptr;
}

}  // namespace

bool CreateQuantizer(PaletteQuantizer* q) {
  // Cleared before anything is allocated, so that DestroyQuantizer can tell what exists when
  // creation fails halfway.
  std::memset(q, 0, sizeof(*q));
  for (std::uint32_t v = 0; v < 32; ++v) {
    std::uint32_t entry = 0;
    for (int j = 0; j < 5; ++j) {
      // Bit j moves to bit 16 - 4j: 1 becomes 0x10000, 16 becomes 1 and 31 becomes 0x11111.
      if (v & (1u << j)) entry |= 1u << (16 - 4 * j);
    }
    q->interleave[v] = entry;
  }
  q->boxes = static_cast<QuantizerBox*>(EngineCalloc(kQuantizerMaxColours, sizeof(QuantizerBox)));
  q->variances = static_cast<float*>(EngineCalloc(kQuantizerMaxColours, sizeof(float)));
  q->nodes = CreateFreeList(static_cast<std::int32_t>(sizeof(QuantizerNode)), 64, 0);
  q->root = q->nodes != nullptr ? NewNode(q) : nullptr;
  if (q->boxes == nullptr || q->variances == nullptr || q->root == nullptr) {
    SetError(ErrOutOfMemory);
    DestroyQuantizer(q);
    return false;
  }
  return true;
}

void DestroyQuantizer(PaletteQuantizer* q) {
  // The nodes must go back while their free list still exists.
  if (q->root != nullptr) FreeQuantizerNode(q, q->root, 0);
  q->root = nullptr;
  if (q->nodes != nullptr) DestroyFreeList(q->nodes);
  q->nodes = nullptr;
  EngineFree(q->boxes);
  EngineFree(q->variances);
  q->boxes = nullptr;
  q->variances = nullptr;
}

bool AddImageToQuantizer(PaletteQuantizer* q, const Image* image, float weight) {
  // A picture without pixels, without a needed palette or of another depth is skipped and still
  // counts as success.
  if (!Usable(image)) return true;
  for (std::int32_t y = 0; y < image->height; ++y) {
    const std::uint8_t* row = image->pixels + std::size_t(y) * image->stride;
    for (std::int32_t x = 0; x < image->width; ++x) {
      if (!AddColour(q, ColourOf(image, row, x), weight)) {
        return SetError(ErrOutOfMemory);
      }
    }
  }
  return true;
}

std::int32_t CountQuantizerLeaves(const PaletteQuantizer* q) {
  std::int32_t count = 0;
  std::uint32_t cell[4] = {0, 0, 0, 0};
  auto counter = [&count](QuantizerLeaf&, const std::uint32_t*) { ++count; };
  WalkLeaves(q->root, 0, cell, counter);
  return count;
}

std::int32_t BuildQuantizerPalette(std::uint8_t* palette, std::int32_t n, PaletteQuantizer* q) {
  if (n <= 0 || n > kQuantizerMaxColours) {
    SetError(ErrBadMode);
    return 0;
  }
  const std::int32_t leaves = CountQuantizerLeaves(q);
  // With few enough cells no boxes are needed. An empty tree also comes here, clears the whole
  // palette and returns 0.
  if (leaves <= n) {
    // One entry per cell, in tree order.
    std::int32_t next = 0;
    std::uint32_t cell[4] = {0, 0, 0, 0};
    auto assign = [&](QuantizerLeaf& leaf, const std::uint32_t*) {
      leaf.index = static_cast<std::uint8_t>(next);
      MeanColour(leaf.weight, leaf.sumRed, leaf.sumGreen, leaf.sumBlue, leaf.sumAlpha, palette + 4 * next);
      ++next;
    };
    WalkLeaves(q->root, 0, cell, assign);
    std::memset(palette + 4 * leaves, 0, std::size_t(n - leaves) * 4);
    q->boxCount = 0;
    return leaves;
  }

  q->boxes[0] = QuantizerBox{{0, 0, 0, 0}, {32, 32, 32, 32}};
  q->variances[0] = BoxVariance(q, q->boxes[0]);
  std::int32_t made = 1;
  while (made < n) {
    std::int32_t chosen = -1;
    for (std::int32_t b = 0; b < made; ++b) {
      // Boxes of zero variance cannot gain from a split and are passed over; on a tie the earlier
      // box wins.
      if (q->variances[b] > 0 && (chosen < 0 || q->variances[b] > q->variances[chosen])) chosen = b;
    }
    if (chosen < 0) break;
    QuantizerBox& box = q->boxes[chosen];
    const Moments whole = SumBoxMoments(q, box);
    double scores[4];
    int cuts[4];
    int axis = -1;
    for (int a = 0; a < 4; ++a) {
      scores[a] = FindBestCut(q, box, a, whole, &cuts[a]);
      if (scores[a] != 0 && (axis < 0 || scores[a] > scores[axis])) axis = a;
    }
    if (axis < 0) {
      // A single cell can hold slightly different colours and so have variance but no cut. Zeroing
      // it keeps the loop from choosing this box forever.
      q->variances[chosen] = 0;
      continue;
    }
    QuantizerBox& upper = q->boxes[made];
    // The copy must come before box is narrowed. A red range of 0 to 32 cut at 12 becomes 0 to 12
    // and 12 to 32, so the boxes stay disjoint and each leaf gets one index.
    upper = box;
    upper.minimum[axis] = static_cast<std::uint8_t>(cuts[axis]);
    box.maximum[axis] = static_cast<std::uint8_t>(cuts[axis]);
    q->variances[chosen] = BoxVariance(q, box);
    q->variances[made] = BoxVariance(q, upper);
    ++made;
  }
  q->boxCount = made;
  for (std::int32_t b = 0; b < n; ++b) {
    std::uint8_t* entry = palette + 4 * b;
    if (b >= made) {
      std::memset(entry, 0, 4);
      continue;
    }
    AssignBoxIndex(q, q->boxes[b], static_cast<std::uint8_t>(b));
    const Moments m = SumBoxMoments(q, q->boxes[b]);
    MeanColour(m.weight, m.red, m.green, m.blue, m.alpha, entry);
  }
  return n;
}

std::uint8_t LookupPaletteIndex(PaletteQuantizer* q, const std::uint8_t* rgba) {
  const std::uint32_t key = CellKey(q, rgba);
  QuantizerNode* node = q->root;
  for (int level = 0; level < kLevels && node != nullptr; ++level) node = node->children[(key >> (4 * level)) & 0xF];
  // The index is at cell precision: colours that differ only in the low three bits of their
  // channels share it.
  if (node != nullptr) return node->leaf.index;
  // Never added: the nearest cell that was.
  const int want[4] = {rgba[0] >> 3, rgba[1] >> 3, rgba[2] >> 3, rgba[3] >> 3};
  // Scans all leaves, comparing squared distances in cell units: cells (16, 0, 0, 31) and (14, 1,
  // 0, 31) are 4 + 1 = 5 apart. The first leaf met wins a tie, and an empty tree gives 0.
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  std::uint8_t best = 0;
  std::uint32_t cell[4] = {0, 0, 0, 0};
  auto nearest = [&](QuantizerLeaf& leaf, const std::uint32_t* c) {
    std::int64_t d = 0;
    for (int i = 0; i < 4; ++i) d += std::int64_t(int(c[i]) - want[i]) * (int(c[i]) - want[i]);
    if (d < bestDistance) {
      bestDistance = d;
      best = leaf.index;
    }
  };
  WalkLeaves(q->root, 0, cell, nearest);
  return best;
}

bool MapImageToPalette(std::uint8_t* pixels, std::int32_t stride, std::int32_t depth, bool packed, PaletteQuantizer* q,
                       const Image* image) {
  if (!Usable(image)) return true;
  const bool twoPerByte = depth == 4 && packed;
  for (std::int32_t y = 0; y < image->height; ++y) {
    const std::uint8_t* row = image->pixels + std::size_t(y) * image->stride;
    std::uint8_t* out = pixels + std::size_t(y) * stride;
    for (std::int32_t x = 0; x < image->width; ++x) {
      const std::uint8_t index = LookupPaletteIndex(q, ColourOf(image, row, x));
      if (!twoPerByte) {
        out[x] = index;
      } else if ((x & 1) == 0) {
        // The even pixel fills the low nibble and clears the high one, so it must be written
        // before its odd neighbour is merged in. Indices 3 and 10 give 0xA3; with an odd width the
        // last high nibble stays 0.
        out[x >> 1] = index & 0x0F;
      } else {
        out[x >> 1] = static_cast<std::uint8_t>(out[x >> 1] | (index << 4));
      }
    }
  }
  return true;
}
