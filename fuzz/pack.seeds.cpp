// Seeds of pack: packs made by the pack writer, in both directory layouts.
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/makedata/pack_contents.h"
#include "tools/packwriter/packwriter.h"

namespace {

void AddPack(fuzz::Seeds& seeds, std::string name, const std::vector<packwriter::PackSource>& files,
             const packwriter::PackLayout& layout) {
  packwriter::PackImage image;
  if (packwriter::BuildPack(files, layout, image)) seeds.add(std::move(name), image.bytes);
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  // The sample data's own pack.
  AddPack(seeds, "sample_data", makedata::CollectPackFiles(), {.sortByName = true});

  // Lines ending in CR LF and LF, a NUL inside a line, nested names with either separator,
  // names differing only in case, and an empty file.
  const std::vector<packwriter::PackSource> files = {
      {"Text\\Lines.txt", packwriter::Bytes("first\r\nsecond\nthird without end")},
      {"text/nul.txt", {'a', 0, 'b', '\n', 'c'}},
      {"\\models\\Court.dff", std::vector<std::uint8_t>(300, 0x5A)},
      {"MODELS\\court.DFF", packwriter::Bytes("shadowed by the first of its name")},
      {"empty.bin", {}}};
  AddPack(seeds, "mixed_sorted", files, {.sortByName = true});
  AddPack(seeds, "mixed_directory_first", files, {.sortByName = false, .directoryFirst = true});
  AddPack(seeds, "no_entries", {}, {});
}
