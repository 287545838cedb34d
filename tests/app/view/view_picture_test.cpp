// A picture of the sample models on a patch of court, seen through the view
// camera with debug text over it: build/test-artifacts/view_camera.png.
#include <cstdlib>
#include <string>

#include "app/handles/handle_utils.h"
#include "engine/core/chunk.h"
#include "engine/core/stream.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/app/view/model_drawing.h"
#include "tests/app/view/view_fixture.h"

namespace {

// Reads the first atomic group of a model file, or returns null if the file does not open or holds
// none. The caller owns the group and destroys it.
AtomicGroup* ReadModel(const char* path) {
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return nullptr;
  std::uint32_t length = 0, version = 0;
  AtomicGroup* group = nullptr;
  // The callback is global, so it is saved here and put back before returning. In between, each
  // texture request is answered with null, and the models load without their textures.
  const TextureReadCallback saved = GetTextureReadCallback();
  SetTextureReadCallback([](const char*, const char*) -> Texture* { return nullptr; });
  if (FindChunk(stream, kChunkAtomicGroup, &length, &version)) group = ReadAtomicGroup(stream, &length);
  SetTextureReadCallback(saved);
  CloseStream(stream, nullptr);
  return group;
}

TEST_F(ViewEngineTest, SampleModelsThroughTheViewCameraWithDebugText) {
  // The models come from a generated pack, so without it the test is skipped instead of failed.
  if (!mounted_) GTEST_SKIP() << "no generated sample pack";
  ASSERT_EQ(view_.create(window_, kWindowWidth, kWindowHeight, true), 0);
  view_.setViewWindow(nullptr, TanHalfAngle(kViewFieldOfView), kViewAspect);
  view_.setClipPlanes(50, 0.05f);
  Matrix look{};
  const Vec3 eye{0.4f, 1.1f, -1.9f}, up{0, 1, 0}, target{0, 0.3f, 0};
  BuildLookAtMatrix(&look, &eye, &up, &target);
  // The position is set after the look-at matrix is built, and the whole matrix then replaces the
  // camera frame's own.
  look.pos = eye;
  TransformFrame(view_.handle().frame(), &look, kCombineReplace);

  const struct Placed {
    const char* path;
    Vec3 at;
  } models[] = {{"data\\accessor\\chair01.dff", {0, 0, 0.3f}},
                {"data\\accessor\\rck01.dff", {-0.55f, 0.0f, -0.2f}},
                {"data\\accessor\\ball.dff", {0.3f, 0.55f, -1.1f}}};
  std::vector<AtomicGroup*> groups;
  for (const Placed& m : models) {
    AtomicGroup* group = ReadModel(m.path);
    ASSERT_NE(group, nullptr) << m.path;
    // Replaces the frame's transform, so m.at becomes the model's origin. The labels below project
    // the same point.
    TranslateFrame(GetGroupFrame(group), &m.at, kCombineReplace);
    groups.push_back(group);
  }
  DebugTextHandle text;
  const RGBA yellow{255, 230, 40, 255}, clear{0, 0, 0, 0};
  ASSERT_EQ(text.create(&yellow, &clear), 0);

  const RGBA sky{70, 110, 170, 255};
  ASSERT_TRUE(view_.handle().clear(&sky, 3));
  ASSERT_TRUE(view_.handle().beginUpdate());
  // A patch of court with a white line across it.
  std::vector<Imm3DVertex> court = {
      {-3, 0, -3, 0, 0, 0, 0xFF2F7A3A, 0, 0},         {-3, 0, 3, 0, 0, 0, 0xFF2F7A3A, 0, 0},
      {3, 0, -3, 0, 0, 0, 0xFF2F7A3A, 0, 0},          {3, 0, -3, 0, 0, 0, 0xFF2F7A3A, 0, 0},
      {-3, 0, 3, 0, 0, 0, 0xFF2F7A3A, 0, 0},          {3, 0, 3, 0, 0, 0, 0xFF2F7A3A, 0, 0},
      {-3, 0.001f, 0.8f, 0, 0, 0, 0xFFF0F0F0, 0, 0},  {-3, 0.001f, 0.86f, 0, 0, 0, 0xFFF0F0F0, 0, 0},
      {3, 0.001f, 0.8f, 0, 0, 0, 0xFFF0F0F0, 0, 0},   {3, 0.001f, 0.8f, 0, 0, 0, 0xFFF0F0F0, 0, 0},
      {-3, 0.001f, 0.86f, 0, 0, 0, 0xFFF0F0F0, 0, 0}, {3, 0.001f, 0.86f, 0, 0, 0, 0xFFF0F0F0, 0, 0}};
  // The court is drawn before the models. Its white line lies 0.001 above the ground so that the
  // two do not share a plane.
  EXPECT_TRUE(DrawTriangles(court));
  for (AtomicGroup* group : groups) {
    ForEachAtomic(
        group, [](Atomic* a, void*) { return DrawAtomicImmediate(a) != nullptr ? a : nullptr; }, nullptr);
  }
  EXPECT_NE(text.print("VIEW CAMERA 640x480", 4, 4), nullptr);
  // Each model's origin, projected to the interface screen, labelled there.
  for (const Placed& m : models) {
    Vec3 screen{};
    view_.projectToScreen(m.at, &screen);
    // projectToScreen answers in units of the virtual screen, so the result is scaled to window
    // pixels, the units in which the text is placed.
    const int x = int(screen.x / kVirtualScreenWidth * kWindowWidth),
              y = int(screen.y / kVirtualScreenHeight * kWindowHeight);
    EXPECT_NE(text.print("+", x - 4, y - 7), nullptr);
  }
  ASSERT_TRUE(view_.handle().endUpdate());

  int width = 0;
  // The pixels are taken after endUpdate and before present, while the back buffer still holds
  // this frame.
  const std::vector<std::uint32_t> pixels = backBuffer(&width);
  win32test::Picture picture;
  picture.width = width;
  picture.height = int(pixels.size()) / width;
  // Drops the top byte and keeps the 24 bits of colour, as the checks below do.
  for (std::uint32_t p : pixels) picture.pixels.push_back(p & 0xFFFFFF);
  // The picture is saved only when the variable names a folder; the pixel checks run either way.
  if (const char* dir = std::getenv("CM_TEST_ARTIFACTS")) {
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/view_camera.png", picture));
  }
  // Sky above the court's horizon, court below, something drawn between.
  auto at = [&](int x, int y) { return pixels[std::size_t(y * width + x)] & 0xFFFFFF; };
  // This is the clear colour: 70, 110, 170 is 46, 6E, AA in hexadecimal.
  EXPECT_EQ(at(150, 2), 0x466EAAu);
  EXPECT_EQ(at(2, 117), 0x2F7A3Au);
  int model = 0;
  // Adds one for each pixel that has neither the sky's nor the court's exact colour.
  for (std::uint32_t p : pixels) model += (p & 0xFFFFFF) != 0x466EAAu && (p & 0xFFFFFF) != 0x2F7A3Au;
  EXPECT_GT(model, 500) << "the models and the text cover pixels";
  EXPECT_TRUE(view_.present(0));
  for (AtomicGroup* group : groups) DestroyAtomicGroup(group);
}

}  // namespace
