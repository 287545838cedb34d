/*
 * Draws checked Direct3D records through OpenGL, with shader programs generated on demand and kept
 * by key. The path runs through draw(): it streams client memory into ring buffers, picks the
 * program, binds the target, then brings raster state, viewport, uniforms, textures and attributes
 * up to date before it issues the call. Work is skipped by comparing generations or cached values
 * with what was last sent. When shared_->stateTouched is set, the cached bindings, raster state
 * and viewport are dropped and sent again. create() must come before the first draw, and destroy()
 * needs the GL context still current.
 */
#include "platform/d3d8/gl/ff_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "platform/d3d8/gl/call_counts.h"
#include "platform/d3d8/gl/ff_shader.h"
#include "platform/d3d8/gl/ff_uniforms.h"
#include "platform/win32/settings.h"
#include "platform/win32/winbase.h"

namespace d3d8::gl {
namespace {

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// With row vectors the left matrix applies first, so world times view takes a point from model to
// view space.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// The reference points into the state's map or at kIdentity, so use it before the transforms
// change.
const D3DMATRIX& Transform(const FixedFunctionState& s, DWORD index) {
  auto it = s.transforms.find(index);
  return it == s.transforms.end() ? kIdentity : it->second;
}

// Row-vector transform of a direction or a point by the upper rows of m.
D3DVECTOR TransformVector(const D3DVECTOR& v, const D3DMATRIX& m, float w) {
  return {v.x * m._11 + v.y * m._21 + v.z * m._31 + w * m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + w * m._42,
          v.x * m._13 + v.y * m._23 + v.z * m._33 + w * m._43};
}

// A zero vector comes back unchanged, which avoids a division by zero and NaNs in the uniforms.
D3DVECTOR Normalized(D3DVECTOR v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (l > 0) v = {v.x / l, v.y / l, v.z / l};
  return v;
}

// D3DCOLOR is packed as ARGB, while out is in RGBA order: 0x80FF0000 becomes 1, 0, 0, 0.502.
void ColourToFloats(D3DCOLOR c, float* out) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = ((c >> 24) & 255) / 255.0f;
}

// Direct3D's comparisons count from 1 (NEVER) to 8 (ALWAYS). Entry 0 and values above 8 let
// everything pass.
GLenum CompareFunc(DWORD f) {
  static const GLenum k[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                             GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return f <= 8 ? k[f] : GL_ALWAYS;
}

// The two BOTH... source factors fall to the default here; applyRaster replaces both factors for
// them afterwards.
GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

// Direct3D's plain INCR and DECR wrap and its SAT forms clamp, while GL_INCR and GL_DECR clamp.
// That is why values 4 and 5 map to the plain GL names and 7 and 8 to the WRAP ones.
GLenum StencilOp(DWORD op) {
  static const GLenum k[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                             GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return op <= 8 ? k[op] : GL_KEEP;
}

GLenum BlendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum AddressMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Returns 0 on failure, after writing the driver's log and the whole source to the debug output.
// On success the caller owns the shader and must delete it.
GLuint Compile(GLenum type, const std::string& source) {
  GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    OutputDebugStringA(
        (std::string("d3d8: generated shader failed to compile: ") + log + "\n" + source + "\n").c_str());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Uniform values belong to a GL program, so each Program remembers which generation of every group
// it was last sent. These start at 0 and the device's at 1, so a new program gets all groups at
// its first draw. A location of -1 means the linked shader does not use that uniform, and GL
// ignores writes to it.
struct FixedFunction::Program {
  GLuint program = 0;
#define FF_LOCATION_FIELD(field, type, name, count, stages) GLint field = -1;
  FF_UNIFORMS(FF_LOCATION_FIELD)
#undef FF_LOCATION_FIELD
  std::uint32_t transforms = 0, view = 0, projection = 0, textureTransforms = 0, lighting = 0, material = 0, fogGen = 0,
                constants = 0, viewportGen = 0;
  // Zero is also what GL gives a uniform at link time, so an unbiased first draw sends nothing.
  float depthBiasSent = 0;
};

// A copy of the raster state last given to GL. While valid is false the other fields mean nothing,
// and applyRaster sends everything.
struct FixedFunction::Raster {
  bool valid = false;
  bool depthTest, depthWrite, blend, cull, stencil;
  GLenum depthFunc, src, dst, equation, frontFace, fill;
  GLenum stencilFunc, stencilFail, stencilZFail, stencilPass;
  GLint stencilRef;
  GLuint stencilMask, stencilWriteMask;
  DWORD colorMask;
};

FixedFunction::FixedFunction() : raster_(std::make_unique<Raster>()) {}
// Defined here, where Program and Raster are complete types, as unique_ptr needs to delete them.
// The GL objects themselves are released by destroy().
FixedFunction::~FixedFunction() = default;

bool FixedFunction::create(ContextState& shared, Framebuffers& framebuffers) {
  // Only the addresses are kept, so both objects must outlive the drawing done here.
  shared_ = &shared;
  framebuffers_ = &framebuffers;
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vertexRing_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexRing_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexRingSize_), nullptr, GL_STREAM_DRAW);
  glGenBuffers(1, &indexRing_);
  // The copy target is used because an element array binding would be recorded in the vertex array
  // object bound above.
  glBindBuffer(GL_COPY_WRITE_BUFFER, indexRing_);
  glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(indexRingSize_), nullptr, GL_STREAM_DRAW);
  // Flat shading takes the first vertex's colours, as Direct3D does.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // Lets the vertex shader set the point size; without it GL would use the fixed glPointSize
  // value.
  glEnable(GL_PROGRAM_POINT_SIZE);
  // While the diffuse array is disabled the attribute reads this constant, so vertices without a
  // colour count as opaque white.
  glVertexAttrib4f(kAttrDiffuse, 1, 1, 1, 1);
  return vao_ != 0;
}

void FixedFunction::destroy() {
  for (auto& [key, p] : programs_) glDeleteProgram(p->program);
  programs_.clear();
  for (auto& [key, s] : samplers_) glDeleteSamplers(1, &s);
  samplers_.clear();
  if (vertexRing_) glDeleteBuffers(1, &vertexRing_);
  if (indexRing_) glDeleteBuffers(1, &indexRing_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  vao_ = vertexRing_ = indexRing_ = 0;
  // current_ points into programs_, which has just been emptied.
  current_ = nullptr;
}

// Deletes the programs generated from one pixel shader. The id must not be 0: zero bytes in a key
// mean no pixel shader, so all the plain fixed-function programs would match.
void FixedFunction::forgetPixelShader(std::uint32_t id) {
  const std::array<std::uint8_t, 4> bytes = {std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(id >> 16),
                                             std::uint8_t(id >> 24)};
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->first.pixelShader != bytes) {
      ++it;
      continue;
    }
    // Must come before the erase, which frees the Program that current_ points to.
    if (current_ == it->second.get()) current_ = nullptr;
    glDeleteProgram(it->second->program);
    // erase returns the following entry, so the iterator is not advanced again on this path.
    it = programs_.erase(it);
  }
  if (key_.pixelShader == bytes) keySeen_ = 0;  // the next draw builds its key again
}

