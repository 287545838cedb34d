/*
 * Turns a program key into GLSL source text for a vertex and a fragment shader that carry out
 * Direct3D 8's fixed-function pipeline, or wrap a pixel shader's translated body. Choices held in
 * the key become lines of text, with lights and texture stages unrolled, while values such as
 * colours and matrices come from uniforms. Data runs from the vertex attributes through colour,
 * fog and coordinate varyings into the stage cascade, then specular, fog and the alpha test. Both
 * generators ask the same helpers about those varyings, so the two shaders of a program must be
 * built from the same key or their declarations will not match. Nothing is compiled here, and only
 * constant tables and two uniform lists are kept between calls.
 */
#include "platform/d3d8/gl/ff_shader.h"

#include <epoxy/gl.h>

#include "platform/d3d8/gl/ff_uniforms.h"

namespace d3d8::gl {
namespace {

std::string N(int i) { return std::to_string(i); }

// Appended one part after another: GCC 12 warns falsely about chains of string additions here.
std::string Declaration(const char* type, const char* name, int count) {
  std::string d = "uniform ";
  d += type;
  d += ' ';
  d += name;
  // A count of 0 marks a plain uniform; any other count makes an array, so a count of 8 adds [8]
  // after the name.
  if (count) {
    d += '[';
    d += N(count);
    d += ']';
  }
  d += ";\n";
  return d;
}

// The declarations of the uniforms a stage reads.
std::string Uniforms(int stage) {
  std::string s;
// Expands once for each entry of the FF_UNIFORMS list and keeps those whose stage mask shares a
// bit with the stage asked for, so a uniform read by both shaders is declared in both with the
// same type.
#define FF_DECLARE(field, type, name, count, stages) \
  if ((stages & stage) != 0) s += Declaration(type, name, count);
  FF_UNIFORMS(FF_DECLARE)
#undef FF_DECLARE
  return s;
}

// GLSL requires the version directive ahead of any other statement, so both generators start from
// this string.
const char* kCommon = R"(#version 330 core
)";

// True for an enabled stage even when it has no texture; the texture kind is tested separately.
bool StageSamples(const StageKey& s) { return s.colorOp != D3DTOP_DISABLE; }

// A divisor needs a component besides the one it divides, so a transform count below 2 is treated
// as unprojected.
bool Projected(const StageKey& s) { return s.projected && s.transformCount >= 2; }

bool UsesPixelShader(const ProgramKey& k) { return k.pixelShader != std::array<std::uint8_t, 4>{}; }

// Linear fog by w is affine in eye space, so its factor interpolated across a
// triangle is the factor at each pixel: the vertices work it out and the pixel
// only clamps it.
bool FogFactorFromVertices(const ProgramKey& k) { return k.fogTable == D3DFOG_LINEAR && k.fogW; }

// What a stage's coordinates carry to the fragment shader: a pixel shader may
// read all four; a projected lookup needs its divisor, a cube map three
// components, any other lookup two; a stage without a texture reads none.
int CoordComponents(const ProgramKey& k, int i) {
  // The order of the tests matters: a pixel shader may read coordinates of a stage without a
  // texture, so it is asked about before the texture kind.
  const StageKey& s = k.stages[i];
  if (!StageSamples(s)) return 0;
  if (UsesPixelShader(k)) return 4;
  if (s.texture == 0) return 0;
  if (s.texture == 2) return 3;
  return Projected(s) ? 4 : 2;
}

// Texture coordinates of a stage, padded as Direct3D pads them for a transform
// and carrying the projective divisor in w.
std::string StageCoordinates(const ProgramKey& k, int i) {
  const StageKey& s = k.stages[i];
  std::string in;
  switch (s.coordGen) {
    case 1: in = "vec4(eyeNormal, 1.0)"; break;
    case 2: in = "vec4(eye.xyz, 1.0)"; break;
    case 3: in = "vec4(reflect(normalize(eye.xyz), eyeNormal), 1.0)"; break;
    default: {
      // A set the vertex does not carry has no aTex attribute declared, and naming it would stop
      // the shader compiling, so a constant stands in.
      if (s.coordSet >= k.texCount) {
        in = "vec4(0.0, 0.0, 0.0, 1.0)";
        break;
      }
      const std::string t = "aTex" + N(s.coordSet);
      // The 1 follows the last component supplied, so (u, v) becomes (u, v, 1, 0) and the matrix
      // entries that multiply the third component act as a translation.
      switch (k.texSize[s.coordSet]) {
        case 1: in = "vec4(" + t + ".x, 1.0, 0.0, 0.0)"; break;
        case 2: in = "vec4(" + t + ".xy, 1.0, 0.0)"; break;
        case 3: in = "vec4(" + t + ".xyz, 1.0)"; break;
        default: in = t; break;
      }
    }
  }
  std::string code = "  {\n    vec4 c = " + in + ";\n";
  if (s.transformCount) code += "    c = uTexMatrix[" + N(i) + "] * c;\n";
  const int count = s.transformCount ? s.transformCount : 4;
  // These branches must assign the same vector size that CoordDeclaration declares for the stage.
  const int components = CoordComponents(k, i);
  if (components == 2) {
    code += "    vTex" + N(i) + " = c.xy;\n";
  } else if (components == 3) {
    code += "    vTex" + N(i) + " = c.xyz;\n";
  } else if (Projected(s)) {
    static const char* kComp = "xyzw";
    // The divisor is the last component the transform yields: a count of 3 picks c.z, and the
    // fragment shader then samples at xy / z. The count must not exceed 4, the length of kComp.
    code += "    vTex" + N(i) + " = vec4(c.xyz, c." + kComp[count - 1] + ");\n";
  } else {
    // Reached for unprojected stages under a pixel shader; w is 1, so the division in psCoord
    // leaves the coordinates as they are.
    code += "    vTex" + N(i) + " = vec4(c.xyz, 1.0);\n";
  }
  code += "  }\n";
  return code;
}

// The coordinates' declaration, or nothing for a stage that reads none.
std::string CoordDeclaration(const ProgramKey& k, int i, const char* direction) {
  // Indexed by component count. Both shaders take the declaration from here, which keeps the out
  // and in types equal, as linking requires.
  static const char* const kTypes[] = {"", "float", "vec2", "vec3", "vec4"};
  const int components = CoordComponents(k, i);
  if (components == 0) return "";
  return std::string(direction) + " " + kTypes[components] + " vTex" + N(i) + ";\n";
}

// Applied to the two colours alone: fog and texture coordinates stay interpolated under flat
// shading.
std::string Interp(const ProgramKey& k) { return k.flat ? "flat " : ""; }

// Source 1 is the vertex diffuse colour, 2 the vertex specular, and anything else the material
// uniform. A vertex without the chosen colour supplies the default set in main, opaque white for
// diffuse and zero for specular.
std::string Source(int source, const char* material) {
  if (source == 1) return "diffuseIn";
  if (source == 2) return "specularIn";
  return material;
}

}  // namespace

