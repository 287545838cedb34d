/*
 * Lets a developer change lights from the keyboard, see them as line gizmos, read their values on
 * screen and write them out as script lines. Each frame the held keys are applied to the selected
 * light first and the gizmos added after, so they show the new state. The editor keeps bare
 * pointers to the lights, modulators and colours, which must outlive the binding. The colour array
 * holds four floats per light without the modulator, while the light receives the product; readout
 * and script use the arrays when both are bound.
 */
#include "game/scene/stadium/light_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Include/keyboard_mouse_reader.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/charset.h"
#include "engine/core/kernel/filefuncs.h"
#include "engine/world/light.h"
#include "game/scene/stadium/debug_lines.h"
#include "game/scene/stadium/script_commands.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr float kPi = 3.14159265358979323846f;

// These three tests decide which keys, gizmo parts, readout rows and script fields a type gets. A
// type that passes none has only its colour and modulator to edit.
bool HasPosition(std::int32_t type) { return type == kLightPoint || type == kLightSpot || type == kLightSoftSpot; }
bool HasDirection(std::int32_t type) {
  return type == kLightDirectional || type == kLightSpot || type == kLightSoftSpot;
}
bool HasCone(std::int32_t type) { return type == kLightSpot || type == kLightSoftSpot; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& v) { return std::sqrt(DotVec3(v, v)); }
Vec3 Unit(const Vec3& v) {
  const float l = Length(v);
  // A zero vector stays zero instead of dividing by zero; the cone gizmo relies on this to notice
  // a failed cross product.
  return l > 0 ? v * (1.0f / l) : Vec3{0, 0, 0};
}

float ConeDegrees(const Light* light) { return float(GetLightConeAngle(light) / kRadiansPerDegree); }

}  // namespace

void LightEditor::bind(LightHandle* lights, int count, float* modulators, float* colours) {
  lights_ = lights;
  // A null array or a negative count becomes zero lights, which the loops and early returns
  // handle.
  count_ = lights != nullptr ? std::max(count, 0) : 0;
  modulators_ = modulators;
  colours_ = colours;
  selected_ = 0;
}

