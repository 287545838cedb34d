/*
 * Builds pipeline node definitions whose shared body logs the visit, takes the packet and then
 * finds the owning TestNodeDef by name in a list of live objects. Constructors add to that list
 * and destructors remove from it, so a TestNodeDef has to outlive the pipelines that run its
 * definition. Without a hook the packet leaves through output 0.
 */
#include "tests/support/test_nodes.h"

#include <algorithm>
#include <cstring>

namespace test_support {
namespace {

std::vector<TestNodeDef*>& LiveTestNodes() {
  static std::vector<TestNodeDef*> nodes;
  return nodes;
}

// A copy made by RequestCluster keeps the name, so the test object is found
// by the name of whatever definition the node has now.
std::int32_t RecordingBody(PipelineNode* node, PipelineParams* params) {
  TestNodeVisits().push_back(node->definition->name);
  Packet* packet = TakeTestPacket(node);
  for (TestNodeDef* d : LiveTestNodes()) {
    if (std::strcmp(d->get()->name, node->definition->name) == 0 && d->onBody) {
      return d->onBody(node, params, packet);
    }
  }
  // A node without outputs ends the packet's way, so the packet is destroyed here instead of being
  // passed on.
  if (node->outputCount == 0) {
    DestroyPacket(packet);
    return 1;
  }
  return PassPacketOn(node, params, 0);
}

}  // namespace

std::vector<std::string>& TestNodeVisits() {
  static std::vector<std::string> visits;
  return visits;
}

Packet* TakeTestPacket(PipelineNode* node) {
  Pipeline* p = GetCurrentPipeline();
  if (p->packetState == kPacketNone) return CreatePacket(node);
  return PickUpPacket();
}

TestNodeDef::TestNodeDef(std::string name,
                         std::vector<std::pair<const ClusterDefinition*, ClusterRequirement>> clusters,
                         std::vector<TestOutput> outputs)
    : name_(std::move(name)), outputs_(std::move(outputs)) {
  for (const auto& [cluster, requirement] : clusters) {
    clusters_.push_back({cluster, 0, 0});
    requirements_.push_back(requirement);
  }
  // These entries point into outputs_, which has to be complete first and stay unchanged; the
  // class forbids copying, so the addresses hold.
  for (const TestOutput& o : outputs_) nodeOutputs_.push_back({o.name.c_str(), o.states.data(), o.others});
  def_.name = name_.c_str();
  def_.body = RecordingBody;
  def_.clusterCount = static_cast<std::uint32_t>(clusters_.size());
  def_.clusters = clusters_.data();
  def_.requirements = requirements_.data();
  def_.outputCount = static_cast<std::uint32_t>(nodeOutputs_.size());
  def_.outputs = nodeOutputs_.data();
  LiveTestNodes().push_back(this);
}

TestNodeDef::~TestNodeDef() {
  auto& live = LiveTestNodes();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

}  // namespace test_support