// The body is built in order of dependence: position first, because eye and eyeNormal feed the
// lighting, fog and generated coordinates that follow.
std::string VertexShaderSource(const ProgramKey& k) {
  std::string s = kCommon;
  // The locations are a contract with the code that sets up the vertex arrays: 0 to 4 are fixed
  // whether or not the optional inputs exist, and texture set i is at 5 + i.
  s += "layout(location = 0) in vec4 aPosition;\n";
  if (k.normal) s += "layout(location = 1) in vec3 aNormal;\n";
  if (k.diffuse) s += "layout(location = 2) in vec4 aDiffuse;\n";
  if (k.specular) s += "layout(location = 3) in vec4 aSpecular;\n";
  if (k.pointSize) s += "layout(location = 4) in float aPointSize;\n";
  for (int i = 0; i < k.texCount; ++i) s += "layout(location = " + N(5 + i) + ") in vec4 aTex" + N(i) + ";\n";
  // The list depends on the stage alone, not on the key, so it is built once and shared by later
  // programs.
  static const std::string kUniforms = Uniforms(kVertexStage);
  s += "\n" + kUniforms;
  s += Interp(k) + "out vec4 vDiffuse;\n" + Interp(k) + "out vec4 vSpecular;\n";
  s += "out float vFog;\n";
  for (int i = 0; i < kStages; ++i) s += CoordDeclaration(k, i, "out");
  s += "\nvoid main() {\n";
  s += k.diffuse ? "  vec4 diffuseIn = aDiffuse;\n" : "  vec4 diffuseIn = vec4(1.0);\n";
  s += k.specular ? "  vec4 specularIn = aSpecular;\n" : "  vec4 specularIn = vec4(0.0);\n";
  // Declared for both position paths, since later text names them; pre-transformed vertices keep
  // these values.
  s += "  vec4 eye = vec4(0.0, 0.0, 0.0, 1.0);\n  vec3 eyeNormal = vec3(0.0);\n";
  // Pre-transformed vertices carry 1/w in aPosition.w. Multiplying ndc by the recovered w cancels
  // the later perspective divide, yet keeps interpolation perspective-correct. With a viewport at
  // 0 and 640 wide, x = 0 gives 0.5 * 2 / 640 - 1, the centre of the leftmost pixel. An empty
  // depth range passes z through instead of dividing by zero.
  if (k.rhw) {
    // Screen coordinates: Direct3D pixel centres sit on whole numbers, GL's half a
    // pixel further. Rows move a subpixel step less, so that a centre on a top edge
    // is drawn and one on a bottom edge is not (GL's edge rule runs the other way
    // with rows top-down).
    s += R"(  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
  vec3 ndc = vec3((aPosition.x + 0.5 - uViewport.x) * 2.0 / uViewport.z - 1.0,
                  1.0 - (aPosition.y + 0.4921875 - uViewport.y) * 2.0 / uViewport.w,
                  uDepthRange.y > uDepthRange.x ? (aPosition.z - uDepthRange.x) / (uDepthRange.y - uDepthRange.x)
                                                : aPosition.z);
  gl_Position = vec4(ndc * w, w);
)";
  } else {
    // The same pixel shift as for screen coordinates, made in clip space: the viewport spans 2
    // units after the divide, so w / width is half a pixel and 0.984375 / height is 0.4921875 of
    // one.
    s += R"(  eye = uWorldView * vec4(aPosition.xyz, 1.0);
  vec4 clip = uProj * eye;
  clip.x += clip.w / uViewport.z;
  clip.y -= clip.w * 0.984375 / uViewport.w;
  gl_Position = clip;
)";
    if (k.normal) s += "  eyeNormal = uNormalMatrix * aNormal;\n";
    // Without lighting the normal can still feed generated coordinates, so it is normalised then
    // whatever the key's flag says. The test on k.normal keeps normalize away from the zero
    // vector, for which its result is undefined.
    if (k.normal && (k.normalize || !k.lighting)) s += "  eyeNormal = normalize(eyeNormal);\n";
  }
  // The z-bias moves every primitive alike, lines and points as well as
  // triangles, by a constant depth: GL's polygon offset reaches only polygons.
  s += "  gl_Position.z -= uDepthBias * gl_Position.w;\n";

  if (k.lighting) {
    s += "  vec4 matDiffuse = " + Source(k.diffuseSource, "uMatDiffuse") + ";\n";
    s += "  vec4 matAmbient = " + Source(k.ambientSource, "uMatAmbient") + ";\n";
    s += "  vec4 matSpecular = " + Source(k.specularSource, "uMatSpecular") + ";\n";
    s += "  vec4 matEmissive = " + Source(k.emissiveSource, "uMatEmissive") + ";\n";
    s += "  vec3 sumDiffuse = vec3(0.0), sumAmbient = vec3(0.0), sumSpecular = vec3(0.0);\n";
    // Eye space looks along +z, so a viewer at infinity lies in the direction -z for every vertex.
    s += k.localViewer ? "  vec3 toViewer = -normalize(eye.xyz);\n" : "  vec3 toViewer = vec3(0.0, 0.0, -1.0);\n";
    // Light types are part of the key and light values are uniforms: changing a colour keeps the
    // program, changing a type needs another. The braces let each light reuse the same local
    // names.
    for (int i = 0; i < k.lightCount; ++i) {
      const std::string I = N(i);
      s += "  {\n    vec3 L;\n    float att = 1.0;\n";
      if (k.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
        // The direction is used as it comes, so the uniform must already be in eye space and of
        // unit length.
        s += "    L = -uLightDirection[" + I + "];\n";
      } else {
        s += "    vec3 d = uLightPosition[" + I + "] - eye.xyz;\n    float dist = length(d);\n";
        // A vertex exactly at the light has no direction to it; a fixed one avoids dividing by
        // zero.
        s += "    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n";
        s += "    vec4 a = uLightAttenuation[" + I + "];\n";
        // a.w is the range, past which the light gives nothing. With a = (1, 0.1, 0, 50), a
        // distance of 10 gives 1 / 2 = 0.5 and one of 60 gives 0. The 1e-6 covers coefficients
        // that are all zero.
        s += "    att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-6);\n";
        if (k.lightTypes[i] == D3DLIGHT_SPOT) {
          s += "    vec4 sp = uLightSpot[" + I + "];\n";
          // rho is the cosine of the angle off the axis, so larger means nearer the centre. sp
          // holds the inner cosine, the outer cosine and the falloff: with (0.9, 0.7, 2), rho =
          // 0.8 gives 0.5 squared, or 0.25.
          s += "    float rho = dot(-L, uLightDirection[" + I + "]);\n";
          s += "    float spot = rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : pow(clamp((rho - sp.y) / max(sp.x - sp.y, "
               "1e-6), 0.0, 1.0), sp.z));\n";
          s += "    att *= spot;\n";
        }
      }
      s += "    float nl = max(dot(eyeNormal, L), 0.0);\n";
      s += "    sumDiffuse += uLightDiffuse[" + I + "].rgb * nl * att;\n";
      s += "    sumAmbient += uLightAmbient[" + I + "].rgb * att;\n";
      if (k.specularEnable) {
        // A surface turned away from the light gets no highlight, even where the half vector would
        // still give one.
        s += "    if (nl > 0.0) {\n      vec3 h = normalize(L + toViewer);\n";
        s += "      float nh = max(dot(eyeNormal, h), 0.0);\n";
        // pow(0, 0) is undefined in GLSL, so a power of zero is answered with 1 directly.
        s += "      sumSpecular += uLightSpecular[" + I +
             "].rgb * (uMatPower > 0.0 ? pow(nh, uMatPower) : 1.0) * att;\n    }\n";
      }
      s += "  }\n";
    }
    // Alpha comes from the diffuse material source alone; lights do not change it.
    s += "  vDiffuse = vec4(clamp(matEmissive.rgb + matAmbient.rgb * (uGlobalAmbient + sumAmbient) + matDiffuse.rgb * "
         "sumDiffuse, 0.0, 1.0), clamp(matDiffuse.a, 0.0, 1.0));\n";
    s += "  vSpecular = vec4(clamp(matSpecular.rgb * sumSpecular, 0.0, 1.0), specularIn.a);\n";
  } else {
    s += "  vDiffuse = diffuseIn;\n  vSpecular = specularIn;\n";
  }

  // Vertex fog from the eye depth (or distance); with no fog mode, from the specular alpha.
  s += "  vFog = 1.0;\n";
  // vFog has two meanings. It is a factor, 1 for no fog and 0 for full fog, in every case but
  // table fog by w that is not linear, where it is an eye depth. The fog test in
  // FragmentShaderSource must tell the cases apart in the same way.
  if (k.fog) {
    if (k.fogVertex) {
      s += k.fogRange ? "  float fogDepth = length(eye.xyz);\n" : "  float fogDepth = eye.z;\n";
      // uFog holds start, end and density. With start 10 and end 50, a depth of 20 gives 30 / 40 =
      // 0.75.
      if (k.fogVertex == D3DFOG_LINEAR)
        s += "  vFog = clamp((uFog.y - fogDepth) / max(uFog.y - uFog.x, 1e-6), 0.0, 1.0);\n";
      else if (k.fogVertex == D3DFOG_EXP)
        s += "  vFog = clamp(exp(-uFog.z * fogDepth), 0.0, 1.0);\n";
      else
        s += "  vFog = clamp(exp(-(uFog.z * fogDepth) * (uFog.z * fogDepth)), 0.0, 1.0);\n";
    } else if (k.fogTable == D3DFOG_NONE && k.specular) {
      s += "  vFog = specularIn.a;\n";
    } else if (FogFactorFromVertices(k)) {
      // Left unclamped, since clamping before interpolation would bend the line. With start 25 and
      // end 50, vertices at depths 0 and 100 give 2 and -2, and depth 50 between them gets the
      // correct 0; clamped ends would give 0.5 there.
      s += "  vFog = (uFog.y - eye.z) / max(uFog.y - uFog.x, 1e-6);\n";
    } else if (k.fogTable != D3DFOG_NONE) {
      // Table fog by w is the eye depth: taken from eye space, it is also right
      // under a parallel projection, whose w is 1.
      s += "  vFog = eye.z;\n";
    }
  }
  for (int i = 0; i < kStages; ++i)
    if (CoordComponents(k, i) != 0) s += StageCoordinates(k, i);
  // Written in both cases, because with program point size enabled an unset gl_PointSize is
  // undefined.
  s += k.pointSize ? "  gl_PointSize = aPointSize;\n" : "  gl_PointSize = uPointSize;\n";
  s += "}\n";
  return s;
}

