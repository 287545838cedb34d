/*
 * Translates Direct3D pixel shader tokens of versions 1.0 to 1.4 into GLSL statements in a single
 * pass. run() checks the version and takes one instruction token at a time; instruction() reads
 * its parameters through dest() and source(), checks them against the version's rules and appends
 * text to body_. Constants from def are collected apart in defs_ and the highest texture stage in
 * stages_, and both are used once the end token is met. A token that breaks a rule ends the
 * translation with false, leaving the output untouched.
 */
#include "platform/d3d8/gl/pixel_shader.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace d3d8::gl {
namespace {

// Opcodes of the instruction tokens.
enum Opcode : DWORD {
  kNop = 0,
  kMov = 1,
  kAdd = 2,
  kSub = 3,
  kMad = 4,
  kMul = 5,
  kDp3 = 8,
  kDp4 = 9,
  kLrp = 18,
  kTexCoord = 64,
  kTexKill = 65,
  kTex = 66,
  kTexBem = 67,
  kTexBemL = 68,
  kCnd = 80,
  kDef = 81,
  kCmp = 88,
  kPhase = 0xFFFD,
  kComment = 0xFFFE,
  kEnd = 0xFFFF,
};

// Register types of the parameter tokens.
enum RegisterType : DWORD { kTemp = 0, kInput = 1, kConst = 2, kTextureReg = 3 };

constexpr DWORD kEndToken = 0x0000FFFF;
constexpr DWORD kCoIssue = 0x40000000;

struct Param {
  DWORD type = 0, index = 0;
  DWORD mask = 0, modifier = 0, shift = 0;  // destination
  DWORD swizzle = 0;                        // source
};

class Translator {
 public:
  Translator(const DWORD* code, std::size_t limit) : code_(code), limit_(limit) {}

  bool run(PixelShaderCode& out) {
    DWORD version = 0;
    if (!next(version)) return false;
    // The high half 0xFFFF marks a pixel shader, then come major and minor: 0xFFFF0104 is version
    // 1.4, which has six temporaries instead of two.
    if ((version & 0xFFFFFF00) != 0xFFFF0100 || (version & 0xFF) > 4) return false;
    minor_ = int(version & 0xFF);
    temps_ = minor_ == 4 ? 6 : 2;
    for (;;) {
      DWORD token = 0;
      if (!next(token)) return false;  // no end token
      if (token == kEndToken) break;
      if (token & 0x80000000) return false;  // a parameter where an instruction belongs
      const DWORD op = token & 0xFFFF;
      if (op == kComment) {
        // A comment's length in DWORDs is in bits 16 to 30, so 0x0003FFFE skips three. Comparing
        // with what is left, rather than adding to pos_, cannot overflow, as pos_ never exceeds
        // limit_.
        const std::size_t size = (token >> 16) & 0x7FFF;
        if (size > limit_ - pos_) return false;
        pos_ += size;
        continue;
      }
      if ((token & ~(kCoIssue | 0xFFFFu)) != 0) return false;
      if ((token & kCoIssue) && !Arithmetic(op)) return false;
      if (!instruction(op)) return false;
    }
    std::string s;
    // Registers become local variables, so the shader can overwrite them. Temporaries and texture
    // registers start at 0, since GLSL leaves an unset local undefined.
    s += "  vec4 v0 = vDiffuse, v1 = vSpecular;\n";
    for (int i = 0; i < temps_; ++i) s += "  vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
    for (int i = 0; i < 4; ++i) s += "  vec4 t" + std::to_string(i) + " = vec4(0.0);\n";
    for (int i = 0; i < kPixelShaderConstants; ++i) {
      const std::string n = std::to_string(i);
      // A constant set by def hides the one the application supplies. This goes ahead of body_, so
      // a def holds for the whole shader wherever it stands, and the last one for a register wins.
      s += "  vec4 c" + n + " = " + (defs_[i].empty() ? "uPsConst[" + n + "]" : defs_[i]) + ";\n";
    }
    out.body = s + body_;
    out.stages = stages_;
    return true;
  }

 private:
  static bool Arithmetic(DWORD op) {
    switch (op) {
      case kNop:
      case kMov:
      case kAdd:
      case kSub:
      case kMad:
      case kMul:
      case kDp3:
      case kDp4:
      case kLrp:
      case kCnd:
      case kCmp: return true;
      default: return false;
    }
  }

