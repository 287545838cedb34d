// The free-fly camera over a camera handle on the fake device: the input
// rules, fast mode, the box and the levelled axes.
#include "game/scene/camera/fly_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "Include/keyboard_mouse_reader.h"
#include "engine/core/frame/frame.h"
#include "handles/engine_handles.h"
#include "tests/support/game/game_engine.h"

namespace {

// Drives a FlyCamera and reads the outcome from its frame's model matrix. Motion arrives in two
// ways: tests call the setters and then applyMotion, or fill in the scripted Input and pass it to
// handleInput with a time step. The fixture builds camera, world and fly camera anew for each
// test, so position and fast mode carry over only between calls inside one test.
class Input : public KeyboardMouseReader {
 public:
  bool keyDown(int index) const override { return keys.count(index) != 0; }
  bool mouseButton(int n) const override { return n == button; }
  int mouseX() const override { return x; }
  int mouseY() const override { return y; }
  std::set<int> keys;
  int button = 0, x = 0, y = 0;
};

// Widened to double before multiplying, so the sum adds next to no rounding of its own to the 1e-5
// checks.
double Dot(const Vec3& a, const Vec3& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

class FlyCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    ASSERT_EQ(camera_.create(), 0);
    ASSERT_EQ(world_.create(5000, -5000), 0);
    // The null box makes init take the world's extents, and the 0 leaves clamping off; the box
    // test calls init again with its own values.
    fly_.init(&camera_, world_, nullptr, 0, 2, 2);
  }
  void TearDown() override {
    camera_.release();
    world_.release();
  }
  // A reference to the live matrix, so values read through it follow each later motion.
  Matrix& model() { return *GetFrameModelMatrix(camera_.frame()); }

  // Declared first and so destroyed last, after the handles and the fly camera.
  test_support::StartedGameEngine engine_;
  CameraHandle camera_;
  WorldHandle world_;
  FlyCamera fly_;
  Input input_;
};

TEST_F(FlyCameraTest, InitTakesTheWorldsBoxAndTheLoadersSetUpMovesNothing) {
  EXPECT_EQ(fly_.box().max.x, 5000);
  EXPECT_EQ(fly_.box().min.y, -5000);
  EXPECT_EQ(fly_.clamp(), 0);
  // Has to be a copy: through the reference the matrix would be compared with itself.
  const Matrix before = model();
  fly_.applyMotion(camera_, world_);
  EXPECT_EQ(std::memcmp(&before.pos, &model().pos, sizeof(Vec3)), 0);
  EXPECT_EQ(std::memcmp(&before.at, &model().at, sizeof(Vec3)), 0);
}

TEST_F(FlyCameraTest, AMotionBelowTheEpsilonIsIgnored) {
  fly_.setTurn(1e-8f);
  fly_.setPitch(-1e-8f);
  fly_.setForward(1e-8f);
  fly_.setSideways(1e-8f);
  EXPECT_FALSE(fly_.pending());
  fly_.applyMotion(camera_, world_);
  EXPECT_EQ(model().pos.x, 0);
  EXPECT_EQ(model().pos.z, 0);
  EXPECT_EQ(model().at.z, 1);
}

TEST_F(FlyCameraTest, KeypadAndMouseMoveAndTurnTheCamera) {
  // keypad 8: forward dt x speed x 0.4, times 1.6 along at
  input_.keys = {FlyCamera::kKeyForward};
  fly_.handleInput(camera_, world_, input_, 10);
  EXPECT_NEAR(model().pos.z, 10 * 0.4 * 1.6, 1e-4);
  // keypad 4: sideways along right
  input_.keys = {FlyCamera::kKeyLeft};
  fly_.handleInput(camera_, world_, input_, 10);
  EXPECT_NEAR(model().pos.x, 10 * 0.4 * 1.6, 1e-4);
  // mouse button 1: turn by -x / 2 degrees
  input_.keys.clear();
  input_.button = 1;
  input_.x = -180;  // 90 degrees
  // The full 90 degrees arrive with a step of 0.02, so the mouse turn is not scaled by time. The
  // fabs below leaves the direction of the turn open.
  fly_.handleInput(camera_, world_, input_, 0.02f);
  EXPECT_NEAR(std::fabs(model().at.x), 1, 1e-5);
  EXPECT_NEAR(model().at.z, 0, 1e-5);
  EXPECT_FALSE(fly_.pending());
}