namespace {

std::string Arg(const StageKey& st, int arg, int stage, bool alpha) {
  (void)alpha;
  std::string v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "vDiffuse"; break;
    // In the first stage this is the diffuse colour, with which the fragment shader initialises
    // current.
    case D3DTA_CURRENT: v = "current"; break;
    // A missing texture reads as opaque white, so modulating by it changes nothing.
    case D3DTA_TEXTURE: v = st.texture ? "tex" + N(stage) : "vec4(1.0)"; break;
    case D3DTA_TFACTOR: v = "uTFactor"; break;
    case D3DTA_SPECULAR: v = "vSpecular"; break;
    default: v = "vec4(0.0)"; break;
  }
  if (arg & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
  // Complement follows replication, so both flags together give 1 - alpha in all components. The
  // parentheses let Op paste the argument into a product.
  if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
  return v;
}

// One stage operation on whole vectors; the caller keeps rgb or a.
std::string Op(int op, const std::string& a0, const std::string& a1, const std::string& a2, int stage,
               const StageKey& st) {
  const std::string tex = st.texture ? "tex" + N(stage) : "vec4(1.0)";
  // Results may leave 0 to 1, as with MODULATE4X; the caller clamps after the stage. In the blends
  // mix takes arg2 first, so a weight of 1 yields arg1.
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    // Adds without overshooting: 0.5 and 0.5 give 1.0 - 0.25 = 0.75.
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_PREMODULATE: return a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return "vec4(" + a1 + ".rgb + " + a1 + ".a * " + a2 + ".rgb, " + a1 + ".a)";
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return "vec4(" + a1 + ".rgb * " + a2 + ".rgb + vec3(" + a1 + ".a), " + a1 + ".a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return "vec4((1.0 - " + a1 + ".a) * " + a2 + ".rgb + " + a1 + ".rgb, " + a1 + ".a)";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return "vec4((vec3(1.0) - " + a1 + ".rgb) * " + a2 + ".rgb + vec3(" + a1 + ".a), " + a1 + ".a)";
    case D3DTOP_DOTPRODUCT3:
      // Undoes the packing of signed vectors into 0 to 1: (1, 0.5, 0.5) with itself gives 4 * 0.25
      // = 1.
      return "vec4(clamp(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;  // bump mapping has no meaning here
  }
}

