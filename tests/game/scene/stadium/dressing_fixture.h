// The court dressing's models as small files, authored z up in centimetres:
// the lines of a doubles court, nets whose three key frames bulge the net,
// chairs, umpire chairs, the net's collision box, and people of a body with
// three key frames and a head atomic on a child frame, with the officials'
// uniforms as pictures. `write` takes a name relative to the data folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bmp_bytes.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/game_data_writers.h"

namespace dressing_test {

using chunkwriter::Colour;
using chunkwriter::Vec3f;
using Writer = std::function<void(const std::string& name, const std::vector<std::uint8_t>& bytes)>;

// A prelit box from lo to hi, z up; each further target moves the top four
// corners by shift (x, y) times its number.
inline chunkwriter::GeometryRecord Box(Vec3f lo, Vec3f hi, Colour colour, int targets = 1, float shiftX = 0,
                                       float shiftY = 0, std::string texture = {}) {
  chunkwriter::GeometryRecord g;
  for (int t = 0; t < targets; ++t) {
    std::vector<Vec3f> p;
    for (int k = 0; k < 8; ++k) {
      const bool top = (k & 4) != 0;
      p.push_back({(k & 1 ? hi[0] : lo[0]) + (top ? shiftX * float(t) : 0.0f),
                   (k & 2 ? hi[1] : lo[1]) + (top ? shiftY * float(t) : 0.0f), top ? hi[2] : lo[2]});
    }
    g.targets.push_back({p, {}, std::nullopt});
  }
  const std::uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    g.triangles.push_back({f[0], f[1], f[2], 0});
    g.triangles.push_back({f[0], f[2], f[3], 0});
  }
  g.prelight = std::vector<Colour>(8, colour);
  if (!texture.empty()) {
    std::vector<chunkwriter::Vec2f> uv;
    for (int k = 0; k < 8; ++k) uv.push_back({k & 1 ? 1.0f : 0.0f, k & 4 ? 0.0f : 1.0f});
    g.texCoords = {uv};
  }
  chunkwriter::MaterialRecord m;
  m.texture = texture;
  g.materials = {m};
  return g;
}