// Returns the program for a key, generating and linking it the first time. A failure gives null
// and is not stored, so a later draw with the same key tries again. The returned pointer stays
// owned by programs_.
FixedFunction::Program* FixedFunction::program(const ProgramKey& key, const PixelShaderCode* pixelShader) {
  auto it = programs_.find(key);
  if (it != programs_.end()) return it->second.get();
  auto p = std::make_unique<Program>();
  GLuint vs = Compile(GL_VERTEX_SHADER, VertexShaderSource(key));
  GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key, pixelShader));
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return nullptr;
  }
  p->program = glCreateProgram();
  glAttachShader(p->program, vs);
  glAttachShader(p->program, fs);
  glLinkProgram(p->program);
  // The shaders are still attached, so GL only marks them now and frees them along with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p->program, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p->program);
    return nullptr;
  }
  const GLuint g = p->program;
  auto loc = [g](const char* name) { return glGetUniformLocation(g, name); };
#define FF_LOOKUP(field, type, name, count, stages) p->field = loc(name);
  FF_UNIFORMS(FF_LOOKUP)
#undef FF_LOOKUP
  glUseProgram(g);
  // The glUseProgram above, needed for setting uniforms, changed GL's program behind current_.
  // Clearing it keeps the two from disagreeing; draw() then makes its choice current itself.
  current_ = nullptr;
  // Sampler uTexN reads texture unit N for the life of the program, so this is set once. Samplers
  // the shader does not use have no location and are skipped.
  for (int i = 0; i < kStages; ++i) {
    const std::string name = "uTex" + std::to_string(i);
    if (GLint l = loc(name.c_str()); l >= 0) glUniform1i(l, i);
  }
  // Taken before the move. The Program stays at the same heap address when the map takes over the
  // unique_ptr.
  Program* raw = p.get();
  programs_.emplace(key, std::move(p));
  return raw;
}