void LightEditor::edit(const KeyboardMouseReader& keys) {
  // the selection keys act once per press
  const bool next = keys.keyDown(kNextLight), previous = keys.keyDown(kPreviousLight);
  if (next && !nextHeld_) selected_ = std::min(selected_ + 1, count_ - 1);
  if (previous && !previousHeld_) selected_ = std::max(selected_ - 1, 0);
  // Recorded before the early returns, so a key held while there is no light to edit does not
  // count as a new press later.
  nextHeld_ = next;
  previousHeld_ = previous;
  // The clamp below needs an upper bound of at least 0, so an empty list must leave here.
  if (count_ <= 0) return;
  selected_ = std::clamp(selected_, 0, count_ - 1);
  Light* light = lights_[selected_].light();
  if (light == nullptr) return;
  const std::int32_t type = light->header.subType;

  // colour and modulator
  if (colours_ != nullptr && modulators_ != nullptr) {
    float* colour = colours_ + 4 * selected_;
    float& modulator = modulators_[selected_];
    bool changed = false;
    const int up[3] = {kRedUp, kGreenUp, kBlueUp}, down[3] = {kRedDown, kGreenDown, kBlueDown};
    for (int c = 0; c < 3; ++c) {
      // A held key moves the channel by 0.001 per call, so the full range takes about 1000 calls
      // and the speed follows the frame rate.
      if (keys.keyDown(up[c])) colour[c] = std::min(colour[c] + 0.001f, 1.0f), changed = true;
      if (keys.keyDown(down[c])) colour[c] = std::max(colour[c] - 0.001f, 0.0f), changed = true;
    }
    if (keys.keyDown(kModulatorUp)) modulator += 0.01f, changed = true;
    if (keys.keyDown(kModulatorDown)) modulator = std::max(modulator - 0.01f, 0.0f), changed = true;
    if (changed) {
      // Only the light's copy is capped. Colour 0.8 at modulator 1.5 gives 1.2 and lights as 1,
      // while the array keeps 0.8, so lowering the modulator brings the hue back.
      const LightColor lit{std::min(modulator * colour[0], 1.0f), std::min(modulator * colour[1], 1.0f),
                           std::min(modulator * colour[2], 1.0f), 1.0f};
      SetLightColor(light, &lit);
    }
  }

  // radius and cone
  if (HasPosition(type)) {
    if (keys.keyDown(kRadiusDown)) SetLightRadius(light, light->radius - 1.0f);
    if (keys.keyDown(kRadiusUp)) SetLightRadius(light, light->radius + 1.0f);
  }
  if (HasCone(type) && (keys.keyDown(kAngleDown) || keys.keyDown(kAngleUp))) {
    // The step of 0.1 and the limits 0 to 90 are in degrees; the light itself takes radians.
    float degrees = ConeDegrees(light);
    if (keys.keyDown(kAngleDown)) degrees = std::max(degrees - 0.1f, 0.0f);
    if (keys.keyDown(kAngleUp)) degrees = std::min(degrees + 0.1f, 90.0f);
    SetLightConeAngle(light, float(degrees * kRadiansPerDegree));
  }

  // placement
  Frame* frame = GetLightFrame(light);
  if (frame == nullptr) return;
  bool moved = false;
  if (HasDirection(type)) {
    // Only the at-axis is stepped and it is not normalised again, so its length changes too; the
    // direction line and the cone gizmo are as long as this axis.
    Vec3& at = frame->model.at;
    const struct {
      int key;
      float* axis;
      float step;
    } steps[] = {{kAtXUp, &at.x, 0.1f},    {kAtYUp, &at.y, 0.1f},    {kAtZUp, &at.z, 0.1f},
                 {kAtXDown, &at.x, -0.1f}, {kAtYDown, &at.y, -0.1f}, {kAtZDown, &at.z, -0.1f}};
    for (const auto& s : steps)
      if (keys.keyDown(s.key)) *s.axis += s.step, moved = true;
    // A zero axis has no direction. Stepping (0, 0.1, 0) down by 0.1 would give one, so y becomes
    // 0.01.
    if (moved && at.x == 0 && at.y == 0 && at.z == 0) at.y = 0.01f;
  }
  if (HasPosition(type)) {
    Vec3& pos = frame->model.pos;
    const struct {
      int key;
      float* axis;
      float step;
    } steps[] = {{kPosXUp, &pos.x, 10.0f},    {kPosYUp, &pos.y, 10.0f},    {kPosZUp, &pos.z, 10.0f},
                 {kPosXDown, &pos.x, -10.0f}, {kPosYDown, &pos.y, -10.0f}, {kPosZDown, &pos.z, -10.0f}};
    for (const auto& s : steps)
      if (keys.keyDown(s.key)) *s.axis += s.step, moved = true;
  }
  // The matrix was written directly, so the frame must be marked for the engine to bring what
  // depends on it up to date.
  if (moved) MarkFrameDirty(frame);
}

