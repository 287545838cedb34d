// The device-independent drawing nodes: wrapping a batch into a packet,
// transforming with clip codes, keeping the batch for its render calls,
// starting a render packet, turning strips, fans and polylines into lists,
// back-face culling, clipping and submitting screen-space primitives.
#pragma once

#include <cstdint>

#include "engine/core/pipeline/pipeline.h"

NodeDefinition* GetImmInstanceNodeDefinition();
NodeDefinition* GetTransformNodeDefinition();
NodeDefinition* GetImmStashNodeDefinition();
NodeDefinition* GetImmRenderSetupNodeDefinition();
NodeDefinition* GetImmMangleTriangleIndicesNodeDefinition();
NodeDefinition* GetCullTriangleNodeDefinition();
NodeDefinition* GetSubmitTriangleNodeDefinition();
NodeDefinition* GetImmMangleLineIndicesNodeDefinition();
NodeDefinition* GetSubmitLineNodeDefinition();
NodeDefinition* GetClipTriangleNodeDefinition();
NodeDefinition* GetClipLineNodeDefinition();

std::int32_t ImmInstanceNode(PipelineNode* node, PipelineParams* params);
std::int32_t TransformNode(PipelineNode* node, PipelineParams* params);
std::int32_t GenericImmStashNode(PipelineNode* node, PipelineParams* params);
std::int32_t ImmRenderSetupNode(PipelineNode* node, PipelineParams* params);
std::int32_t ImmMangleTriangleIndicesNode(PipelineNode* node, PipelineParams* params);
std::int32_t ImmMangleLineIndicesNode(PipelineNode* node, PipelineParams* params);
std::int32_t CullTriangleNode(PipelineNode* node, PipelineParams* params);
std::int32_t SubmitTriangleNode(PipelineNode* node, PipelineParams* params);
std::int32_t SubmitLineNode(PipelineNode* node, PipelineParams* params);
std::int32_t ClipTriangleNode(PipelineNode* node, PipelineParams* params);
std::int32_t ClipLineNode(PipelineNode* node, PipelineParams* params);

// The camera values of the execution in progress, shared by the transform
// and clip nodes; copied from the current camera at the start of each body.
struct NodeCameraValues {
  float width, height;
  float xOffset, yOffset;
  float nearPlane, farPlane;
  float zScale, zShift;
  float nearScreenZ, farScreenZ;
  bool parallel;
};
// False (with the engine error) when there is no current camera with a
// frame buffer.
bool CopyNodeCameraValues();
const NodeCameraValues& GetNodeCameraValues();

// Triangles and lines the clipper dropped because a new vertex would not
// fit a 16-bit index.
std::uint32_t GetClipDroppedPrimitiveCount();

struct CameraVertex;
struct Imm2DVertex;
// Perspective (or parallel) interpolator of one plane: fills the new camera
// vertex and the new screen vertex's colour, returns t.
using ClipInterpolator = float (*)(CameraVertex* newCam, const CameraVertex* outCam, const CameraVertex* inCam,
                                   Imm2DVertex* newScr, const Imm2DVertex* outScr, const Imm2DVertex* inScr);
// The packed colour between outside a and inside b at t.
std::uint32_t InterpolateClipColour(std::uint32_t outside, std::uint32_t inside, float t);