// Sends only the groups whose generation differs from the one this program last saw. p must be the
// program in use, because glUniform calls write to that one.
void FixedFunction::uploadUniforms(const DrawRecord& draw, Program& p) {
  const FixedFunctionState& s = *draw.state;
  const DrawDirty& d = draw.dirty;
  std::uint64_t& updates = Counts().uniformUpdates;
  if (p.transforms != d.transforms) {
    p.transforms = d.transforms;
    ++updates;
    const D3DMATRIX worldView = Multiply(Transform(s, D3DTS_WORLD), Transform(s, D3DTS_VIEW));
    // Sent without transposing: GL reads the rows as columns, which turns the row-vector matrix
    // into its column-vector form.
    glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
    // Shaders without normals have no such uniform, so the inverse is not worked out for them.
    if (p.normalMatrix >= 0) {
      // Normals go by the inverse of the upper 3x3 (row vectors: n' = n (M^-1)^T).
      const auto& m = worldView.m;
      const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
      // A singular matrix, such as a scale by zero, gives an all-zero result instead of
      // infinities.
      const float k = det != 0.0f ? 1.0f / det : 0.0f;
      const float inv[9] = {(m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k,
                            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k, (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k,
                            (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k,
                            (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k,
                            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k};
      // inv is stored by rows, hence the transpose flag, and the shader's column-vector product is
      // then inv times n. With a scale of 2 along x only, det is 2 and inv[0] is 0.5, so a
      // normal's x is halved and it stays perpendicular to the stretched surface.
      glUniformMatrix3fv(p.normalMatrix, 1, GL_TRUE, inv);
    }
  }
  if (p.projection != d.projection) {
    p.projection = d.projection;
    ++updates;
    glUniformMatrix4fv(p.proj, 1, GL_FALSE, &Transform(s, D3DTS_PROJECTION).m[0][0]);
  }
  if (p.textureTransforms != d.textureTransforms) {
    p.textureTransforms = d.textureTransforms;
    ++updates;
    if (p.texMatrix >= 0) {
      float t[4 * 16];
      // The texture transforms have consecutive indices; a stage without one gets the identity. 64
      // bytes are the 16 floats of a matrix.
      for (int i = 0; i < 4; ++i) std::memcpy(t + 16 * i, &Transform(s, D3DTS_TEXTURE0 + i).m[0][0], 64);
      glUniformMatrix4fv(p.texMatrix, 4, GL_FALSE, t);
    }
  }
  if (p.viewportGen != d.viewport) {
    p.viewportGen = d.viewport;
    ++updates;
    const D3DVIEWPORT8& v = draw.viewport;
    glUniform4f(p.viewport, float(v.X), float(v.Y), float(v.Width), float(v.Height));
    glUniform2f(p.depthRange, v.MinZ, v.MaxZ);
  }
  // Direct3D's z-bias moves a primitive by a constant depth, whatever its
  // slope (a slope term would pull a ground decal over the foot of what stands
  // on it): a unit is one step of the depth buffer, a float one as fine as 24 bits.
  // Depth runs 0..1 in normalised device coordinates as in the buffer (the
  // context's clip control), so a step there is a step of the buffer.
  const DWORD zbias = std::min<DWORD>(s.renderStates[D3DRS_ZBIAS], 16);
  // Without a depth buffer, or with more than 24 bits, the step is that of 24 bits.
  const UINT steps = draw.depth.depthBits == 0 || draw.depth.depthBits > 24 ? 24 : draw.depth.depthBits;
  // A z-bias of 2 on a 16-bit buffer is 2 / 65535, about 0.00003.
  const float bias = zbias == 0 ? 0.0f : float(zbias) / float((1u << steps) - 1);
  // Compared by value, not by generation, because the bias depends on the depth buffer of the draw
  // as well as on a render state.
  if (p.depthBiasSent != bias) {
    p.depthBiasSent = bias;
    ++updates;
    glUniform1f(p.depthBias, bias);
  }
  if (p.material != d.material) {
    p.material = d.material;
    ++updates;
    const D3DMATERIAL8& m = s.material;
    // Reads four floats from r onward, so the colour's r, g, b and a must lie side by side.
    glUniform4fv(p.matDiffuse, 1, &m.Diffuse.r);
    glUniform4fv(p.matAmbient, 1, &m.Ambient.r);
    glUniform4fv(p.matSpecular, 1, &m.Specular.r);
    glUniform4fv(p.matEmissive, 1, &m.Emissive.r);
    glUniform1f(p.matPower, m.Power);
  }
  // Light positions and directions are sent in view space, so a new view matrix makes them stale
  // even when no light has changed.
  if (p.lighting != d.lighting || p.view != d.view) {
    p.lighting = d.lighting;
    p.view = d.view;
    ++updates;
    float ambient[4];
    ColourToFloats(s.renderStates[D3DRS_AMBIENT], ambient);
    glUniform3fv(p.globalAmbient, 1, ambient);
    if (p.lightDiffuse >= 0) {
      const D3DMATRIX& view = Transform(s, D3DTS_VIEW);
      float diffuse[32] = {}, specular[32] = {}, amb[32] = {}, pos[24] = {}, dir[24] = {}, att[32] = {}, spot[32] = {};
      int n = 0;
      for (const LightSlot& slot : s.lights) {
        if (!slot.enabled) continue;
        // Enabled lights are packed without gaps, as in BuildKey: if slots 0 and 3 are on, they
        // become entries 0 and 1.
        if (n == kMaxLights) break;
        const D3DLIGHT8& l = slot.light;
        std::memcpy(diffuse + 4 * n, &l.Diffuse, 16);
        std::memcpy(specular + 4 * n, &l.Specular, 16);
        std::memcpy(amb + 4 * n, &l.Ambient, 16);
        // The w of 1 lets the view's translation move a position; the 0 below keeps it out of a
        // direction.
        const D3DVECTOR p3 = TransformVector(l.Position, view, 1.0f);
        const D3DVECTOR d3 = Normalized(TransformVector(l.Direction, view, 0.0f));
        std::memcpy(pos + 3 * n, &p3, 12);
        std::memcpy(dir + 3 * n, &d3, 12);
        att[4 * n] = l.Attenuation0, att[4 * n + 1] = l.Attenuation1, att[4 * n + 2] = l.Attenuation2;
        att[4 * n + 3] = l.Range;
        // Theta and Phi are full cone angles, so half of each is measured from the axis. A Theta
        // of 60 degrees is sent as cos 30 = 0.866, which compares directly with a dot product of
        // unit vectors.
        spot[4 * n] = std::cos(l.Theta * 0.5f), spot[4 * n + 1] = std::cos(l.Phi * 0.5f), spot[4 * n + 2] = l.Falloff;
        ++n;
      }
      // The whole arrays are sent, with zeros after the last enabled light, so nothing of an
      // earlier set of lights remains.
      glUniform4fv(p.lightDiffuse, kMaxLights, diffuse);
      glUniform4fv(p.lightSpecular, kMaxLights, specular);
      glUniform4fv(p.lightAmbient, kMaxLights, amb);
      glUniform3fv(p.lightPosition, kMaxLights, pos);
      glUniform3fv(p.lightDirection, kMaxLights, dir);
      glUniform4fv(p.lightAttenuation, kMaxLights, att);
      glUniform4fv(p.lightSpot, kMaxLights, spot);
    }
  }
  if (p.fogGen != d.fog) {
    p.fogGen = d.fog;
    ++updates;
    float colour[4];
    ColourToFloats(s.renderStates[D3DRS_FOGCOLOR], colour);
    glUniform3fv(p.fogColor, 1, colour);
    // Render states are DWORDs, and these hold the bits of a float: 0x3F800000 is 1.0. A numeric
    // conversion would give a huge number.
    glUniform4f(p.fog, std::bit_cast<float>(s.renderStates[D3DRS_FOGSTART]),
                std::bit_cast<float>(s.renderStates[D3DRS_FOGEND]),
                std::bit_cast<float>(s.renderStates[D3DRS_FOGDENSITY]), 0.0f);
  }
  if (p.constants != d.constants) {
    p.constants = d.constants;
    ++updates;
    float tf[4];
    ColourToFloats(s.renderStates[D3DRS_TEXTUREFACTOR], tf);
    glUniform4fv(p.tfactor, 1, tf);
    // The reference stays on the 0 to 255 scale: 128 is sent as 128.0, not 0.5.
    glUniform1f(p.alphaRef, float(s.renderStates[D3DRS_ALPHAREF] & 0xFF));
    glUniform1f(p.pointSize, std::bit_cast<float>(s.renderStates[D3DRS_POINTSIZE]));
    if (p.psConst >= 0) glUniform4fv(p.psConst, kPixelShaderConstants, s.pixelConstants.data());
  }
  // The bump matrices are stage states outside the key: sent at every draw of a shader that reads them.
  if (p.bumpEnv >= 0 || p.bumpLum >= 0) {
    ++updates;
    float env[4 * kStages], lum[2 * kStages];
    for (int i = 0; i < kStages; ++i) {
      const auto& ts = s.stageStates[i];
      // The four matrix entries have consecutive state numbers, so j steps through 00, 01, 10 and
      // 11. Like the fog values they are floats stored as bits.
      for (int j = 0; j < 4; ++j) env[4 * i + j] = std::bit_cast<float>(ts[D3DTSS_BUMPENVMAT00 + j]);
      lum[2 * i] = std::bit_cast<float>(ts[D3DTSS_BUMPENVLSCALE]);
      lum[2 * i + 1] = std::bit_cast<float>(ts[D3DTSS_BUMPENVLOFFSET]);
    }
    glUniform4fv(p.bumpEnv, kStages, env);
    glUniform2fv(p.bumpLum, kStages, lum);
  }
}

// Translates the states into a full Raster, then calls GL only for the parts that differ from the
// copy in raster_.
void FixedFunction::applyRaster(const DrawRecord& draw) {
  ++Counts().rasterChanges;
  const auto& rs = draw.state->renderStates;
  const bool hasDepth = !draw.depth.empty();
  Raster want{};
  want.valid = true;
  // Without a depth attachment the depth test, depth writes and the stencil test are all off,
  // whatever the application set.
  want.depthTest = hasDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  want.depthFunc = CompareFunc(rs[D3DRS_ZFUNC]);
  want.depthWrite = hasDepth && rs[D3DRS_ZWRITEENABLE] != 0;
  want.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  want.src = BlendFactor(rs[D3DRS_SRCBLEND]);
  want.dst = BlendFactor(rs[D3DRS_DESTBLEND]);
  // These two source modes set both factors, so the destination blend state is overridden.
  if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) want.src = GL_SRC_ALPHA, want.dst = GL_ONE_MINUS_SRC_ALPHA;
  if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) want.src = GL_ONE_MINUS_SRC_ALPHA, want.dst = GL_SRC_ALPHA;
  want.equation = BlendEquation(rs[D3DRS_BLENDOP]);
  // Winding in one place: the upper-left clip origin keeps GL's winding that of
  // normalised device coordinates, which is what the viewer sees.
  want.cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
  // GL always culls back faces here, and the front face is chosen as the winding to keep. Culling
  // CW therefore makes CCW the front; without culling the choice has no effect on what is dropped.
  want.frontFace = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_CCW : GL_CW;
  want.fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
              : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                        : GL_FILL;
  want.stencil = hasDepth && rs[D3DRS_STENCILENABLE] != 0;
  want.stencilFunc = CompareFunc(rs[D3DRS_STENCILFUNC]);
  want.stencilRef = GLint(rs[D3DRS_STENCILREF] & 0xFF);
  want.stencilMask = rs[D3DRS_STENCILMASK] & 0xFF;
  want.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK] & 0xFF;
  want.stencilFail = StencilOp(rs[D3DRS_STENCILFAIL]);
  want.stencilZFail = StencilOp(rs[D3DRS_STENCILZFAIL]);
  want.stencilPass = StencilOp(rs[D3DRS_STENCILPASS]);
  want.colorMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;

  Raster& have = *raster_;
  const bool all = !have.valid;
  auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
  if (all || want.depthTest != have.depthTest) toggle(GL_DEPTH_TEST, want.depthTest);
  if (all || want.depthFunc != have.depthFunc) glDepthFunc(want.depthFunc);
  if (all || want.depthWrite != have.depthWrite) glDepthMask(want.depthWrite ? GL_TRUE : GL_FALSE);
  if (all || want.blend != have.blend) toggle(GL_BLEND, want.blend);
  if (all || want.src != have.src || want.dst != have.dst) glBlendFunc(want.src, want.dst);
  if (all || want.equation != have.equation) glBlendEquation(want.equation);
  if (all || want.cull != have.cull) toggle(GL_CULL_FACE, want.cull);
  if (all || want.frontFace != have.frontFace) {
    glFrontFace(want.frontFace);
    glCullFace(GL_BACK);
  }
  if (all || want.fill != have.fill) glPolygonMode(GL_FRONT_AND_BACK, want.fill);
  if (all || want.stencil != have.stencil) toggle(GL_STENCIL_TEST, want.stencil);
  if (all || want.stencilFunc != have.stencilFunc || want.stencilRef != have.stencilRef ||
      want.stencilMask != have.stencilMask)
    glStencilFunc(want.stencilFunc, want.stencilRef, want.stencilMask);
  if (all || want.stencilFail != have.stencilFail || want.stencilZFail != have.stencilZFail ||
      want.stencilPass != have.stencilPass)
    glStencilOp(want.stencilFail, want.stencilZFail, want.stencilPass);
  if (all || want.stencilWriteMask != have.stencilWriteMask) glStencilMask(want.stencilWriteMask);
  // The bits are red 1, green 2, blue 4 and alpha 8, so a mask of 7 writes the colour and leaves
  // alpha as it was.
  if (all || want.colorMask != have.colorMask)
    glColorMask(want.colorMask & 1, (want.colorMask >> 1) & 1, (want.colorMask >> 2) & 1, (want.colorMask >> 3) & 1);
  // The wanted state has no scissor rectangle, so it is enough to turn the test off when GL's
  // state is unknown.
  if (all) glDisable(GL_SCISSOR_TEST);
  have = want;
}

// Finds or makes the sampler object for a stage's filter and address states. Samplers are shared
// between stages and live until destroy().
GLuint FixedFunction::sampler(const FixedFunctionState& state, int stage, bool cube) {
  const auto& ts = state.stageStates[stage];
  const DWORD mag = ts[D3DTSS_MAGFILTER], min = ts[D3DTSS_MINFILTER], mip = ts[D3DTSS_MIPFILTER];
  // Packs the states into 64 bits: border colour in the low 32, then three bits for each address
  // mode and filter, five for anisotropy, four for the top level, one for cube and four for the
  // bias. The bias is counted in half levels around 8, so -0.5 gives -1 + 8 = 7, and the clamp
  // keeps it inside its four bits.
  const std::uint64_t key =
      std::uint64_t(ts[D3DTSS_BORDERCOLOR]) | (std::uint64_t(ts[D3DTSS_ADDRESSU] & 7) << 32) |
      (std::uint64_t(ts[D3DTSS_ADDRESSV] & 7) << 35) | (std::uint64_t(ts[D3DTSS_ADDRESSW] & 7) << 38) |
      (std::uint64_t(mag & 7) << 41) | (std::uint64_t(min & 7) << 44) | (std::uint64_t(mip & 7) << 47) |
      (std::uint64_t(std::min<DWORD>(ts[D3DTSS_MAXANISOTROPY], 31)) << 50) |
      (std::uint64_t(std::min<DWORD>(ts[D3DTSS_MAXMIPLEVEL], 15)) << 55) | (std::uint64_t(cube) << 59) |
      (std::uint64_t(std::clamp(std::lround(std::bit_cast<float>(ts[D3DTSS_MIPMAPLODBIAS]) * 2.0f) + 8, 0L, 15L))
       << 60);
  if (auto it = samplers_.find(key); it != samplers_.end()) return it->second;
  GLuint s = 0;
  glGenSamplers(1, &s);
  // GL has no anisotropic filter mode: it is linear filtering plus the separate anisotropy limit
  // set below.
  const bool linearMin = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
  GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  // GL joins both filters in one value: linear with mip point gives GL_LINEAR_MIPMAP_NEAREST. With
  // no mip filter the plain value stands and only the base level is read.
  if (mip == D3DTEXF_POINT) minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (mip >= D3DTEXF_LINEAR) minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(AddressMode(ts[D3DTSS_ADDRESSU])));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(AddressMode(ts[D3DTSS_ADDRESSV])));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(AddressMode(cube ? ts[D3DTSS_ADDRESSW] : D3DTADDRESS_WRAP)));
  float border[4];
  ColourToFloats(ts[D3DTSS_BORDERCOLOR], border);
  glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
  // Despite its name the state is the index of the largest level allowed. A value of 2 keeps
  // mipmapped sampling away from levels 0 and 1, hence a minimum LOD.
  glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(ts[D3DTSS_MAXMIPLEVEL]));
  glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(ts[D3DTSS_MIPMAPLODBIAS]));
  if ((min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC) && ProbeGl().maxAnisotropy > 1.0f)
    glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        std::clamp(float(ts[D3DTSS_MAXANISOTROPY]), 1.0f, ProbeGl().maxAnisotropy));
  samplers_.emplace(key, s);
  return s;
}