inline std::vector<std::uint8_t> Bytes(const chunkwriter::AtomicGroupRecord& r) {
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

inline std::vector<std::uint8_t> ModelBytes(std::vector<chunkwriter::GeometryRecord> geometries) {
  chunkwriter::AtomicGroupRecord r;
  for (std::size_t i = 0; i < geometries.size(); ++i) r.atomics.push_back({0, std::int32_t(i), 5, {}});
  r.geometries = std::move(geometries);
  return Bytes(r);
}

// The lines of a doubles court (model y is the court's z).
inline std::vector<std::uint8_t> LinesBytes() {
  const Colour white{255, 255, 255, 255};
  std::vector<chunkwriter::GeometryRecord> parts;
  auto line = [&](float x0, float x1, float y0, float y1) { parts.push_back(Box({x0, y0, 0}, {x1, y1, 1.5f}, white)); };
  for (float s : {-1.0f, 1.0f}) {
    line(s * 1176 - 5, s * 1176 + 5, -545, 545);  // baseline
    line(-1176, 1176, s * 545 - 5, s * 545 + 5);  // doubles sideline
    line(-1176, 1176, s * 396 - 5, s * 396 + 5);  // singles sideline
    line(s * 647 - 5, s * 647 + 5, -396, 396);    // service line
  }
  line(-647, 647, -4, 4);  // centre service line
  return ModelBytes(parts);
}

// A person: a body of three key frames (the arm swinging out) and a head
// with the head's user id on a frame of its own.
inline std::vector<std::uint8_t> PersonBytes(Colour body, const std::string& texture = {}) {
  chunkwriter::AtomicGroupRecord r;
  chunkwriter::FrameRecord head;
  head.position[2] = 160;
  head.parent = 0;
  r.frames.push_back(head);
  r.geometries.push_back(Box({-18, -12, 0}, {18, 12, 150}, body, 1, 0, 0, texture));
  r.geometries.push_back(Box({-6, 12, 90}, {6, 20, 150}, body, 3, 25, 20, texture));  // the arm
  r.geometries.push_back(Box({-11, -11, 0}, {11, 11, 24}, Colour{236, 196, 160, 255}));
  r.atomics.push_back({0, 0, 5, {}});
  r.atomics.push_back({0, 1, 5, {}});
  r.atomics.push_back({1, 2, 5, makedata::AtomicUserIdSubChunks(std::int32_t(0xFFFF0064u))});
  return Bytes(r);
}

// A net of three key frames: at rest, bulged towards +x, towards -x.
inline std::vector<std::uint8_t> NetBytes(float halfWidth) {
  chunkwriter::GeometryRecord mesh = Box({-2, -halfWidth, 0}, {2, halfWidth, 107}, Colour{40, 40, 44, 255}, 3, 0, 0);
  mesh.targets[1] = Box({10, -halfWidth, 0}, {14, halfWidth, 100}, Colour{}).targets[0];
  mesh.targets[2] = Box({-14, -halfWidth, 0}, {-10, halfWidth, 100}, Colour{}).targets[0];
  chunkwriter::GeometryRecord tape = Box({-3, -halfWidth, 100}, {3, halfWidth, 108}, Colour{250, 250, 250, 255});
  tape.targets.push_back(Box({9, -halfWidth, 93}, {15, halfWidth, 101}, Colour{}).targets[0]);
  tape.targets.push_back(Box({-15, -halfWidth, 93}, {-9, halfWidth, 101}, Colour{}).targets[0]);
  return ModelBytes({mesh, tape});
}

inline std::vector<std::uint8_t> PictureBytes(Colour c) {
  test_support::BmpBytes bmp;
  bmp.width = bmp.height = 4;
  for (int i = 0; i < 16; ++i) bmp.pixels.insert(bmp.pixels.end(), {c[2], c[1], c[0]});
  return bmp.bytes();
}

inline void WriteDressing(const Writer& write) {
  write("accessor\\lines01.dff", LinesBytes());
  for (const char* c : {"chair01", "chair02", "chair04", "chair05"})
    write(std::string("accessor\\") + c + ".dff",
          ModelBytes({Box({-25, -25, 0}, {25, 25, 45}, Colour{30, 90, 60, 255}),
                      Box({-25, 18, 45}, {25, 25, 95}, Colour{30, 90, 60, 255})}));
  char name[32];
  for (int i = 1; i <= 7; ++i) {
    std::snprintf(name, sizeof name, "accessor\\uchair%02d.dff", i);
    write(name, ModelBytes({Box({-40, -40, 0}, {40, 40, 180}, Colour{30, 70, 120, 255}),
                            Box({-35, 30, 180}, {35, 40, 240}, Colour{30, 70, 120, 255})}));
  }
  for (int i = 1; i <= 12; ++i) {
    const float half = i % 3 == 1 ? 640.0f : 500.0f;
    std::snprintf(name, sizeof name, "accessor\\net%02d_a.dff", i);
    write(name, NetBytes(half));
    std::snprintf(name, sizeof name, "accessor\\net%02d_b.dff", i);
    write(name, NetBytes(half));
  }
  for (int i = 1; i <= 3; ++i) {
    std::snprintf(name, sizeof name, "accessor\\netcol%02d.dff", i);
    write(name, ModelBytes({Box({-2, -640, 0}, {2, 640, 107}, Colour{255, 0, 255, 255})}));
  }
  for (const char* kid : {"ballboy1", "ballboy2", "balgirl1", "balgirl2"})
    write(std::string("npc\\") + kid + ".dff", PersonBytes(Colour{200, 60, 40, 255}));
  for (const char* u : {"mumpire1", "mumpire2", "fumpire1", "fumpire2"})
    write(std::string("npc\\") + u + ".dff", PersonBytes(Colour{40, 40, 60, 255}));
  for (const char* set : {"mg01", "mg02", "fg01", "fg02"})
    for (const char* p : {"l", "r", "s", "sl", "sr"})
      write(std::string("npc\\") + set + p + ".dff", PersonBytes(Colour{255, 255, 255, 255}, "uniform"));
  for (const char* s : {"mguard3", "mguard4", "fguard3", "fguard4", "mnetg01", "mnetg02", "fnetg01", "fnetg02"})
    write(std::string("npc\\") + s + ".dff", PersonBytes(Colour{255, 255, 255, 255}, "uniform"));
  const char* uniforms[] = {"mguard1a", "mguard1b", "mguard1c", "mguard2a", "mguard2b", "mguard2c",
                            "fguard1a", "fguard1b", "fguard1c", "fguard2a", "fguard2b", "fguard2c"};
  for (int i = 0; i < 12; ++i)
    write(std::string("npc\\textures\\") + uniforms[i] + ".bmp",
          PictureBytes(Colour{std::uint8_t(40 + 15 * i), 60, std::uint8_t(180 - 10 * i), 255}));
}

}  // namespace dressing_test
