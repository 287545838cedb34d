/*
 * Builds the pack in memory, then optionally stores it. BuildPack does its refusing first, lays
 * down the data while noting where each file starts, and fills in entries and header fields last,
 * when the offsets are known. WritePack sends that finished image to the host file in one write.
 */
#include "tools/packwriter/packwriter.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace packwriter {

namespace {

// Folds only A to Z. Bytes from 0x80 up compare as negative values, so they sort before ASCII;
// when one name is a prefix of the other, the shorter comes first.
int foldedCompare(std::string_view a, std::string_view b) {
  auto fold = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<signed char>(c - 'A' + 'a') : static_cast<signed char>(c);
  };
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int d = fold(a[i]) - fold(b[i]);
    if (d) return d;
  }
  return static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size());
}

}  // namespace

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Does not check the range: at + 4 must not exceed the size of bytes.
std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return v;
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

bool BuildPack(std::span<const PackSource> files, const PackLayout& layout, PackImage& out) {
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), 0);
  if (layout.sortByName) {
    // Stable, so names differing only in case keep their given order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return foldedCompare(files[a].name, files[b].name) < 0; });
  }
  // Summed in 64 bits so that a total past 32 bits is noticed before the offsets are narrowed.
  std::uint64_t total = kHeaderSize + files.size() * kEntrySize;
  for (const PackSource& f : files) {
    if (f.name.size() >= kNameSize) return false;
    total += f.data.size();
  }
  if (total > 0xFFFFFFFFu) return false;

  // Every refusal is above this point, so a false return leaves out untouched.
  out = PackImage{};
  out.bytes.assign(kHeaderSize, 0);
  out.bytes[0] = 'P';
  out.bytes[1] = 'A';
  out.bytes[2] = 'C';
  out.bytes[3] = 'K';
  out.directorySize = static_cast<std::uint32_t>(files.size() * kEntrySize);
  if (layout.directoryFirst) {
    out.directoryOffset = kHeaderSize;
    // Holds the directory's place with zeros: with two files the data then starts at 12 + 128 =
    // 140.
    out.bytes.resize(kHeaderSize + out.directorySize, 0);
  }
  // Data in the given order, so the directory order and the data order differ when sorted.
  std::vector<std::uint32_t> offsets(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    offsets[i] = static_cast<std::uint32_t>(out.bytes.size());
    out.bytes.insert(out.bytes.end(), files[i].data.begin(), files[i].data.end());
  }
  if (!layout.directoryFirst) {
    out.directoryOffset = static_cast<std::uint32_t>(out.bytes.size());
    out.bytes.resize(out.bytes.size() + out.directorySize, 0);
  }
  for (std::size_t slot = 0; slot < order.size(); ++slot) {
    const PackSource& f = files[order[slot]];
    std::size_t at = out.entryAt(slot);
    // The entry is already zeroed, which supplies the name's terminator and padding.
    std::copy(f.name.begin(), f.name.end(), out.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    PutU32(out.bytes, at + kEntryOffsetField, offsets[order[slot]]);
    PutU32(out.bytes, at + kEntrySizeField, static_cast<std::uint32_t>(f.data.size()));
  }
  PutU32(out.bytes, 4, out.directoryOffset);
  PutU32(out.bytes, 8, out.directorySize);
  return true;
}

bool WritePack(const std::string& path, std::span<const PackSource> files, const PackLayout& layout) {
  PackImage image;
  if (!BuildPack(files, layout, image)) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(image.bytes.data(), 1, image.bytes.size(), f) == image.bytes.size();
  // fclose flushes what is still buffered, so its failure counts too; it runs even after a short
  // write.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace packwriter
