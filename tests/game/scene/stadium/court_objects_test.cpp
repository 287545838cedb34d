// The court dressing: every officials layout loads its names once and shares
// the copies, the venue picks its layout by the match, the net-only layout,
// placement, the judges' reactions and serve calls, the net's shake and a
// paused stadium that keeps everything still.
#include "game/scene/stadium/court_objects.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dressing_fixture.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/texture.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/extensions/atomic_owner.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "venue_fixture.h"

namespace {

using namespace stadium_test;

// Upper x, y and z first, then the lower ones. Placement reads the array in that order: with 1300
// and -1250 as its x limits, the placing test finds judge 0 at 1400 and judge 4 at -1350, each 100
// outside its own end.
constexpr float kPlayfield[6] = {1600, 400, 900, -1600, -400, -900};

// The scratch folder, counting how often each name is asked for.
class CountingSource : public DataPathSource {
 public:
  // Holds only a reference, so the wrapped source has to outlive this one.
  explicit CountingSource(DataPathSource& inner) : inner_(inner) {}
  // models only: the image folders are named for every read
  int dataPath(std::string& out, std::string_view name) override {
    // A request counts whether or not the file exists. Names that end in a backslash are folders
    // and are left out, so the size of the map is the number of different model files a load asked
    // for.
    if (!name.ends_with("\\")) ++asked[std::string(name)];
    return inner_.dataPath(out, name);
  }
  // Keyed by the name exactly as asked, backslashes included. Indexing with a name that was not
  // asked for adds it with a count of 0, so check the size before indexing.
  std::map<std::string, int> asked;