void LightEditor::addGizmo(int i, DebugLineBuffer& lines) const {
  const Light* light = lights_[i].light();
  Frame* frame = light != nullptr ? GetLightFrame(light) : nullptr;
  if (frame == nullptr) return;
  const Matrix& m = frame->model;
  const Vec3 p = m.pos;
  const bool selected = i == selected_;
  const std::uint32_t cross = selected ? kSelectedColour : kOtherColour;
  // The end points are already worked out here, so all gizmo lines go in with a null frame and the
  // buffer can draw them as one run. The arms reach 100 units each way.
  lines.add(p - m.right * 100.0f, p + m.right * 100.0f, nullptr, cross);
  lines.add(p - m.up * 100.0f, p + m.up * 100.0f, nullptr, cross);
  if (!selected) return;

  const std::int32_t type = light->header.subType;
  if (HasDirection(type)) {
    // A directional light is drawn against its at-axis; the script writer flips the same sign, so
    // the line and the written direction agree.
    const Vec3 at = type == kLightDirectional ? m.at * -1.0f : m.at;
    lines.add(p, p + at, nullptr, kDirectionColour);
  }
  if (HasCone(type)) {
    // the rim at the end of the at-axis, joined to the light
    const Vec3 c = p + m.at;
    // The slant from light to rim is not the at-axis length: the rim's centre lies at the axis end
    // and its radius is length times sine, so length 1 at 30 degrees gives 0.5.
    const float r = Length(m.at) * std::sin(GetLightConeAngle(light));
    const Vec3 axis = Unit(m.at);
    Vec3 a = Unit(Cross(axis, Vec3{0, 1, 0}));
    // An axis along world y makes the first cross product zero, so x is used to find a
    // perpendicular instead.
    if (Length(a) == 0) a = Unit(Cross(axis, Vec3{1, 0, 0}));
    const Vec3 b = Cross(axis, a);
    auto rim = [&](int degrees) {
      const float t = float(degrees) * kPi / 180.0f;
      return c + a * (r * std::cos(t)) + b * (r * std::sin(t));
    };
    // Twelve steps, each a piece of rim and a line from the light to it; the last ends at 360
    // degrees and closes the circle.
    for (int t = 0; t < 360; t += 30) {
      lines.add(rim(t), rim(t + 30), nullptr, kDirectionColour);
      lines.add(p, rim(t + 30), nullptr, kDirectionColour);
    }
  }
  if (HasPosition(type)) {
    // Three circles of 12 pieces outline the radius. A selected spot light comes to 63 lines: 2
    // for the cross, 1 direction, 24 cone and 36 here. Lines beyond the buffer's capacity are
    // dropped silently.
    const Vec3 n = Cross(m.right, m.up);
    const Vec3 planes[3][2] = {{m.right, m.up}, {n, m.up}, {m.right, n}};
    for (const auto& plane : planes) {
      auto at = [&](int degrees) {
        const float t = float(degrees) * kPi / 180.0f;
        return p + plane[0] * (light->radius * std::cos(t)) + plane[1] * (light->radius * std::sin(t));
      };
      for (int t = 0; t < 360; t += 30) lines.add(at(t), at(t + 30), nullptr, kRadiusColour);
    }
  }
}

void LightEditor::drawGizmos(const KeyboardMouseReader& keys, DebugLineBuffer& lines) {
  if (lights_ == nullptr) return;
  edit(keys);
  for (int i = 0; i < count_; ++i) addGizmo(i, lines);
}

namespace {

// The colour as the editor keeps it: its arrays when bound, else the light's
// own colour at modulator 1.
void ColourOf(const Light* light, int i, const float* modulators, const float* colours, int rgb[3], float* modulator) {
  if (modulators != nullptr && colours != nullptr) {
    // The conversion cuts off the fraction: 0.5 gives 127.
    for (int c = 0; c < 3; ++c) rgb[c] = int(colours[4 * i + c] * 255.0f);
    *modulator = modulators[i];
  } else {
    rgb[0] = int(light->color.red * 255.0f);
    rgb[1] = int(light->color.green * 255.0f);
    rgb[2] = int(light->color.blue * 255.0f);
    *modulator = 1.0f;
  }
}

}  // namespace

