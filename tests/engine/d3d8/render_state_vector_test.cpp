// Render-state vectors recorded from the real device layer.
#include <cstdint>

#include "engine/core/frame/render_state.h"
#include "engine/core/pipeline/render_state_vector.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "tests/engine/d3d8/d3d8_engine_fixture.h"
#include "tests/support/test_memory.h"

class RenderStateVectorTest : public D3D8EngineTest {};

TEST_F(RenderStateVectorTest, RecordsTheDeviceStatesAndPresetsThoseItDoesNotAnswer) {
  ASSERT_TRUE(startEngine());
  // U and V alike: the joint state answers and both words take it.
  ASSERT_EQ(SetEngineRenderStateD3D8(kRenderStateTextureAddress, RenderStateValue(3)), 1);
  SetEngineRenderStateD3D8(kRenderStateSrcBlend, RenderStateValue(2));
  SetEngineRenderStateD3D8(kRenderStateVertexAlphaEnable, RenderStateValue(1));
  SetEngineRenderStateD3D8(kRenderStateZWriteEnable, RenderStateValue(0));
  SetEngineRenderStateD3D8(kRenderStateFogColour, RenderStateValue(0x00123456));
  RenderStateVector* same = CreateRenderStateVector(1);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->addressU, 3u);
  EXPECT_EQ(same->addressV, 3u);
  EXPECT_EQ(same->srcBlend, 2u);
  EXPECT_EQ(same->fogColour, 0x00123456u);
  // States 5, 18 and 19 are not answered by this device: their defaults stay.
  EXPECT_EQ(same->flags, kRsvTexturePerspective | kRsvZTest | kRsvVertexAlpha);
  EXPECT_EQ(same->state18, 0u);

  // U and V apart: the joint read fails and the separate states are read.
  SetEngineRenderStateD3D8(kRenderStateTextureAddressV, RenderStateValue(4));
  RenderStateVector* apart = CreateRenderStateVector(1);
  ASSERT_NE(apart, nullptr);
  EXPECT_EQ(apart->addressU, 3u);
  EXPECT_EQ(apart->addressV, 4u);

  // The default vector, and copying it into another.
  RenderStateVector* plain = CreateRenderStateVector(0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->flags, kRsvTexturePerspective | kRsvZTest | kRsvZWrite);
  EXPECT_EQ(plain->borderColour, 0xFFFFFFFFu);
  EXPECT_EQ(SetDefaultRenderStateVector(apart), apart);
  EXPECT_EQ(apart->addressV, 1u);
  ClearEngineError();
  EXPECT_EQ(SetDefaultRenderStateVector(nullptr), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrNullArgument);
  DestroyRenderStateVector(same);
  DestroyRenderStateVector(apart);
  DestroyRenderStateVector(plain);
}

TEST_F(RenderStateVectorTest, NothingIsRecordedBeforeTheEngineStarts) {
  test_support::TestMemory memory;
  ASSERT_TRUE(InitEngine(test_support::TestMemory::table(), 0, 0x1000));
  reached_ = 1;
  ASSERT_TRUE(OpenEngine(platform_));
  reached_ = 2;
  const auto before = memory.allocations();
  EXPECT_EQ(CreateRenderStateVector(1), nullptr);
  EXPECT_EQ(memory.allocations(), before);
  RenderStateVector other{};
  EXPECT_EQ(SetDefaultRenderStateVector(&other), nullptr);
  shutDown();  // the engine goes before its memory functions
}
