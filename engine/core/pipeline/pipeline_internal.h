// What the pipeline model and its editor share.
#pragma once

#include <cstdint>

#include "engine/core/pipeline/pipeline.h"

// The editing room of a pipeline: room for every node with a full output
// table and a work record, at fixed places so that indices stay stable.
struct PipelineEditingStorage {
  PipelineNode nodes[kPipelineNodeLimit];
  std::int32_t outputs[kPipelineNodeLimit][kMaxNodeOutputs];
  NodeWork work[kPipelineNodeLimit];
};

inline PipelineEditingStorage* EditingStorage(Pipeline* p) { return static_cast<PipelineEditingStorage*>(p->storage); }

// Moves node `from` (record, output table, work record) to position `to`.
void MoveEditingNode(Pipeline* pipeline, std::uint32_t from, std::uint32_t to);
void ClearEditingNode(Pipeline* pipeline, std::uint32_t index);
// nodeTerm, then the definition's reference dropped (term at 0).
void TearDownNode(PipelineNode* node);
void SetCurrentPipeline(Pipeline* pipeline);
