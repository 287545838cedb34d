/*
 * Checks how a render state vector is filled and when one can be made. Device states are set in
 * the fake device, a vector is created and its fields are compared. A state that the device
 * refuses to report keeps its default value. A second test stops before the engine is started and
 * expects refusals without any allocation.
 */
#include "engine/core/pipeline/render_state_vector.h"

#include <gtest/gtest.h>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

class RenderStateVectorTest : public test_support::EngineFixture {};

TEST_F(RenderStateVectorTest, AQueryReadsTheDeviceAndRefusedReadsKeepTheDefaults) {
  auto& states = device().renderStates;
  states[kRenderStateShadeMode] = RenderStateValue(1);
  states[kRenderStateSrcBlend] = RenderStateValue(2);
  states[kRenderStateDestBlend] = RenderStateValue(1);
  states[kRenderStateVertexAlphaEnable] = RenderStateValue(1);
  states[kRenderStateZTestEnable] = RenderStateValue(0);
  states[kRenderStateZWriteEnable] = RenderStateValue(1);
  states[kRenderStateTextureAddress] = RenderStateValue(3);
  states[kRenderStateTextureAddressU] = RenderStateValue(2);
  states[kRenderStateTextureAddressV] = RenderStateValue(4);
  states[kRenderStateFogColour] = RenderStateValue(0x123456);
  // The layer refuses reads of 5, 18 and 19: their defaults stand.
  device().refusedStateReads = {kRenderStateTexturePerspective, kRenderStateReserved18, kRenderStateSwitch19};

  RenderStateVector* v = CreateRenderStateVector(1);
  ASSERT_NE(v, nullptr);
  // Perspective comes from the defaults, because its read is refused. Z write and vertex alpha
  // come from the device, and the depth test bit is gone because the device answered 0, although
  // the default flags are 7.
  EXPECT_EQ(v->flags, kRsvTexturePerspective | kRsvZWrite | kRsvVertexAlpha);
  EXPECT_EQ(v->shadeMode, 1u);
  EXPECT_EQ(v->srcBlend, 2u);
  EXPECT_EQ(v->destBlend, 1u);
  EXPECT_EQ(v->addressU, 3u) << "a device answering state 2 gives U and V alike";
  EXPECT_EQ(v->addressV, 3u);
  EXPECT_EQ(v->fogColour, 0x123456u);
  EXPECT_EQ(v->state18, 0u);
  DestroyRenderStateVector(v);

  // Adds to the earlier refusals, so the same device values are read again with just the combined
  // address state missing.
  device().refusedStateReads.insert(kRenderStateTextureAddress);
  v = CreateRenderStateVector(1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->addressU, 2u) << "refusing state 2, U and V come from 3 and 4";
  EXPECT_EQ(v->addressV, 4u);
  DestroyRenderStateVector(v);

  v = CreateRenderStateVector(0);
  ASSERT_NE(v, nullptr);
  // Query 0 ignores the device: the depth test bit is set here although the device still holds 0
  // for it.
  EXPECT_EQ(v->flags, 7u) << "query 0 copies the default vector";
  EXPECT_EQ(v->borderColour, 0xFFFFFFFFu);
  DestroyRenderStateVector(v);
}

TEST(RenderStateVectorLifecycle, NothingIsMadeBeforeTheEngineStarts) {
  test_support::TestMemory memory;
  test_support::FakeDevice device;
  ASSERT_TRUE(InitEngine(test_support::TestMemory::table(), 0, 0x1000));
  // Counts allocations made, not blocks still live, so a vector that was allocated and freed again
  // would also be noticed.
  const long before = memory.allocations();
  EXPECT_EQ(CreateRenderStateVector(1), nullptr);
  EXPECT_EQ(memory.allocations(), before);
  // A caller's vector, which differs from the module's own one by its address.
  RenderStateVector other{};
  EXPECT_EQ(SetDefaultRenderStateVector(&other), nullptr) << "only the module's own vector before the start";
  EXPECT_EQ(SetDefaultRenderStateVector(nullptr), nullptr);
  ASSERT_TRUE(TermEngine());
}

}  // namespace
