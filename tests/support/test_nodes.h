// Node definitions built in a test: clusters of interest with their
// requirements, outputs with a state per cluster, and a body that records
// each visit and passes the packet on through output 0 (or what the test's
// hook decides).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/pipeline/pipeline.h"

namespace test_support {

struct TestOutput {
  std::string name;
  std::vector<OutputClusterState> states;  // one per cluster of interest
  OutputClusterState others = kClusterNoChange;
};

class TestNodeDef {
 public:
  TestNodeDef(std::string name, std::vector<std::pair<const ClusterDefinition*, ClusterRequirement>> clusters,
              std::vector<TestOutput> outputs);
  ~TestNodeDef();
  TestNodeDef(const TestNodeDef&) = delete;
  TestNodeDef& operator=(const TestNodeDef&) = delete;

  NodeDefinition* get() { return &def_; }

  // Called instead of the default body when set; return the body's result.
  std::function<std::int32_t(PipelineNode*, PipelineParams*, Packet*)> onBody;

 private:
  std::string name_;
  std::vector<ClusterOfInterest> clusters_;
  std::vector<ClusterRequirement> requirements_;
  std::vector<TestOutput> outputs_;
  std::vector<NodeOutput> nodeOutputs_;
  NodeDefinition def_{};
};

// Every visit of a test node body, in order: its definition name.
std::vector<std::string>& TestNodeVisits();

// The packet for a body: created by a first node, picked up by a later one.
Packet* TakeTestPacket(PipelineNode* node);

}  // namespace test_support