// Only the stages the program samples: what a unit it does not read holds
// makes no difference, and changing it anyway is a change of drawing state.
void FixedFunction::bindTextures(const DrawRecord& draw) {
  bool switched = false;
  for (int i = 0; i < kStages; ++i) {
    // BuildKey puts this marker on the first inactive stage, so key_ must already be that of this
    // draw.
    if (key_.stages[i].colorOp == D3DTOP_DISABLE) break;
    const TextureKind kind = draw.textureKinds[i];
    if (kind == kNoTexture) continue;
    const GLuint name = draw.textures[i];
    const GLuint samp = sampler(*draw.state, i, kind == kTextureCube);
    if (name != boundTextures_[i]) {
      glActiveTexture(GL_TEXTURE0 + i);
      // Stages go upward, so once a later unit has been selected this stays true to the end of the
      // loop.
      switched = i != 0;
      glBindTexture(kind == kTextureCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
      boundTextures_[i] = name;
      ++Counts().textureBinds;
    }
    // glBindSampler takes the unit number itself, so no glActiveTexture is needed.
    if (samp != boundSamplers_[i]) {
      glBindSampler(i, samp);
      boundSamplers_[i] = samp;
      ++Counts().textureBinds;
    }
  }
  // Uploads outside drawing bind on the first unit.
  if (switched) glActiveTexture(GL_TEXTURE0);
}

// Describes the vertices of layout_ to GL, unless buffer, base, stride and format are those of the
// last call. vao_ must be bound, since it records the pointers and enabled arrays.
void FixedFunction::setAttributes(GLuint buffer, std::uintptr_t base, UINT stride) {
  if (buffer == attribBuffer_ && base == attribBase_ && stride == attribStride_ && layoutFvf_ == attribFvf_) return;
  attribBuffer_ = buffer;
  attribBase_ = base;
  attribStride_ = stride;
  attribFvf_ = layoutFvf_;
  // Must precede the attribute pointers, because each of them captures the buffer bound at that
  // moment.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const VertexLayout& l = layout_;
  std::uint32_t enabled = 0;
  auto attrib = [&](GLuint index, GLint size, GLenum type, GLboolean norm, int offset) {
    glVertexAttribPointer(index, size, type, norm, GLsizei(stride), reinterpret_cast<const void*>(base + offset));
    enabled |= 1u << index;
  };
  // Position comes first in a vertex, at offset 0; with rhw it has a fourth float. Blend weights
  // are stepped over, not passed on.
  attrib(kAttrPosition, l.rhw ? 4 : 3, GL_FLOAT, GL_FALSE, 0);
  if (l.normal >= 0) attrib(kAttrNormal, 3, GL_FLOAT, GL_FALSE, l.normal);
  // A little-endian D3DCOLOR lies in memory as B, G, R, A. GL_BGRA as the size puts the channels
  // in order, and GL needs the normalised flag with it.
  if (l.diffuse >= 0) attrib(kAttrDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.diffuse);
  if (l.specular >= 0) attrib(kAttrSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.specular);
  if (l.pointSize >= 0) attrib(kAttrPointSize, 1, GL_FLOAT, GL_FALSE, l.pointSize);
  for (int i = 0; i < l.texCount; ++i) attrib(kAttrTexCoord0 + i, l.texSize[i], GL_FLOAT, GL_FALSE, l.texOffset[i]);
  // Only the arrays that differ are switched. With 101 wanted and 011 enabled the change is 110:
  // attribute 1 goes off and 2 goes on.
  const std::uint32_t change = enabled ^ enabledArrays_;
  for (GLuint i = 0; i < 16; ++i)
    if (change & (1u << i)) (enabled & (1u << i)) ? glEnableVertexAttribArray(i) : glDisableVertexAttribArray(i);
  enabledArrays_ = enabled;
}

// Appends data to a ring buffer and returns its byte offset there. offset and capacity are the
// ring's own bookkeeping and are updated in place. Within one store the offset only grows, so a
// write never touches bytes an earlier draw may still be reading.
std::uintptr_t FixedFunction::stream(GLuint buffer, GLenum target, std::size_t& offset, std::size_t& capacity,
                                     const void* data, std::size_t bytes) {
  glBindBuffer(target, buffer);
  // Rounds up to a multiple of 16: an offset of 20 becomes 32.
  offset = (offset + 15) & ~std::size_t(15);
  if (bytes > capacity) {  // a draw larger than the ring makes it grow
    capacity = bytes;
    // Makes the next test succeed, so the larger store is really allocated.
    offset = capacity;
  }
  if (offset + bytes > capacity) {
    // Start a fresh store: draws already issued keep reading the old one.
    glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    offset = 0;
  }
  const std::uintptr_t at = offset;
  glBufferSubData(target, GLintptr(at), GLsizeiptr(bytes), data);
  CallCounts& counts = Counts();
  ++counts.bufferUploads;
  counts.bufferUploadBytes += bytes;
  offset += bytes;
  return at;
}

// Carries out one draw. Returns false, with nothing drawn, when no program can be made for the
// state; otherwise true, even if GL reports an error. The program must be in use before the
// uniforms are sent, and key_ and layout_ must be current before textures and attributes are set.
bool FixedFunction::draw(const DrawRecord& draw) {
  const FixedFunctionState& s = *draw.state;
  bool keyStale = draw.dirty.key != keySeen_;
  if (s.vertexShader != layoutFvf_) {
    // Copied, so the cached layout does not depend on the record after this call. setAttributes
    // compares layoutFvf_ to notice the new format.
    layout_ = *draw.layout;
    layoutFvf_ = s.vertexShader;
    keyStale = true;
  }

  // Vertices and indices from client memory go through the rings.
  glBindVertexArray(vao_);
  // The vertex array object has to be bound by now, because streaming indices changes its element
  // array binding.
  GLuint vertexBuffer = draw.vertexBuffer, indexBuffer = draw.indexBuffer;
  std::uintptr_t vertexBase = 0, indexOffset = draw.indexOffset;
  const bool streamed = draw.vertexData != nullptr;
  // Client indices are streamed only together with client vertices, so an indexed draw with
  // vertexData must bring indexData too.
  if (streamed) {
    vertexBase =
        stream(vertexRing_, GL_ARRAY_BUFFER, vertexRingOffset_, vertexRingSize_, draw.vertexData, draw.vertexBytes);
    vertexBuffer = vertexRing_;
    if (draw.indexed) {
      indexOffset = stream(indexRing_, GL_ELEMENT_ARRAY_BUFFER, indexRingOffset_, indexRingSize_, draw.indexData,
                           draw.indexBytes);
      indexBuffer = indexRing_;
      elementBuffer_ = indexRing_;
    }
  }

  // Program for the state.
  if (keyStale || draw.textureKinds != textureKinds_) {
    textureKinds_ = draw.textureKinds;
    key_ = BuildKey(s, layout_, draw.textureKinds);
    keySeen_ = draw.dirty.key;
    // Forces a lookup by the new key, which may well find the same program again.
    current_ = nullptr;
  }
  Program* p = current_;
  if (!p) {
    p = program(key_, s.pixelProgram);
    // current_ stays null here, so the next draw asks for the program again.
    if (!p) return false;
    glUseProgram(p->program);
    ++Counts().programChanges;
    current_ = p;
  }

  const bool touched = shared_->stateTouched;
  // Equal attachments alone do not prove that the target is unchanged: GL may reuse a deleted name
  // for a new object. The deletion count covers that case.
  if (touched || !targetKnown_ || !(draw.colour == targetColour_) || !(draw.depth == targetDepth_) ||
      targetDeletions_ != shared_->deletions) {
    framebuffers_->bindTarget(draw.colour, draw.depth);
    targetColour_ = draw.colour;
    targetDepth_ = draw.depth;
    targetDeletions_ = shared_->deletions;
    targetKnown_ = true;
  }
  if (touched) {
    raster_->valid = false;
    // ~0u marks a binding as unknown, so the comparisons in bindTextures fail and each unit in use
    // is bound afresh.
    boundTextures_.fill(~0u);
    boundSamplers_.fill(~0u);
    attribBuffer_ = 0;
    attribFvf_ = 0xFFFFFFFF;
    elementBuffer_ = ~0u;
    viewportKnown_ = false;
    // current_ may have been kept from an earlier draw without a glUseProgram, so the program is
    // put back explicitly.
    glUseProgram(p->program);
    shared_->stateTouched = false;
    // Read here, at least once a frame (every clear and present touches the state), not at every draw.
    checkErrors_ = platform::SettingOn(platform::Setting::Debug);
  }
  if (draw.dirty.raster != rasterSeen_ || !raster_->valid) {
    applyRaster(draw);
    rasterSeen_ = draw.dirty.raster;
  }
  const D3DVIEWPORT8& v = draw.viewport;
  if (!viewportKnown_ || std::memcmp(&v, &viewport_, sizeof v) != 0) {
    // Y goes in without flipping, since the clip origin is at the upper left.
    glViewport(GLint(v.X), GLint(v.Y), GLsizei(v.Width), GLsizei(v.Height));
    glDepthRange(v.MinZ, v.MaxZ);
    viewport_ = v;
    viewportKnown_ = true;
  }
  uploadUniforms(draw, *p);
  bindTextures(draw);
  setAttributes(vertexBuffer, vertexBase, draw.stride);

  if (draw.indexed) {
    // The element array binding belongs to the vertex array object, so elementBuffer_ tracks that
    // of vao_.
    if (indexBuffer != elementBuffer_ || streamed) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
      elementBuffer_ = indexBuffer;
    }
    // indexOffset is in bytes, passed as a pointer as GL expects. baseVertex is added to each
    // index read: index 5 with base 100 fetches vertex 105.
    glDrawElementsBaseVertex(draw.mode, draw.count, draw.indexType, reinterpret_cast<const void*>(indexOffset),
                             draw.baseVertex);
  } else {
    glDrawArrays(draw.mode, draw.firstVertex, draw.count);
  }
  ++Counts().draws;
  // Flushing after a fixed number of draws lets the GPU start on queued work before the frame
  // ends.
  if (++drawsSinceFlush_ >= kDrawsPerFlush) {
    glFlush();
    ++Counts().flushes;
    drawsSinceFlush_ = 0;
  }
  // Asking for errors can make the driver finish queued calls, so it is done only with the debug
  // setting on.
  if (checkErrors_)
    if (GLenum e = glGetError(); e != GL_NO_ERROR)
      OutputDebugStringA(("d3d8: GL error " + std::to_string(e) + " in a draw\n").c_str());
  return true;
}

}  // namespace d3d8::gl