  bool next(DWORD& token) {
    if (pos_ >= limit_) return false;
    token = code_[pos_++];
    return true;
  }

  // A parameter token: bit 31 set, no relative addressing or reserved bits.
  bool param(DWORD& token) {
    if (!next(token)) return false;
    return (token & 0x80000000) != 0 && (token & 0x0000F800) == 0;
  }

  bool dest(Param& p) {
    DWORD t = 0;
    if (!param(t)) return false;
    // Bit 31 only marks a parameter and is masked off: 0x800F0000 is r0 with all four components
    // written. The register range is left for the caller to check.
    p.type = (t >> 28) & 7;
    p.index = t & 0x7FF;
    p.mask = (t >> 16) & 0xF;
    p.modifier = (t >> 20) & 0xF;
    p.shift = (t >> 24) & 0xF;
    if (p.mask == 0 || p.modifier > 1) return false;  // saturate is the only result modifier
    // The shift is a signed four-bit power of two: 1 to 3 multiply by 2, 4 and 8, while 15, 14 and
    // 13 divide by 2, 4 and 8. The factors of 8 and the division by 4 need version 1.4.
    switch (p.shift) {
      case 0:
      case 1:
      case 2:
      case 15: break;
      case 3:
      case 13:
      case 14:
        if (minor_ < 4) return false;
        break;
      default: return false;
    }
    return true;
  }

  bool source(Param& p) {
    DWORD t = 0;
    if (!param(t)) return false;
    p.type = (t >> 28) & 7;
    p.index = t & 0x7FF;
    p.swizzle = (t >> 16) & 0xFF;
    p.modifier = (t >> 24) & 0xF;
    if (p.modifier > 10) return false;
    if ((p.modifier == 7 || p.modifier == 8) && minor_ < 4) return false;  // x2 and its negation
    return inRange(p);
  }

  bool inRange(const Param& p) const {
    switch (p.type) {
      case kTemp: return p.index < DWORD(temps_);
      case kInput: return p.index < 2;
      case kConst: return p.index < DWORD(kPixelShaderConstants);
      case kTextureReg: return p.index < 4;
      default: return false;
    }
  }

  // Keeps a count rather than an index: using stage 2 alone gives 3.
  void useStage(DWORD index) {
    if (int(index) + 1 > stages_) stages_ = int(index) + 1;
  }

  static std::string Name(const Param& p) {
    static const char* kPrefix[] = {"r", "v", "c", "t"};
    return kPrefix[p.type] + std::to_string(p.index);
  }

  static std::string Read(const Param& p) {
    std::string v = Name(p);
    // Two bits per component, x lowest: 0xE4 is plain xyzw, 0xFF is wwww.
    if (p.swizzle != 0xE4) {
      v += '.';
      for (int i = 0; i < 4; ++i) v += "xyzw"[(p.swizzle >> (2 * i)) & 3];
    }
    switch (p.modifier) {
      case 1: return "(-" + v + ")";
      case 2: return "(" + v + " - vec4(0.5))";
      case 3: return "(vec4(0.5) - " + v + ")";
      case 4: return "(2.0 * " + v + " - vec4(1.0))";
      case 5: return "(vec4(1.0) - 2.0 * " + v + ")";
      case 6: return "(vec4(1.0) - " + v + ")";
      case 7: return "(2.0 * " + v + ")";
      case 8: return "(-2.0 * " + v + ")";
      default: return v;
    }
  }

  // Stores `value` through the destination's shift, saturation and write mask;
  // without saturation colours keep to the -1..1 range of the register.
  void write(const Param& d, const std::string& value) {
    static const float kShift[16] = {1, 2, 4, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.125f, 0.25f, 0.5f};
    std::string v = value;
    // The shift has to come before the clamp. A mul with shift 1 and mask 7 gives clamp((r0 * t0)
    // * 2.0, -1.0, 1.0), of which only xyz is stored.
    if (kShift[d.shift] != 1.0f) v = "(" + v + ") * " + Float(kShift[d.shift]);
    v = d.modifier ? "clamp(" + v + ", 0.0, 1.0)" : "clamp(" + v + ", -1.0, 1.0)";
    std::string mask;
    for (int i = 0; i < 4; ++i)
      if (d.mask & (1u << i)) mask += "xyzw"[i];
    body_ += "  { vec4 res = " + v + "; " + Name(d) + "." + mask + " = res." + mask + "; }\n";
  }

