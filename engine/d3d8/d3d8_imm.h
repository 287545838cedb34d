// Immediate drawing on the Direct3D 8 device: the device record's four 2D
// words, and the transform and render pipelines the immediate-mode 3D module
// installs as its platform pipelines.
#pragma once

#include <cstdint>

struct Imm2DVertex;
struct Imm3DPlatformHooks;
struct NodeDefinition;
struct Pipeline;

// Vertex formats.
inline constexpr std::uint32_t kImm2DVertexFormat = 0x144;          // position with rhw, diffuse, one uv
inline constexpr std::uint32_t kImm3DVertexFormat = 0x42;           // position, diffuse
inline constexpr std::uint32_t kImm3DTexturedVertexFormat = 0x142;  // position, diffuse, one uv

// The device record's words 6 to 9. Every index must address a vertex.
std::int32_t RenderImm2DLine(Imm2DVertex* vertices, std::int32_t vertexCount, std::int32_t index1, std::int32_t index2);
std::int32_t RenderImm2DTriangle(Imm2DVertex* vertices, std::int32_t vertexCount, std::int32_t index1,
                                 std::int32_t index2, std::int32_t index3);
std::int32_t RenderImm2DPrimitiveD3D8(std::int32_t primitiveType, Imm2DVertex* vertices, std::int32_t vertexCount);
std::int32_t RenderImm2DIndexedPrimitiveD3D8(std::int32_t primitiveType, Imm2DVertex* vertices,
                                             std::int32_t vertexCount, const std::uint16_t* indices,
                                             std::int32_t indexCount);

bool CreateD3D8Imm3DTransformPipeline(Pipeline** slot);
void DestroyD3D8Imm3DTransformPipeline(Pipeline** slot);
// slots: the module's six platform render slots.
bool CreateD3D8Imm3DRenderPipeline(Pipeline** slots);
void DestroyD3D8Imm3DRenderPipeline(Pipeline** slots);
// What the layer hands the immediate-mode 3D module when it registers.
const Imm3DPlatformHooks* GetD3D8Imm3DHooks();

NodeDefinition* GetD3D8ImmStashNode();
NodeDefinition* GetD3D8SubmitNoLightNode();
// The device states an unlit immediate batch draws in, for vertices of the
// format (kImm3DVertexFormat or kImm3DTexturedVertexFormat): no lighting,
// no pixel shader, clipped unless told otherwise. The world matrix, texture
// and blending are the caller's.
void SetImm3DDeviceStates(std::uint32_t format, bool clip);

// Copies indices into one of the immediate index buffers at its write
// position (starting again at 0 with a discard when they would not fit) and
// gives the start index; false when the buffer is missing, more than it holds
// are given, or the lock fails.
struct IDirect3DIndexBuffer8;
bool WriteImmIndices(IDirect3DIndexBuffer8* buffer, std::uint32_t* position, const std::uint16_t* indices,
                     std::uint32_t count, std::uint32_t* start);