TEST_F(FlyCameraTest, HoldingTheFastKeyTogglesFastModeOnce) {
  input_.keys = {FlyCamera::kKeyFast};
  for (int frame = 0; frame < 5; ++frame) fly_.handleInput(camera_, world_, input_, 0.02f);
  EXPECT_TRUE(fly_.fast());
  input_.keys.clear();
  // A frame without the key is needed before the next press counts, since the toggle acts on the
  // change from up to down.
  fly_.handleInput(camera_, world_, input_, 0.02f);
  EXPECT_TRUE(fly_.fast());
  input_.keys = {FlyCamera::kKeyFast};
  fly_.handleInput(camera_, world_, input_, 0.02f);
  EXPECT_FALSE(fly_.fast());
  // fast mode multiplies the forward keys by 5
  input_.keys = {FlyCamera::kKeyFast};  // still held: no toggle
  fly_.handleInput(camera_, world_, input_, 0.02f);
  input_.keys = {};
  fly_.handleInput(camera_, world_, input_, 0.02f);
  input_.keys = {FlyCamera::kKeyFast};
  fly_.handleInput(camera_, world_, input_, 0.02f);
  ASSERT_TRUE(fly_.fast());
  const float z = model().pos.z;
  // The fast key stays down here so that this call does not toggle the mode off again; the step is
  // 1 x 0.4 x 5 x 1.6 = 3.2.
  input_.keys = {FlyCamera::kKeyFast, FlyCamera::kKeyForward};
  fly_.handleInput(camera_, world_, input_, 1);
  EXPECT_NEAR(model().pos.z - z, 0.4 * 5 * 1.6, 1e-4);
}

TEST_F(FlyCameraTest, TheBoxHoldsTheCameraOnlyWhenClamping) {
  for (int clamp : {0, 1}) {
    SCOPED_TRACE(clamp);
    // Back to the origin, or the clamped pass would start from where the free one ended.
    ResetFrame(camera_.frame());
    const BoundingBox box{{100, 100, 100}, {-100, -100, -100}};
    fly_.init(&camera_, world_, &box, clamp, 2, 2);
    // 500 x 1.6 = 800, well past the box's 100, so the two passes must differ.
    fly_.setForward(500);
    fly_.applyMotion(camera_, world_);
    EXPECT_EQ(model().pos.z, clamp != 0 ? 100 : 800);
    fly_.setSideways(-500);
    fly_.applyMotion(camera_, world_);
    EXPECT_EQ(model().pos.x, clamp != 0 ? -100 : -800);
  }
}

TEST_F(FlyCameraTest, SpeedIsClampedToItsRange) {
  struct Case {
    float set, get;
  };
  // -1 follows 3, so reading 0.1 shows that a negative speed is raised to the minimum and not
  // ignored.
  for (const Case& c : {Case{20, 10}, Case{0.05f, 0.1f}, Case{3, 3}, Case{-1, 0.1f}}) {
    fly_.setSpeed(c.set);
    EXPECT_EQ(fly_.speed(), c.get) << c.set;
  }
}

TEST_F(FlyCameraTest, AfterTurnsAndPitchesTheAxesStayLevelAndOrthonormal) {
  for (int frame = 0; frame < 200; ++frame) {
    // The first 20 frames ask for 40 in total; after that the steps run from -3 to 3 and cancel
    // over seven frames, which leaves 37 at the end and keeps the camera clearly tilted.
    fly_.setPitch(frame < 20 ? 2.0f : (frame % 7) - 3.0f);
    fly_.setTurn(5.0f + float(frame % 5));
    fly_.setForward(3);
    fly_.applyMotion(camera_, world_);
    const Matrix& m = model();
    ASSERT_NEAR(m.right.y, 0, 1e-6) << frame;
    ASSERT_NEAR(Dot(m.right, m.right), 1, 1e-5) << frame;
    ASSERT_NEAR(Dot(m.up, m.up), 1, 1e-5) << frame;
    ASSERT_NEAR(Dot(m.at, m.at), 1, 1e-5) << frame;
    ASSERT_NEAR(Dot(m.right, m.up), 0, 1e-5) << frame;
    ASSERT_NEAR(Dot(m.right, m.at), 0, 1e-5) << frame;
    ASSERT_NEAR(Dot(m.up, m.at), 0, 1e-5) << frame;
  }
  // the camera did pitch: it looks up or down
  EXPECT_GT(std::fabs(model().at.y), 0.1);
}

}  // namespace