  static std::string Float(float f) {
    char b[32];
    // Nine significant digits bring back the same float. Without a point or exponent GLSL would
    // read an integer, so 1 is written as 1.0.
    std::snprintf(b, sizeof b, "%.9g", double(f));
    std::string s = b;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
  }

  static std::string Coordinates(DWORD stage) {
    const std::string n = std::to_string(stage);
    return "(vTex" + n + ".xyz / vTex" + n + ".w)";
  }

  bool textureDest(Param& d) {
    if (!dest(d)) return false;
    // The destination's number is also the texture stage, so r4 and r5 are refused in 1.4 although
    // they exist as temporaries.
    if (minor_ == 4) return d.type == kTemp && d.index < 4 && d.modifier == 0 && d.shift == 0;
    return d.type == kTextureReg && d.index < 4 && d.mask == 0xF && d.modifier == 0 && d.shift == 0;
  }

  bool instruction(DWORD op) {
    Param d, a, b, c;
    switch (op) {
      case kNop: return true;
      case kPhase: return minor_ == 4;
      case kDef: {
        if (!dest(d) || d.type != kConst || d.index >= DWORD(kPixelShaderConstants) || d.mask != 0xF) return false;
        std::string v = "vec4(";
        for (int i = 0; i < 4; ++i) {
          DWORD raw = 0;
          if (!next(raw)) return false;
          const float f = std::bit_cast<float>(raw);
          // Infinity and NaN have no GLSL literal.
          if (!std::isfinite(f)) return false;
          v += (i ? ", " : "") + Float(f);
        }
        defs_[d.index] = v + ")";
        return true;
      }
      case kTex:
      case kTexCoord: {
        if (!textureDest(d)) return false;
        const std::string n = std::to_string(d.index);
        if (minor_ < 4) {
          useStage(d.index);
          const std::string coords = Coordinates(d.index);
          body_ += op == kTex ? "  t" + n + " = psSample" + n + "(" + coords + ");\n"
                              : "  t" + n + " = vec4(clamp(psCoord" + n + "(), 0.0, 1.0), 1.0);\n";
          return true;
        }
        // ps.1.4: texld rN, tM or rM (stage N); texcrd rN, tM
        if (!source(a)) return false;
        if (a.swizzle != 0xE4 || (a.modifier != 0 && a.modifier != 9 && a.modifier != 10)) return false;
        std::string coords;
        if (a.type == kTextureReg) {
          // In 1.4 coordinates and texture may come from different stages: texld r2, t0 samples
          // stage 2 with coordinate set 0. Both stages are noted, so stages_ becomes at least 3.
          useStage(a.index);
          const std::string m = std::to_string(a.index);
          coords = a.modifier == 9    ? "(vTex" + m + ".xyz / vTex" + m + ".z)"
                   : a.modifier == 10 ? "(vTex" + m + ".xyz / vTex" + m + ".w)"
                                      : Coordinates(a.index);
        } else if (a.type == kTemp && op == kTex && a.modifier != 10) {
          // A temporary gives only its xyz as coordinates, so of the two divides just the one by z
          // is possible.
          coords = a.modifier == 9 ? "(" + Name(a) + ".xyz / " + Name(a) + ".z)" : Name(a) + ".xyz";
        } else {
          return false;
        }
        if (op == kTex) {
          useStage(d.index);
          body_ += "  r" + n + " = psSample" + n + "(" + coords + ");\n";
        } else {
          if (d.mask & 8) return false;  // texcrd writes at most three components
          write(d, "vec4(" + coords + ", 1.0)");
        }
        return true;
      }
      case kTexKill: {
        if (!dest(d)) return false;
        if (minor_ < 4) {
          if (d.type != kTextureReg || d.index >= 4) return false;
          useStage(d.index);
          body_ += "  if (any(lessThan(" + Coordinates(d.index) + ", vec3(0.0)))) discard;\n";
        } else {
          if (d.type != kTemp || d.index >= DWORD(temps_)) return false;
          body_ += "  if (any(lessThan(" + Name(d) + ".xyz, vec3(0.0)))) discard;\n";
        }
        return true;
      }
      case kTexBem:
      case kTexBemL: {
        if (minor_ == 4 || !textureDest(d) || !source(a)) return false;
        // The offset has to come from a lower stage, which also means that noting d's stage covers
        // the source's.
        if (a.type != kTextureReg || a.index >= d.index) return false;
        useStage(d.index);
        const std::string n = std::to_string(d.index), s = Read(a);
        body_ += "  { vec4 m = uBumpEnv[" + n + "]; vec3 uv = " + Coordinates(d.index) + ";\n";
        // uBumpEnv holds 00, 01, 10, 11 in x, y, z, w, so u gains 00 * du + 10 * dv and v gains 01
        // * du + 11 * dv. With 0.1, 0, 0, 0.1 and an offset of (0.5, -1), u moves by 0.05 and v by
        // -0.1.
        body_ += "    uv.xy += vec2(m.x * " + s + ".x + m.z * " + s + ".y, m.y * " + s + ".x + m.w * " + s + ".y);\n";
        body_ += "    t" + n + " = psSample" + n + "(uv);\n";
        if (op == kTexBemL)
          body_ += "    t" + n + ".rgb = clamp(t" + n + ".rgb * (" + s + ".z * uBumpLum[" + n + "].x + uBumpLum[" + n +
                   "].y), 0.0, 1.0);\n";
        body_ += "  }\n";
        return true;
      }
      default: break;
    }
    if (!Arithmetic(op)) return false;  // unknown opcode
    if (!dest(d)) return false;
    if (d.type != kTemp && !(d.type == kTextureReg && minor_ < 4)) return false;
    if (!inRange(d)) return false;
    // Before 1.4 a write covers the whole register, its colour or its alpha.
    if (minor_ < 4 && d.mask != 0xF && d.mask != 0x7 && d.mask != 0x8) return false;
    if ((op == kDp4 || op == kCmp) && minor_ < 2) return false;
    const int sources = op == kMov ? 1 : (op == kMad || op == kLrp || op == kCnd || op == kCmp) ? 3 : 2;
    Param* src[3] = {&a, &b, &c};
    for (int i = 0; i < sources; ++i) {
      if (!source(*src[i])) return false;
      if (src[i]->modifier >= 9) return false;  // the divides belong to texture reads
      if (minor_ == 4 && src[i]->type == kTextureReg) return false;
      // Reading tN makes its stage count as used even if no texture instruction filled it.
      if (src[i]->type == kTextureReg) useStage(src[i]->index);
    }
    const std::string x = Read(a), y = sources > 1 ? Read(b) : "", z = sources > 2 ? Read(c) : "";
    std::string v;
    switch (op) {
      case kMov: v = x; break;
      case kAdd: v = x + " + " + y; break;
      case kSub: v = x + " - " + y; break;
      case kMul: v = x + " * " + y; break;
      case kMad: v = x + " * " + y + " + " + z; break;
      // lrp's first source weighs the second against the third, and GLSL's mix takes them in
      // reverse order: 0.25, 1, 0 becomes mix(0, 1, 0.25) = 0.25.
      case kLrp: v = "mix(" + z + ", " + y + ", " + x + ")"; break;
      case kDp3: v = "vec4(dot(" + x + ".xyz, " + y + ".xyz))"; break;
      case kDp4: v = "vec4(dot(" + x + ", " + y + "))"; break;
      // mix with a boolean vector picks per component, the second source where the test holds.
      // Exactly 0.5 fails here and takes the third source, whereas cmp below takes the second at
      // exactly 0.
      case kCnd: v = "mix(" + z + ", " + y + ", greaterThan(" + x + ", vec4(0.5)))"; break;
      case kCmp: v = "mix(" + z + ", " + y + ", greaterThanEqual(" + x + ", vec4(0.0)))"; break;
      default: return true;  // nop
    }
    write(d, v);
    return true;
  }

  const DWORD* code_;
  std::size_t limit_;
  std::size_t pos_ = 0;
  int minor_ = 0, temps_ = 2, stages_ = 0;
  std::string body_;
  std::string defs_[kPixelShaderConstants];
};

}  // namespace

bool TranslatePixelShader(const DWORD* code, std::size_t limit, PixelShaderCode& out) {
  if (code == nullptr) return false;
  // The code comes without a length: the first end token is the only mark of
  // where the caller's buffer surely still holds it. A comment or constant that
  // reaches beyond it would read past the code.
  std::size_t end = 0;
  while (end < limit && code[end] != kEndToken) ++end;
  // The end token itself is kept in range: found at index 7, it gives a limit of 8. If there is
  // none, run() uses up the tokens and returns false.
  return Translator(code, end < limit ? end + 1 : limit).run(out);
}

}  // namespace d3d8::gl