 private:
  DataPathSource& inner_;
};

// True when every atomic of the group has its render flag. A null group counts as not shown, but a
// group without atomics counts as shown, and a single hidden atomic is enough for false.
bool Shown(AtomicGroup* group) {
  if (group == nullptr) return false;
  bool all = true;
  for (Atomic* a : scene_test::AtomicsOf(group)) all = all && (a->header.flags & kAtomicRender) != 0;
  return all;
}

// Gives each test a scratch folder filled with the dressing's models and an empty world to load
// them into. The tests drive CourtObjects directly, except the last, which goes through a whole
// Stadium.
class CourtObjectsTest : public StadiumTest {
 protected:
  void SetUp() override {
    StadiumTest::SetUp();
    // A failed ASSERT in the base's SetUp only leaves that function, so the failure has to be
    // looked for here before the scratch folder is used.
    if (HasFatalFailure()) return;
    // The dressing's files go into these two folders, so they are made before the writer runs. The
    // second also makes npc itself.
    for (const char* d : {"accessor", "npc/textures"}) std::filesystem::create_directories(scratch.root() / d);
    dressing_test::WriteDressing(
        [this](const std::string& n, const std::vector<std::uint8_t>& b) { scratch.write(n, b); });
    ASSERT_EQ(world_.create(5000, -5000), 0);
  }
  // A test's CourtObjects is a local of the test body, so it is destroyed before the world is
  // released here. The base's part comes last, the reverse of SetUp.
  void TearDown() override {
    world_.release();
    StadiumTest::TearDown();
  }
  WorldHandle world_;
};

TEST_F(CourtObjectsTest, EveryLayoutLoadsItsNamesOnceAndSharesTheCopies) {
  struct Row {
    int layout;
    bool doubles;
    const char* chair;
    const char* net;
    const char* netCollision;
    const char* kid;
    const char* pose;
    const char* texture;
  };
  // The net depends on the doubles flag as well as on the layout: layout 2 takes net04 here for
  // doubles, while the next test removes net06_a to leave the same layout without its singles net.
  const Row rows[] = {
      {0, false, "chair02", "net12", "netcol03", "ballboy1", "mg01sl", "mguard1a"},
      {2, true, "chair04", "net04", "netcol01", "ballboy1", "mg01s", "mguard1c"},
      {4, false, "chair01", "net02", "netcol02", "ballboy2", "mg02r", "mguard2b"},
      {7, true, "chair01", "net07", "netcol01", "balgirl1", "fg01l", "fguard1b"},
      {10, true, "chair05", "net04", "netcol01", "balgirl2", "fg02sr", "fguard2b"},
      {11, false, "chair01", "net08", "netcol02", "balgirl2", "fg02l", "fguard2c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.layout);
    // A new source and a new CourtObjects for each row, so the counts start at zero and nothing is
    // left from the layout before.
    CountingSource source(scratch);
    CourtObjects objects;
    ASSERT_EQ(objects.load(world_.world(), source, row.layout, row.doubles), 0);
    EXPECT_TRUE(objects.isLoaded());
    for (const auto& [name, count] : source.asked) EXPECT_EQ(count, 1) << name << ": one read per name";
    for (const std::string& name :
         {std::string("accessor\\") + row.chair + ".dff", std::string("accessor\\") + row.net + "_a.dff",
          std::string("accessor\\") + row.net + "_b.dff", std::string("accessor\\") + row.netCollision + ".dff",
          std::string("npc\\") + row.kid + ".dff", std::string("npc\\") + row.pose + ".dff",
          std::string("accessor\\lines01.dff")})
      EXPECT_EQ(source.asked.count(name), 1u) << name;
    // The sum is 15 files. The two ball kids share one of them, and the six line judges share the
    // five pose models, so 30 judge holders come from five reads.
    EXPECT_EQ(source.asked.size(), 1u + 1 + 1 + 1 + 2 + 5 + 1 + 1 + 1 + 1) << "lines, chair, umpire chair, "
                                                                              "collision, net a and b, kids, 5 poses, "
                                                                              "seated, net judge, umpire";
    for (int c = 0; c < CourtObjects::kChairs; ++c) EXPECT_TRUE(objects.chair(c).model.isValid()) << c;
    for (int j = 0; j < CourtObjects::kLineJudges; ++j)
      for (int p = 0; p < CourtObjects::kPoses; ++p) EXPECT_FALSE(objects.linePose(j, p).isEmpty()) << j << p;
    for (int s = 0; s < CourtObjects::kSeatedJudges; ++s) EXPECT_FALSE(objects.seated(s).isEmpty());
    EXPECT_FALSE(objects.ballKid(1).isEmpty());
    EXPECT_FALSE(objects.umpire().isEmpty());
    EXPECT_TRUE(objects.net().isLoaded());
    // a clone names its own holder as the owner
    Atomic* chair = objects.chair(3).model.atomic(0);
    // Copies share what was read but not their owner: going from an atomic back to its holder must
    // give chair 3, not the holder the model was first read for.
    EXPECT_EQ(AtomicOwner::owner(chair), &objects.chair(3));
    Atomic* judge = scene_test::AtomicsOf(objects.linePose(4, 2).group()).front();
    EXPECT_EQ(AtomicOwner::kind(judge), kAtomicOwnerCourtPerson);
    EXPECT_EQ(AtomicOwner::owner(judge), &objects.linePose(4, 2));
    ASSERT_NE(judge->geometry->materials.materials[0]->texture, nullptr);
    EXPECT_STREQ(judge->geometry->materials.materials[0]->texture->name, row.texture) << "the layout's uniform";
  }
}

// Two kinds of failure: an unknown layout makes load return -1 and leaves nothing loaded, while a
// missing model only leaves its own holder empty and load still returns 0.
TEST_F(CourtObjectsTest, OtherLayoutsLoadNothingAndMissingModelsLeaveEmptySlots) {
  CourtObjects objects;
  for (int layout : {-1, 12, 99, 101}) {
    EXPECT_EQ(objects.load(world_.world(), scratch, layout, false), -1) << layout;
    EXPECT_FALSE(objects.isLoaded());
    EXPECT_FALSE(objects.net().isLoaded());
  }
  // no people in the folder: the rest still stands and nothing moves them
  std::filesystem::remove_all(scratch.root() / "npc");
  // Layout 2 in singles uses net06. Only the a model is removed, so the b model can still be read,
  // yet modelB has to come out null as well.
  scratch.remove("accessor\\net06_a.dff");
  ASSERT_EQ(objects.load(world_.world(), scratch, 2, false), 0);
  EXPECT_TRUE(objects.lines().model.isValid());
  EXPECT_FALSE(objects.net().isLoaded()) << "a net needs both models";
  EXPECT_FALSE(objects.net().modelB() != nullptr);
  EXPECT_TRUE(objects.linePose(0, 0).isEmpty());
  // From here to unload the calls run over empty judges, kids, umpire and net, and each has to
  // cope with a holder that has no model. The 50 steps of 0.1 make 5 seconds, longer than the four
  // seconds of a judge's reaction timer.
  objects.placeParts(kPlayfield, false, RGBA{255, 255, 255, 255});
  objects.setBallPosition(Vec3{1100, 50, 410});
  objects.startCall(true, true, false);
  for (int i = 0; i < 50; ++i) objects.update(0.1f);
  objects.endCall();
  objects.update(0.1f);
  objects.unload();
  EXPECT_FALSE(objects.isLoaded());
}

TEST_F(CourtObjectsTest, TheNetOnlyLayoutLoadsNet01TwiceAndHidesTheCollisionCopy) {
  CountingSource source(scratch);
  CourtObjects objects;
  ASSERT_EQ(objects.load(world_.world(), source, kNetOnlyLayout, true), 0);
  EXPECT_TRUE(objects.isNetOnly());
  // Checked before the lookups below, since indexing the map could add entries of its own.
  EXPECT_EQ(source.asked.size(), 3u);
  EXPECT_EQ(source.asked["accessor\\net01.dff"], 1) << "the collision holder";
  EXPECT_EQ(source.asked["accessor\\net01_a.dff"], 1);
  EXPECT_FALSE(objects.lines().model.isValid());
  EXPECT_TRUE(objects.linePose(0, 0).isEmpty());
  objects.placeParts(kPlayfield, false, RGBA{255, 255, 255, 255});
  // The holder gets its kind even though it has no model at this point.
  EXPECT_EQ(objects.netCollision().kind, kNetCollisionKind);
  // net01 itself is not in the folder: write it and load again
  scratch.write("accessor\\net01.dff", dressing_test::NetBytes(640));
  // Loads over a layout that is already loaded, with no unload between. It reads straight from the
  // scratch folder, so the counts above stay as they were.
  ASSERT_EQ(objects.load(world_.world(), scratch, kNetOnlyLayout, true), 0);
  objects.placeParts(kPlayfield, false, RGBA{255, 255, 255, 255});
  ASSERT_TRUE(objects.netCollision().model.isValid());
  // The first pass checks the flags as placeParts leaves them, the second as resetForPoint leaves
  // them.
  for (int point = 0; point < 2; ++point) {
    for (Atomic* a : scene_test::AtomicsOf(objects.netCollision().model.group())) {
      EXPECT_EQ(a->header.flags & kAtomicRender, 0) << "never drawn";
      EXPECT_NE(a->header.flags & kAtomicCollisionTest, 0) << "the ball meets it";
    }
    EXPECT_EQ(objects.netCollision().kind, kNetCollisionKind);
    // Makes the collision copy visible on purpose, so that the next pass fails unless
    // resetForPoint hides it again.
    objects.netCollision().model.setAtomicFlags(kAtomicRender);
    objects.resetForPoint();
  }
  objects.setBallPosition(Vec3{1100, 50, 410});
  objects.update(0.1f);
  EXPECT_FALSE(objects.judgeAnimating(0)) << "no officials to react";
  objects.net().hit(Vec3{0, 50, 10}, 1.0f);
  objects.update(0.1f);
  EXPECT_TRUE(objects.net().isRunning());
  EXPECT_GT(objects.net().time(), 0);
}

TEST_F(CourtObjectsTest, PlacingStandsEveryoneUprightWhereTheLayoutSays) {
  CourtObjects objects;
  ASSERT_EQ(objects.load(world_.world(), scratch, 2, true), 0);
  const RGBA edge{251, 240, 200, 255};
  // The two x limits differ in size, so a part placed from the wrong end shows up: 1300 + 100
  // gives judge 0 his 1400, and -1250 - 100 gives judge 4 his -1350.
  const float playfield[6] = {1300, 400, 800, -1250, -400, -800};
  objects.placeParts(playfield, false, edge);
  auto at = [](AtomicGroup* g) { return GetFrameWorldMatrix(GetGroupFrame(g))->pos; };
  struct Place {
    const char* what;
    AtomicGroup* group;
    Vec3 where;
  };
  // The judges are looked up by different poses, 3, 0 and 1, because all of a judge's poses must
  // stand in his place, not only the one on show.
  const Place places[] = {
      {"judge 0", objects.linePose(0, 3).group(), {1400, 0, 410}},
      {"judge 4", objects.linePose(4, 0).group(), {-1350, 0, 0}},
      {"judge 5", objects.linePose(5, 1).group(), {-1350, 0, -410}},
      {"seated 1", objects.seated(1).group(), {640, 0, 900}},
      {"chair 3", objects.chair(3).model.group(), {-1190, 0, 900}},
      {"umpire", objects.umpire().group(), {0, 0, -800}},
      {"umpire chair", objects.umpireChair().model.group(), {0, 0, -800}},
      {"kid 0", objects.ballKid(0).group(), {80, 0, -640}},
      {"kid 1", objects.ballKid(1).group(), {-80, 0, 640}},
      {"net judge", objects.netJudge().group(), {0, 0, 640 + 60}},
      {"net", objects.net().modelA(), {0, 0, 0}},
  };
  for (const Place& p : places) {
    ASSERT_NE(p.group, nullptr) << p.what;
    const Vec3 v = at(p.group);
    EXPECT_NEAR(v.x, p.where.x, 1e-3) << p.what;
    EXPECT_NEAR(v.y, p.where.y, 1e-3) << p.what;
    EXPECT_NEAR(v.z, p.where.z, 1e-3) << p.what;
    // The matrix's up row is where the model's y axis points. Once a model authored z up is stood
    // upright, that axis lies flat, so its y part is 0.
    EXPECT_NEAR(GetFrameWorldMatrix(GetGroupFrame(p.group))->up.y, 0, 1e-5) << p.what << ": authored z up";
  }
  // judges 0..2 face -x: the model's x turns by 90 degrees about y
  EXPECT_NEAR(GetFrameWorldMatrix(GetGroupFrame(objects.linePose(1, 0).group()))->right.z, -1, 1e-5);
  EXPECT_NEAR(GetFrameWorldMatrix(GetGroupFrame(objects.seated(0).group()))->right.x, -1, 1e-5);

  for (Atomic* a : scene_test::AtomicsOf(objects.lines().model.group())) {
    EXPECT_EQ(a->render, RenderWithEdgeLines);
    EXPECT_EQ(a->header.flags & kAtomicCollisionTest, 0);
    EXPECT_EQ(a->geometry->flags & 0x60u, 0u);
    EXPECT_NE(a->geometry->flags & 8u, 0u);
    // The edge colour has a different value in each of red, green and blue, and two different
    // vertices are read, so swapped channels or a colour set on the first vertex alone would fail.
    EXPECT_EQ(a->geometry->prelight[0].red, 251);
    EXPECT_EQ(a->geometry->prelight[3].blue, 200);
  }
  for (AtomicGroup* net : {objects.net().modelA(), objects.net().modelB()})
    for (Atomic* a : scene_test::AtomicsOf(net)) {
      EXPECT_EQ(AtomicUserId::get(a), 0x10000) << "drawn in depth order";
      EXPECT_TRUE(IsDepthSortedAtomic(a));
      EXPECT_EQ(a->header.flags & kAtomicCollisionTest, 0) << "the collision copy takes the ball";
    }
  // At rest the net shows its a model and hides b. A hit may change which of the two is seen.
  EXPECT_TRUE(Shown(objects.net().modelA()));
  EXPECT_FALSE(Shown(objects.net().modelB()));
  EXPECT_EQ(objects.net().length(), 3);
  // Each judge starts in pose 0. His other poses are loaded and placed but hidden, so changing
  // pose is a matter of which group is shown.
  for (int j = 0; j < CourtObjects::kLineJudges; ++j) {
    EXPECT_EQ(objects.judgePose(j), 0);
    EXPECT_TRUE(Shown(objects.linePose(j, 0).group()));
    for (int p = 1; p < CourtObjects::kPoses; ++p) EXPECT_FALSE(Shown(objects.linePose(j, p).group()));
  }
  ASSERT_NE(objects.umpire().headFrame(), nullptr);
  EXPECT_EQ(objects.linePose(0, 0).animationLength(), 3);
}

TEST_F(CourtObjectsTest, AJudgeReactsToTheBallInItsBoxAndNotAgainWithinFourSeconds) {
  CourtObjects objects;
  ASSERT_EQ(objects.load(world_.world(), scratch, 0, false), 0);
  objects.placeParts(kPlayfield, false, RGBA{255, 255, 255, 255});
  // The reaction involves chance, so the seed makes the run repeatable. The check below still
  // accepts either pose 0 or pose 1.
  SeedRandom(7);
  objects.setBallPosition(Vec3{1100, 50, 410});
  objects.update(0.02f);
  EXPECT_TRUE(objects.judgeAnimating(0));
  EXPECT_LE(objects.judgePose(0), 1);
  // The update that starts the reaction sets the timer to its full 4 seconds and does not yet take
  // its own 0.02 off.
  EXPECT_FLOAT_EQ(objects.reactionTimer(), 4.0f);
  // into judge 3's box: the timer runs on rather than starting again
  objects.setBallPosition(Vec3{-1100, 50, 410});
  float before = objects.reactionTimer();
  // 190 steps of 0.02 are 3.8 seconds, which leaves 0.2 of the 4. The check inside the loop
  // catches a restart at the step where it happens.
  for (int i = 0; i < 190; ++i) {
    objects.update(0.02f);
    ASSERT_LT(objects.reactionTimer(), before) << "frame " << i;
    before = objects.reactionTimer();
  }
  EXPECT_NEAR(objects.reactionTimer(), 0.2f, 1e-3);
  EXPECT_FALSE(objects.judgeAnimating(0)) << "played forward and back in 1.2 s";
  // once idle, judge 3 reacts
  for (int i = 0; i < 20 && objects.reactionTimer() != 4.0f; ++i) objects.update(0.02f);
  // The loop above allows up to 0.4 seconds, enough for the remaining 0.2 to run out. The ball is
  // still in judge 3's box, so the timer goes back to full.
  EXPECT_FLOAT_EQ(objects.reactionTimer(), 4.0f);
  // the judges told not to react do not
  objects.resetForPoint();
  objects.setJudgesReact(false);
  objects.setBallPosition(Vec3{1100, 50, 0});
  objects.update(0.02f);
  // -1 is the idle value: the reset cleared the timer, and with reactions off the ball does not
  // start it again.
  EXPECT_EQ(objects.reactionTimer(), -1);
}

TEST_F(CourtObjectsTest, TheServeCallPicksItsJudgeAndPose) {
  CourtObjects objects;
  ASSERT_EQ(objects.load(world_.world(), scratch, 3, true), 0);
  objects.placeParts(kPlayfield, false, RGBA{255, 255, 255, 255});
  struct Call {
    bool lean, a, b;
    int judge, pose;
  };
  // In these rows the second flag picks judge 0 or 3 as the base and the third adds 2: true and
  // true give 0 + 2 = 2, false and true give 3 + 2 = 5. Without lean the pose is 2. With lean it
  // is 3 for judge 3 and 4 for judge 2.
  const Call calls[] = {{false, false, false, 3, 2}, {false, false, true, 5, 2}, {false, true, false, 0, 2},
                        {false, true, true, 2, 2},   {true, false, false, 3, 3}, {true, true, true, 2, 4}};
  for (const Call& c : calls) {
    // Puts everyone back to pose 0, so each row is judged without the call before it.
    objects.resetForPoint();
    objects.startCall(c.lean, c.a, c.b);
    EXPECT_EQ(objects.callJudge(), c.judge);
    EXPECT_EQ(objects.judgePose(c.judge), c.pose);
    EXPECT_TRUE(objects.judgeAnimating(c.judge));
    EXPECT_TRUE(Shown(objects.linePose(c.judge, c.pose).group()));
    EXPECT_FALSE(Shown(objects.linePose(c.judge, 0).group()));
    EXPECT_TRUE(objects.netJudgeAnimating());
  }
  // forward to the end and held there, then back when the rally starts
  objects.setJudgesReact(false);
  // The last row left judge 2 in pose 4. These 0.8 seconds are enough to reach the animation's end
  // at 3, where it must stay until endCall plays it back to 0.
  for (int i = 0; i < 40; ++i) objects.update(0.02f);
  EXPECT_FALSE(objects.judgeAnimating(2)) << "no return at the end";
  EXPECT_EQ(objects.linePose(2, 4).animationTime(), 3);
  objects.endCall();
  EXPECT_TRUE(objects.judgeAnimating(2));
  for (int i = 0; i < 40; ++i) objects.update(0.02f);
  EXPECT_FALSE(objects.judgeAnimating(2));
  EXPECT_EQ(objects.linePose(2, 4).animationTime(), 0);
  EXPECT_FALSE(objects.netJudgeAnimating());

  // Judges run from 0 to 5 and poses from 0 to 4. A number outside either range is refused with
  // -1, and judge 0 must still be standing in pose 0 afterwards.
  EXPECT_EQ(objects.setJudgePose(6, 0), -1);
  EXPECT_EQ(objects.setJudgePose(0, 5), -1);
  EXPECT_EQ(objects.setJudgePose(-1, 0), -1);
  EXPECT_EQ(objects.judgePose(0), 0);
  EXPECT_TRUE(Shown(objects.linePose(0, 0).group()));
}

TEST_F(CourtObjectsTest, TheHeadsFollowTheBallInsideTheCourtsBox) {
  CourtObjects objects;
  ASSERT_EQ(objects.load(world_.world(), scratch, 1, false), 0);
  objects.placeParts(kPlayfield, false, RGBA{255, 255, 255, 255});
  Frame* head = objects.umpire().headFrame();
  ASSERT_NE(head, nullptr);
  // With reactions off, what moves here is the heads and not the line judges.
  objects.setJudgesReact(false);
  // The rest target, which the heads return to once the ball has left the box.
  objects.setLookTarget(Vec3{0, 100, 0});
  objects.setBallPosition(Vec3{1000, 100, -650});
  for (int i = 0; i < 30; ++i) objects.update(0.02f);
  // the umpire at z -800 looks along +x at the ball: the face (model -y) turns there
  EXPECT_LT(GetFrameWorldMatrix(head)->up.x, -0.9f);
  // out of the box the head comes back to the rest target
  objects.setBallPosition(Vec3{5000, 100, 0});
  for (int i = 0; i < 30; ++i) objects.update(0.02f);
  // The rest target lies on the umpire's +z side. The face is the model's -y, so when it points to
  // +z the up row points to -z.
  EXPECT_LT(GetFrameWorldMatrix(head)->up.z, -0.9f);
}

// Goes through Stadium to check that the venue picks the layout from the match settings and that
// net hits, updates and the pause reach the dressing.
TEST_F(CourtObjectsTest, NetHitsShakeTheNetAndAPausedStadiumKeepsItStill) {
  scratch.write("stadium\\stad01.bsp", CourtWorldBytes());
  Stadium stadium;
  StadiumLoadParams params;
  params.doubles = 1;
  params.menOnly = 1;
  CountingSource source(scratch);
  ASSERT_EQ(stadium.load(source, Stadium::info(0), &params), 0);
  EXPECT_EQ(source.asked.count("accessor\\chair04.dff"), 1u) << "venue 0's men's layout 2";
  EXPECT_EQ(source.asked.count("accessor\\net04_a.dff"), 1u) << "with the doubles net";
  EXPECT_EQ(source.asked.count("npc\\ballboy1.dff"), 1u);
  CourtNet& net = stadium.courtObjects().net();
  ASSERT_TRUE(net.isLoaded());
  // The sign of z picks the model that shakes: 30 shows b, while the hit at exactly 0 further down
  // shows a.
  stadium.shakeNet(Vec3{0, 60, 30});
  EXPECT_TRUE(Shown(net.modelB()));
  EXPECT_FALSE(Shown(net.modelA()));
  stadium.update(0.25f);
  // The shake runs 3 units of animation in one second, so 0.25 seconds give 0.75.
  EXPECT_FLOAT_EQ(net.time(), 0.75f);
  stadium.shakeNet(Vec3{0, 60, 0});
  EXPECT_EQ(net.time(), 0) << "a second hit starts again";
  EXPECT_TRUE(Shown(net.modelA())) << "z = 0 shows a";
  EXPECT_FALSE(Shown(net.modelB()));
  stadium.update(0.5f);
  stadium.setPaused(true);
  const float judgeTime = stadium.courtObjects().linePose(0, 0).animationTime();
  // 0.8 seconds pass while paused. Unpaused they would add 2.4 and carry the net from 1.5 past its
  // end at 3, so a pause that leaks cannot go unnoticed.
  for (int i = 0; i < 20; ++i) stadium.update(0.04f);
  EXPECT_FLOAT_EQ(net.time(), 1.5f);
  EXPECT_EQ(stadium.courtObjects().linePose(0, 0).animationTime(), judgeTime);
  EXPECT_EQ(stadium.render(), 1) << "a paused stadium still draws";
  stadium.setPaused(false);
  // 1.5 + 0.6 * 3 is 3.3, past the length of 3, so the shake has stopped.
  stadium.update(0.6f);
  EXPECT_FALSE(net.isRunning()) << "one shake takes a second";

  // mixed: the other layout, 10
  const std::size_t before = live();
  params.menOnly = 0;
  // Forgets the first load's names, so the counts below belong to the second load alone.
  source.asked.clear();
  ASSERT_EQ(stadium.load(source, Stadium::info(0), &params), 0);
  EXPECT_EQ(source.asked.count("accessor\\chair05.dff"), 1u);
  EXPECT_EQ(source.asked.count("npc\\balgirl2.dff"), 1u);
  stadium.unload();
  EXPECT_FALSE(stadium.courtObjects().isLoaded());
  // The count was taken with the first venue still loaded, so it also has to be undercut after a
  // load over a loaded venue and one unload.
  EXPECT_LT(live(), before) << "the dressing goes with the venue";
}

}  // namespace