void LightEditor::printSelected(const DebugTextHandle& text) const {
  if (count_ <= 0 || selected_ >= count_) return;
  const Light* light = lights_[selected_].light();
  if (light == nullptr) return;
  Frame* frame = GetLightFrame(light);
  const std::int32_t type = light->header.subType;
  char line[160];
  // The readout's lines lie 10 apart for a character set of 10 rows or
  // fewer; a taller one spaces them by its own height so that they do not
  // overlap.
  CharsetMetrics metrics{};
  GetCharsetRasterSize(&metrics, nullptr);
  const int step = std::max(10, metrics.charHeight + 1);
  // The offset counts rows in tens. With characters 15 high the step is 16, so offset 30 is row 3
  // and lands 48 below the top.
  auto print = [&](int offset) { text.print(line, textX_, textY_ + offset / 10 * step); };
  std::snprintf(line, sizeof line, "Light : %d", selected_);
  print(0);
  int rgb[3];
  float modulator = 0;
  ColourOf(light, selected_, modulators_, colours_, rgb, &modulator);
  std::snprintf(line, sizeof line, "RGB : %d,%d,%d  modulator %f", rgb[0], rgb[1], rgb[2], double(modulator));
  print(10);
  if (frame == nullptr) return;
  const Matrix& m = frame->model;
  if (HasPosition(type)) {
    std::snprintf(line, sizeof line, "Radius : %f", double(light->radius));
    print(20);
    std::snprintf(line, sizeof line, "Pos : %f,%f,%f", double(m.pos.x), double(m.pos.y), double(m.pos.z));
    print(40);
  }
  // Rows have fixed places, so the angle sits between radius and position although printed later,
  // and a type without a cone leaves that row blank.
  if (HasCone(type)) {
    std::snprintf(line, sizeof line, "Angle : %f", double(ConeDegrees(light)));
    print(30);
  }
  if (HasDirection(type)) {
    std::snprintf(line, sizeof line, "Direction : %f,%f,%f", double(m.at.x), double(m.at.y), double(m.at.z));
    print(50);
  }
}

int LightEditor::writeScript(const char* path) const {
  // With no lights the call fails before the file is opened, so an existing script is left alone.
  if (count_ <= 0 || path == nullptr) return -1;
  FileFunctionTable* files = GetFileFunctions();
  void* file = files->open(path, "wt");
  if (file == nullptr) return -1;
  bool ok = true;
  for (int i = 0; i < count_; ++i) {
    const Light* light = lights_[i].light();
    if (light == nullptr) continue;
    const std::int32_t type = light->header.subType;
    const char* kind = LightKindName(type);
    // A light without a handle or a script name is left out, and that alone does not make the
    // write fail.
    if (kind == nullptr) continue;
    Frame* frame = GetLightFrame(light);
    // A light without a frame is written as if at the origin with its at-axis along z.
    const Matrix identity{{1, 0, 0}, 0, {0, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 0};
    const Matrix& m = frame != nullptr ? frame->model : identity;
    int rgb[3];
    float modulator = 0;
    ColourOf(light, i, modulators_, colours_, rgb, &modulator);
    char line[512];
    int n =
        std::snprintf(line, sizeof line, "#AddLight %s %d %d %d %f", kind, rgb[0], rgb[1], rgb[2], double(modulator));
    auto append = [&](const char* format, auto... values) {
      // snprintf returns the length it wanted, so n can pass the buffer's end; later appends then
      // do nothing and the check after the newline sees the overflow.
      if (n >= 0 && n < int(sizeof line)) n += std::snprintf(line + n, sizeof line - std::size_t(n), format, values...);
    };
    // The reader depends on this field order: position, direction, radius, angle, then the fixed
    // values. A point light at (0, 50, 0) with radius 20 ends in "0.000000 50.000000 0.000000
    // 20.000000 0.0 0.0 0.0".
    if (HasPosition(type)) append(" %f %f %f", double(m.pos.x), double(m.pos.y), double(m.pos.z));
    if (HasDirection(type)) {
      const float s = type == kLightDirectional ? -1.0f : 1.0f;
      append(" %f %f %f", double(s * m.at.x), double(s * m.at.y), double(s * m.at.z));
    }
    if (HasPosition(type)) append(" %f", double(light->radius));
    if (HasCone(type)) append(" %f", double(ConeDegrees(light)));
    if (type == kLightSpot) append(" 1.0");
    // The reader wants three further reals on these lines.
    if (HasPosition(type)) append(" 0.0 0.0 0.0");
    append("\n");
    // A line that did not fit is not written at all. The loop still goes on to the other lights,
    // so a result of -1 can leave a partly filled file.
    if (n < 0 || n >= int(sizeof line) || files->puts(line, file) < 0) ok = false;
  }
  // Closing counts as well, since buffered output may fail only then.
  if (files->close(file) != 0) ok = false;
  return ok ? 0 : -1;
}