// The text refers to the locals a and ref that the alpha test block declares, so the names must
// stay in step.
const char* CompareOp(int func) {
  switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "a < ref";
    case D3DCMP_EQUAL: return "a == ref";
    case D3DCMP_LESSEQUAL: return "a <= ref";
    case D3DCMP_GREATER: return "a > ref";
    case D3DCMP_NOTEQUAL: return "a != ref";
    case D3DCMP_GREATEREQUAL: return "a >= ref";
    default: return "true";
  }
}

}  // namespace

// pixelShader must be given when the key names one: only then does CoordComponents make the
// coordinates vec4, which psCoord needs for its .xyz and .w.
std::string FragmentShaderSource(const ProgramKey& k, const PixelShaderCode* pixelShader) {
  std::string s = kCommon;
  s += Interp(k) + "in vec4 vDiffuse;\n" + Interp(k) + "in vec4 vSpecular;\n";
  s += "in float vFog;\n";
  for (int i = 0; i < kStages; ++i) {
    if (!StageSamples(k.stages[i])) continue;
    s += CoordDeclaration(k, i, "in");
    if (k.stages[i].texture == 2)
      s += "uniform samplerCube uTex" + N(i) + ";\n";
    else if (k.stages[i].texture == 1)
      s += "uniform sampler2D uTex" + N(i) + ";\n";
  }
  static const std::string kUniforms = Uniforms(kFragmentStage);
  s += kUniforms;
  s += "out vec4 fragColor;\n";
  if (pixelShader) {
    // What the code's texture reads sample; a stage without a texture reads black.
    for (int i = 0; i < kStages; ++i) {
      // Both helpers are emitted for every stage, enabled or not, so the body can call any of them
      // and still compile.
      const std::string I = N(i);
      const int kind = StageSamples(k.stages[i]) ? k.stages[i].texture : 0;
      s += "vec4 psSample" + I + "(vec3 c) { return ";
      s += kind == 2   ? "texture(uTex" + I + ", c)"
           : kind == 1 ? "texture(uTex" + I + ", c.xy)"
                       : "vec4(0.0, 0.0, 0.0, 1.0)";
      s += "; }\n";
      // A coordinate set read as a colour has no padding: what the set lacks is 0.
      const StageKey& st = k.stages[i];
      int size = 3;
      // Generated or transformed coordinates keep all three components; a plain set keeps only
      // what the vertex has. A two-component set thus returns (u, v, 0), dropping the padded 1,
      // and an absent set returns zeros.
      if (st.coordGen == 0 && st.transformCount == 0) size = st.coordSet < k.texCount ? k.texSize[st.coordSet] : 0;
      static const char* kKeep[] = {"vec3(0.0)", "vec3(c.x, 0.0, 0.0)", "vec3(c.xy, 0.0)", "c.xyz", "c.xyz"};
      s += "vec3 psCoord" + I + "() { ";
      s += StageSamples(st)
               ? "vec3 c = vTex" + I + ".xyz / vTex" + I + ".w; return " + std::string(kKeep[size]) + "; }\n"
               : "return vec3(0.0); }\n";
    }
    // The body must leave its result in r0, declared at the top level of main.
    s += "\nvoid main() {\n" + pixelShader->body + "  vec4 current = clamp(r0, 0.0, 1.0);\n";
  } else {
    s += "\nvoid main() {\n  vec4 current = vDiffuse;\n";
  }
  for (int i = 0; i < kStages && !pixelShader; ++i) {
    const StageKey& st = k.stages[i];
    // The first disabled stage ends the cascade, so enabled stages after it have no effect.
    if (st.colorOp == D3DTOP_DISABLE) break;
    const std::string I = N(i);
    if (st.texture == 2)
      s += "  vec4 tex" + I + " = texture(uTex" + I + ", vTex" + I + ".xyz);\n";
    else if (st.texture == 1 && CoordComponents(k, i) == 2)
      s += "  vec4 tex" + I + " = texture(uTex" + I + ", vTex" + I + ");\n";
    else if (st.texture == 1)
      s += "  vec4 tex" + I + " = texture(uTex" + I + ", vTex" + I + ".xy / vTex" + I + ".w);\n";
    s += "  {\n";
    s += "    vec4 c = " +
         Op(st.colorOp, Arg(st, st.colorArg0, i, false), Arg(st, st.colorArg1, i, false),
            Arg(st, st.colorArg2, i, false), i, st) +
         ";\n";
    // The dot product fills alpha as well as colour, so the stage's alpha operation is passed
    // over.
    if (st.colorOp == D3DTOP_DOTPRODUCT3) {
      s += "    current = clamp(c, 0.0, 1.0);\n";
    } else if (st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0) {
      // With no alpha operation the alpha of the previous stage carries on.
      s += "    current = vec4(clamp(c.rgb, 0.0, 1.0), current.a);\n";
    } else {
      s += "    vec4 a = " +
           Op(st.alphaOp, Arg(st, st.alphaArg0, i, true), Arg(st, st.alphaArg1, i, true),
              Arg(st, st.alphaArg2, i, true), i, st) +
           ";\n";
      s += "    current = clamp(vec4(c.rgb, a.a), 0.0, 1.0);\n";
    }
    s += "  }\n";
  }
  // Added after the last stage and before fog, so highlights fade with distance too.
  if (k.specularEnable && !pixelShader) s += "  current.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);\n";
  if (k.fog) {
    if (k.fogTable != D3DFOG_NONE && !FogFactorFromVertices(k)) {
      // Fog by z uses the window depth, so the uFog values must be in those units rather than eye
      // distances.
      s += k.fogW ? "  float fogDepth = vFog;\n" : "  float fogDepth = gl_FragCoord.z;\n";
      if (k.fogTable == D3DFOG_LINEAR)
        s += "  float f = clamp((uFog.y - fogDepth) / max(uFog.y - uFog.x, 1e-6), 0.0, 1.0);\n";
      else if (k.fogTable == D3DFOG_EXP)
        s += "  float f = clamp(exp(-uFog.z * fogDepth), 0.0, 1.0);\n";
      else
        s += "  float f = clamp(exp(-(uFog.z * fogDepth) * (uFog.z * fogDepth)), 0.0, 1.0);\n";
    } else {
      s += "  float f = clamp(vFog, 0.0, 1.0);\n";
    }
    // Only rgb is fogged; alpha reaches the alpha test unchanged.
    s += "  current.rgb = mix(uFogColor, current.rgb, f);\n";
  }
  if (k.alphaTest) {
    // Alpha is rounded to a whole number from 0 to 255, so 0.5 becomes 128 and equality tests are
    // exact. uAlphaRef must be on that same scale.
    s += "  {\n    float a = floor(current.a * 255.0 + 0.5);\n    float ref = uAlphaRef;\n";
    s += std::string("    if (!(") + CompareOp(k.alphaFunc) + ")) discard;\n  }\n";
  }
  s += "  fragColor = current;\n}\n";
  return s;
}

}  // namespace d3d8::gl
