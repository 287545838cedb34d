// The player model built from the sample player files: bodies with their
// head sets, heads picked by id, the face, attachments and rackets, shadow
// bodies, and builds that fail at each step leaving nothing behind.
#include "game/scene/player/player_model.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "engine/core/frame/frame.h"
#include "engine/plugins/skin.h"
#include "engine/world/geometry.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/extensions/atomic_owner.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "tests/game/scene/player_model_fixture.h"
#include "tools/makedata/game_data_writers.h"

namespace {

using player_test::PlayerModelTest;
using player_test::ReadHolder;

// Builds a head set file in memory: one triangle geometry shared by one atomic for each id, in the
// order given. Repeated and out-of-range ids are written as they come, so the slot test can feed
// them to the model.
std::vector<std::uint8_t> HeadSet(std::initializer_list<std::int32_t> ids) {
  chunkwriter::AtomicGroupRecord r;
  chunkwriter::GeometryRecord g;
  g.targets.push_back({{{0, 170, 0}, {10, 170, 0}, {0, 180, 0}}, {}, std::nullopt});
  g.triangles = {{0, 1, 2, 0}};
  g.materials = {chunkwriter::MaterialRecord{}};
  r.geometries.push_back(g);
  // The atomics all sit on frame 0 and use geometry 0; what tells them apart is the id in their
  // extension data.
  for (std::int32_t id : ids) r.atomics.push_back({0, 0, 5, makedata::AtomicUserIdSubChunks(id)});
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

// A ponytail of `segments` atomics on frames of their own, with the segment ids.
std::vector<std::uint8_t> Ponytail(int segments) {
  // The geometry is a triangle reaching 4 units along x from the segment's origin, and the
  // segments share it.
  chunkwriter::AtomicGroupRecord r;
  chunkwriter::GeometryRecord g;
  g.targets.push_back({{{0, 0, -1}, {0, 0, 1}, {4, 0, 0}}, {}, std::nullopt});
  g.triangles = {{0, 1, 2, 0}};
  g.materials = {chunkwriter::MaterialRecord{}};
  r.geometries.push_back(g);
  for (int i = 0; i < segments; ++i) {
    chunkwriter::FrameRecord f;
    f.parent = 0;
    r.frames.push_back(f);
    // Frame 0 is the parent, so segment i sits on frame i + 1. With 8 segments the atomics use
    // frames 1 to 8 and the ids run from kHairSegmentId to kHairSegmentId + 7.
    r.atomics.push_back({i + 1, 0, 5, makedata::AtomicUserIdSubChunks(kHairSegmentId + i)});
  }
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

// A model without a skeleton: one plain atomic.
std::vector<std::uint8_t> PlainModel() { return HeadSet({65535}); }

// Takes each case through a whole life: build, setup, five frames, both kinds of render, destroy.
// The count of live engine objects is taken before the model exists and compared after its scope
// ends, so an object left over by one case shows under that case's trace.
TEST_F(PlayerModelTest, EachBodyWithEachHeadSetBuildsSetsUpUpdatesAndRenders) {
  for (const player_test::BodyCase& c : player_test::BodyCases()) {
    SCOPED_TRACE(c.body + " " + c.heads);
    const std::size_t before = live();
    {
      PlayerModel model;
      ASSERT_EQ(model.buildFromFiles(source(), c.body.c_str(), c.heads.c_str(), c.ponytail, c.preset, false), 0);
      // A second build on a built model answers 1, neither success nor the -1 of a failure, and
      // the model stays usable: the setup that follows still succeeds.
      EXPECT_EQ(model.buildFromFiles(source(), c.body.c_str(), c.heads.c_str(), c.ponytail, c.preset, false), 1);
      ASSERT_EQ(model.setup(&set()), 0);
      EXPECT_EQ(model.headCount(), makedata::kPlayerHeadVariants);
      EXPECT_EQ(model.selectedHead(), 0);
      // Preset -1 means no ponytail and so no segments. Otherwise the count comes from the sample
      // data, for example entry 2 for the man's head set 4.
      EXPECT_EQ(model.ponytail().segmentCount(), c.preset >= 0 ? makedata::kPonytailSegments[c.preset] : 0);
      // The face: a source of the four expressions and a target of its size.
      ASSERT_NE(model.morphTarget(), nullptr);
      EXPECT_GE(model.morphTargetCount(), 4);
      // Every atomic of the body, the shown head with it, is the model's.
      int atomics = 0;
      for (Atomic* a : scene_test::AtomicsOf(model.body())) {
        EXPECT_EQ(AtomicOwner::kind(a), kAtomicOwnerPlayer);
        EXPECT_EQ(AtomicOwner::owner(a), &model);
        ++atomics;
      }
      EXPECT_GE(atomics, 2);
      // Showing a head means putting its atomic into the body's group, which is why the loop above
      // meets it among the body's atomics.
      EXPECT_EQ(model.head(0)->group, model.body());
      model.playAnimation(player_test::kIdle, 0, 1, true, false);
      // The clock is advanced before each update, here by 0.02 for five frames, or 0.1 in all, so
      // the pose checked below comes from the playing animation.
      for (int i = 0; i < 5; ++i) {
        model.advanceClock(0.02f);
        model.update();
      }
      EXPECT_EQ(model.render(true), 0);
      EXPECT_EQ(model.render(false), 0);
      // Standing on the ground, head up, the shorter women too.
      EXPECT_GT(model.boneMatrix(player_bone::kHead)->pos.y, 130);
      EXPECT_LT(model.boneMatrix(player_bone::kRightFoot)->pos.y, 30);
      // Destroying here and again through the destructor at the end of the scope must be harmless,
      // and a destroyed model refuses setup.
      EXPECT_EQ(model.destroy(), 0);
      EXPECT_FALSE(model.isBuilt());
      EXPECT_EQ(model.setup(&set()), -1);
    }
    EXPECT_EQ(live(), before);
  }
}

// The ids show how slots are given: a head goes to slot id - 20, so 25, 20 and 22 land in slots 5,
// 0 and 2. The second 20 finds its slot taken and 7 falls outside the range, which leaves three
// heads out of five atomics.
TEST_F(PlayerModelTest, HeadsTakeTheSlotsOfTheirIdsAndOneIsShown) {
  const std::size_t before = live();
  {
    AtomicGroupHandle body, heads;
    ASSERT_EQ(body.readFile("data\\player\\maleh.chr", false), 0);
    ASSERT_TRUE(ReadHolder(heads, HeadSet({25, 20, 22, 20, 7})));
    PlayerModel model;
    ASSERT_EQ(model.buildFromLoaded(body, heads, nullptr, -1), 0);
    ASSERT_EQ(model.setup(&set()), 0);
    EXPECT_EQ(model.headCount(), 3);
    for (int i = 0; i < PlayerModel::kMaxHeads; ++i)
      EXPECT_EQ(model.head(i) != nullptr, i == 0 || i == 2 || i == 5) << i;
    EXPECT_EQ(model.selectedHead(), 0);
    EXPECT_EQ(model.head(0)->group, model.body());
    // A head that is not shown belongs to no group, so drawing the body passes it by. The model
    // still has to free it, and the live count at the end checks that.
    EXPECT_EQ(model.head(5)->group, nullptr);
    // Slot 1 is empty because no atomic has id 21; 12 and -1 name no slot. The refused calls leave
    // the selection as it was, and the next call then swaps heads 0 and 5 in the group.
    EXPECT_EQ(model.selectHead(1), -1);
    EXPECT_EQ(model.selectHead(12), -1);
    EXPECT_EQ(model.selectHead(-1), -1);
    EXPECT_EQ(model.selectHead(5), 0);
    EXPECT_EQ(model.selectedHead(), 5);
    EXPECT_EQ(model.head(5)->group, model.body());
    EXPECT_EQ(model.head(0)->group, nullptr);
    // Hidden heads go with the model all the same.
  }
  EXPECT_EQ(live(), before);
}

// Each row breaks one step of the build while the inputs of the earlier steps are good, so a later
// row has more loaded objects to give back when it fails.
TEST_F(PlayerModelTest, AFailingStepGivesMinusOneAndLeavesNothing) {
  put("player\\plain.chr", PlainModel());
  put("player\\broken.hds", {1, 2, 3, 4});
  put("player\\broken.dff", {9, 9});
  put("player\\tail.dff", Ponytail(8));
  const struct {
    const char *body, *heads, *ponytail;
    int preset;
  } cases[] = {
      {"missing", "maleh01", nullptr, -1},  // no body
      {"maleh", "missing", nullptr, -1},    // no head set
      {"maleh", "broken", nullptr, -1},     // a head set that does not read
      {"maleh", "maleh01", "missing", 0},   // no ponytail
      {"maleh", "maleh01", "broken", 1},    // a ponytail that does not read
      {"maleh", "maleh01", "maleh01", 3},   // no such preset
      {"plain", "maleh01", nullptr, -1},    // a body without a skeleton
      {nullptr, "maleh01", nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.body != nullptr ? c.body : "(null)") + " " + c.heads);
    const std::size_t before = live();
    {
      PlayerModel model;
      EXPECT_EQ(model.buildFromFiles(source(), c.body, c.heads, c.ponytail, c.preset, false), -1);
      EXPECT_FALSE(model.isBuilt());
      // The model is still alive here, so a matching count proves that the failed build freed its
      // own loads and did not leave them to the destructor.
      EXPECT_EQ(live(), before);
      EXPECT_EQ(model.destroy(), 0);
      EXPECT_EQ(model.setup(&set()), -1);
    }
    EXPECT_EQ(live(), before);
  }
  // A ponytail name without a preset reads no ponytail at all.
  PlayerModel model;
  EXPECT_EQ(model.buildFromFiles(source(), "maleh", "maleh01", "missing", -1, false), 0);
  EXPECT_FALSE(model.ponytail().model().isValid());
}

// Ten slots less the model's own four leave room for six frames. The steps fill them, then try a
// seventh frame, a repeat, and a detach followed by a new attach.
TEST_F(PlayerModelTest, AttachmentsHoldTenFramesAndTheSameFrameOnce) {
  PlayerModel model;
  ASSERT_TRUE(build(model));
  // The hands and feet take four slots.
  EXPECT_EQ(model.attachmentCount(), 4);
  std::vector<Frame*> frames;
  for (int i = 0; i < 7; ++i) frames.push_back(CreateFrame());
  EXPECT_EQ(model.attach(frames[0], 999), -1);  // no such bone
  EXPECT_EQ(model.attach(nullptr, player_bone::kHead), -1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(model.attach(frames[std::size_t(i)], player_bone::kHead), 0) << i;
  EXPECT_EQ(model.attachmentCount(), 10);
  EXPECT_EQ(model.attach(frames[6], player_bone::kHead), -1);  // the eleventh
  // The model is full, yet this gives 0 and the count stays at 10: a frame already attached is
  // recognised before the lack of room matters.
  EXPECT_EQ(model.attach(frames[2], player_bone::kChest), 0);  // already there
  EXPECT_EQ(model.attachmentCount(), 10);
  // Detaching frees one slot and a second detach finds nothing. The freed slot then goes to
  // frames[6], so the model is full again.
  EXPECT_EQ(model.detach(frames[2]), 0);
  EXPECT_EQ(model.detach(frames[2]), -1);
  EXPECT_EQ(model.attach(frames[6], player_bone::kHead), 0);
  // A frame follows its bone with the offset it had when attached.
  const Vec3 lift{0, 10, 0};
  // The lift has to be set before the attach, since the offset is taken at that moment. The frame
  // is detached here, and frames[0] must give up its slot before it can return.
  TranslateFrame(frames[2], &lift, kCombineReplace);
  ASSERT_EQ(model.attach(frames[2], player_bone::kHead), -1);  // full again
  ASSERT_EQ(model.detach(frames[0]), 0);
  ASSERT_EQ(model.attach(frames[2], player_bone::kHead), 0);
  model.place(300, -200, 90, 0);
  model.advanceClock(0.02f);
  model.update();
  const Matrix* head = model.boneMatrix(player_bone::kHead);
  // The offset (0, 10, 0) carried by the head's matrix is ten times its up axis plus its position,
  // so the check holds however the head is tilted.
  const Vec3 expected = head->up * 10 + head->pos;
  const Vec3 at = GetFrameModelMatrix(frames[2])->pos;
  EXPECT_NEAR(at.x, expected.x, 1e-3f);
  EXPECT_NEAR(at.y, expected.y, 1e-3f);
  EXPECT_NEAR(at.z, expected.z, 1e-3f);
  // This drops the model's own four hand and foot frames as well, hence 0 and not 4. It comes
  // before the frames are destroyed, so that the model holds no pointer to a frame that is gone.
  model.detachAll();
  EXPECT_EQ(model.attachmentCount(), 0);
  for (Frame* f : frames) DestroyFrame(f);
}

TEST_F(PlayerModelTest, RacketsGoInEitherHandFromTheirSlots) {
  // The slots take pointers to these holders, so they are declared before the model and outlive
  // it.
  ModelHolder rackets[2];
  ASSERT_EQ(LoadAccessoryModel(rackets[0], source(), "rck01", false), 0);
  ASSERT_EQ(ShareAccessoryModel(rackets[1], rackets[0]), 0);
  PlayerModel model;
  ASSERT_TRUE(build(model));
  EXPECT_EQ(model.setRacketSlot(11, &rackets[0]), -1);
  EXPECT_EQ(model.setRacketSlot(-1, &rackets[0]), -1);
  ASSERT_EQ(model.setRacketSlot(0, &rackets[0]), 0);
  ASSERT_EQ(model.setRacketSlot(3, &rackets[1]), 0);
  // Filling slots puts nothing in a hand; that takes selectRacket.
  EXPECT_FALSE(model.hasRacket());
  EXPECT_EQ(model.selectRacket(11, true), -1);
  // Standing away from the origin and turned, the model cannot pass the grip checks with a racket
  // that was left at the origin.
  model.place(-500, 100, 30, 0);
  for (bool right : {true, false}) {
    SCOPED_TRACE(right);
    // The right hand takes slot 0 first, then the left takes slot 3. The second selection replaces
    // the first, so one racket is held at a time and the attachment count below is 4 + 1.
    ASSERT_EQ(model.selectRacket(right ? 0 : 3, right), 0);
    EXPECT_TRUE(model.hasRacket());
    EXPECT_EQ(model.currentRacketHolder(), right ? &rackets[0] : &rackets[1]);
    EXPECT_EQ(model.racketFrame(), GetGroupFrame(model.currentRacketHolder()->model.group()));
    model.advanceClock(0.02f);
    model.update();
    const Matrix* hand = model.boneMatrix(right ? player_bone::kRightHand : player_bone::kLeftHand);
    const Vec3 grip = GetFrameWorldMatrix(model.racketFrame())->pos;
    EXPECT_NEAR(grip.x, hand->pos.x, 1e-3f);
    EXPECT_NEAR(grip.y, hand->pos.y, 1e-3f);
    EXPECT_NEAR(grip.z, hand->pos.z, 1e-3f);
    // The hand's own frame is where the racket is.
    const Vec3 frame = GetFrameWorldMatrix(model.handFrame(right))->pos;
    EXPECT_NEAR(frame.x, grip.x, 1e-3f);
  }
  // Two hands, five attachments: the racket left the right hand.
  EXPECT_EQ(model.attachmentCount(), 5);
  // An empty slot is selected with nothing in hand.
  EXPECT_EQ(model.selectRacket(5, true), 0);
  EXPECT_FALSE(model.hasRacket());
  EXPECT_EQ(model.currentRacketHolder(), nullptr);
  EXPECT_EQ(model.attachmentCount(), 4);
  // The model does not own what its slots point to, so both holders keep their models after it is
  // destroyed.
  model.destroy();
  for (ModelHolder& r : rackets) EXPECT_TRUE(r.model.isValid());
}

// A model has either a shadow body of its own or one shared from another model, and having one
// refuses the other. Here a owns the body and b borrows it.
TEST_F(PlayerModelTest, ShadowBodyFollowsTheSkeletonOwnOrShared) {
  put("player\\shadow.dff", PlainModel());
  const std::size_t before = live();
  {
    PlayerModel a, b;
    EXPECT_EQ(a.loadShadowBody(source(), "shadow"), -1);  // not built
    ASSERT_TRUE(build(a));
    ASSERT_TRUE(build(b));
    EXPECT_EQ(a.loadShadowBody(source(), "missing"), -1);
    ASSERT_EQ(a.loadShadowBody(source(), "males"), 0);  // the game's shadow body
    // The file exists and would read, so the -1 comes from a already having a shadow body. The
    // same holds for b below, once it has the shared one.
    EXPECT_EQ(a.loadShadowBody(source(), "shadow"), -1);
    EXPECT_EQ(a.setSharedShadowBody(a.shadowBody()), -1);
    ASSERT_EQ(b.setSharedShadowBody(a.shadowBody()), 0);
    EXPECT_EQ(b.shadowBody(), a.shadowBody());
    EXPECT_EQ(b.loadShadowBody(source(), "shadow"), -1);
    // Sharing alone leaves the skin on a's skeleton. bindShadowBody moves it to b's, so a model
    // that shares a body has to bind it before the body can follow its pose.
    for (Atomic* s : scene_test::AtomicsOf(a.shadowBody()->group())) EXPECT_EQ(GetSkinHierarchy(s), a.hierarchy());
    ASSERT_EQ(b.bindShadowBody(), 0);
    for (Atomic* s : scene_test::AtomicsOf(a.shadowBody()->group())) EXPECT_EQ(GetSkinHierarchy(s), b.hierarchy());
    b.place(200, 300, 45, 0);
    b.advanceClock(0.02f);
    b.update();
    // The frame is the shared body's own, read through a, but it was b's update that moved it to
    // b's root.
    const Matrix* shadow = GetFrameModelMatrix(GetGroupFrame(a.shadowBody()->group()));
    EXPECT_NEAR(shadow->pos.x, b.rootPosition().x, 1e-3f);
    EXPECT_NEAR(shadow->pos.z, b.rootPosition().z, 1e-3f);
    b.destroy();  // a shared body stays its owner's
    EXPECT_TRUE(a.shadowBody()->isValid());
  }
  EXPECT_EQ(live(), before);
}

TEST_F(PlayerModelTest, FaceBlendsOnlyIntoATargetOfItsOwnSize) {
  PlayerModel model;
  ASSERT_TRUE(build(model));
  if (model.morphTarget() == nullptr || model.morphSource() == nullptr) {
    // A body without the face's target keeps working, the face untouched.
    EXPECT_EQ(model.showMorphTarget(0), 0);
    // Fading to target 1 is accepted when the model has at least one morph target, even though
    // there is no face to blend. The clock and updates below must then end without a fade in
    // progress.
    EXPECT_EQ(model.fadeToMorphTarget(1, 4), model.morphTargetCount() >= 1 ? 0 : -1);
    model.setMorphActive(true);
    for (int i = 0; i < 5; ++i) {
      model.advanceClock(0.1f);
      model.update();
    }
    EXPECT_FALSE(model.isMorphFading());
    return;
  }
  const Geometry* source = model.morphSource()->geometry;
  const Geometry* target = model.morphTarget()->geometry;
  ASSERT_GE(model.morphTargetCount(), 4);
  EXPECT_EQ(model.morphSource()->group, nullptr);  // never drawn
  // The highest index accepted equals the count: with 4 targets, 4 passes and 5 gives -1.
  EXPECT_EQ(model.showMorphTarget(model.morphTargetCount()), 0);
  EXPECT_EQ(model.showMorphTarget(model.morphTargetCount() + 1), -1);
  // Showing target 1 copies its positions into the drawn geometry and makes it the start of the
  // fade that follows.
  ASSERT_EQ(model.showMorphTarget(1), 0);
  EXPECT_EQ(target->morphTargets[0].positions[0].x, source->morphTargets[1].positions[0].x);
  model.setMorphActive(true);
  ASSERT_EQ(model.fadeToMorphTarget(2, 2.0f), 0);
  EXPECT_TRUE(model.isMorphFading());
  // The fade rate is 2 per second, so 0.25 seconds give a weight of 0.5 and each vertex lies
  // midway between targets 1 and 2.
  model.advanceClock(0.25f);
  model.update();
  EXPECT_NEAR(model.morphWeight(), 0.5f, 1e-5f);
  for (int v = 0; v < target->vertexCount; ++v) {
    const Vec3 a = source->morphTargets[1].positions[v], b = source->morphTargets[2].positions[v];
    EXPECT_NEAR(target->morphTargets[0].positions[v].y, (a.y + b.y) / 2, 1e-3f);
  }
  // Another 0.3 seconds would bring the weight to 0.5 + 0.6 = 1.1; it stops at exactly 1 and the
  // fade ends.
  model.advanceClock(0.3f);
  model.update();
  EXPECT_FALSE(model.isMorphFading());
  EXPECT_EQ(model.morphWeight(), 1.0f);
}

// A skeleton whose nodes of these ids carry other ids.
void Rename(AnimHierarchy* h, std::initializer_list<std::int32_t> ids) {
  // Adding 10000 keeps the node and its place in the hierarchy, so the skin still fits and just
  // the search by id fails.
  for (std::int32_t i = 0; i < h->nodeCount; ++i)
    for (std::int32_t id : ids)
      if (h->nodes[i].nodeId == id) h->nodes[i].nodeId = 10000 + id;
}

TEST_F(PlayerModelTest, BonesTheBodyLacksSkipTheStepsThatNeedThem) {
  struct Case {
    std::initializer_list<std::int32_t> missing;
    bool twist, look, ponytail;
  } cases[] = {
      {{player_bone::kHead, 3, 4, player_bone::kNeck, player_bone::kSpineLow, player_bone::kSpineMid,
        player_bone::kChest},
       false,
       false,
       false},
      {{3, 4}, true, true, true},                                         // the head alone turns
      {{player_bone::kNeck}, true, true, false},                          // no ponytail step
      {{player_bone::kSpineLow, player_bone::kChest}, true, true, true},  // the other two twist
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing.size());
    PlayerModel model;
    ASSERT_EQ(model.buildFromFiles(source(), "femhb1", "femh01", "pony03", 1, false), 0);
    // The renaming has to fall between build, which creates the skeleton, and setup, so that setup
    // already meets the changed ids.
    Rename(model.hierarchy(), c.missing);
    ASSERT_EQ(model.setup(&set()), 0);
    EXPECT_EQ(model.setTorsoTwist(40), c.twist ? 0 : -1);
    model.playAnimation(player_test::kRun, 0, 1, true, false);
    model.enableLookAt(true);
    model.place(0, 0, 0, 0);
    // Forty frames of 0.02 seconds give the look weight and the ponytail time to leave zero. The
    // look target is set again on each frame.
    for (int i = 0; i < 40; ++i) {
      model.setLookTarget({0, 160, 700});
      model.advanceClock(0.02f);
      model.update();
    }
    EXPECT_EQ(model.lookWeight() > 0, c.look);
    // A skipped ponytail step leaves the angles at exactly zero, so the largest angle seen tells
    // whether the step ran.
    float moved = 0;
    for (int s = 0; s < model.ponytail().segmentCount(); ++s)
      moved = std::max(moved, std::fabs(model.ponytail().angle2(s)));
    EXPECT_EQ(moved > 0, c.ponytail);
    // The hands and feet still follow their bones.
    EXPECT_GT(model.footSpeed(true), 0);
    EXPECT_EQ(model.render(false), 0);
  }
}

TEST_F(PlayerModelTest, PonytailHangsFromTheHeadAndSwingsWithIt) {
  put("player\\tail.dff", Ponytail(8));
  put("player\\short.dff", Ponytail(2));
  {
    PlayerModel model;
    ASSERT_EQ(model.buildFromFiles(source(), "maleh", "maleh01", "short", 0, false), 0);
    // The model file limits the chain: segments without an atomic of their own are not counted,
    // whatever the preset asks for.
    EXPECT_EQ(model.ponytail().segmentCount(), 2);  // two segment atomics
  }
  for (int preset = 0; preset < kHairPresetCount; ++preset) {
    SCOPED_TRACE(preset);
    PlayerModel model;
    ASSERT_EQ(model.buildFromFiles(source(), "maleh", "maleh01", "tail", preset, false), 0);
    ASSERT_EQ(model.setup(&set()), 0);
    const HairChain& hair = model.ponytail();
    // The eight atomics of this tail are enough for each preset, so here the preset's count
    // decides.
    ASSERT_EQ(hair.segmentCount(), kHairPresets[preset].count);
    model.playAnimation(player_test::kIdle, 0, 1, true, false);
    // 150 frames of 0.02 seconds are 3 seconds of idling, in which the swing from the start dies
    // down before the rest pose is measured.
    for (int i = 0; i < 150; ++i) {
      model.advanceClock(0.02f);
      model.update();
    }
    // At rest it hangs from the head: its root is the preset's point on the
    // head bone, its segments end below where they start.
    Vec3 root;
    TransformPoints(&root, &kHairPresets[preset].root, 1, model.boneMatrix(player_bone::kHead));
    EXPECT_LT(Distance3(root, hair.root()), 1e-3f);
    float still = 0;
    for (int s = 0; s < hair.segmentCount(); ++s) still = std::max(still, std::fabs(hair.angle1(s)));
    EXPECT_LT(still, 5.0f);
    // Turning on the spot swings it.
    float swing = 0;
    for (int i = 0; i < 15; ++i) {
      // The yaw grows by 12 degrees a frame, or 600 degrees a second, from 0 to 168. The largest
      // angle over all these frames is kept, as the peak may come before the last one.
      model.setYaw(float(i) * 12);
      model.advanceClock(0.02f);
      model.update();
      for (int s = 0; s < hair.segmentCount(); ++s) swing = std::max(swing, std::fabs(hair.angle1(s)));
    }
    EXPECT_GT(swing, 5.0f);
    // Whatever the model does, the chain stays finite and within its limits.
    std::mt19937 random(99u + unsigned(preset));
    std::uniform_real_distribution<float> turn(0, 360), move(-300, 300), twist(-180, 180), dt(0.005f, 0.04f);
    for (int n = 0; n < 300; ++n) {
      // Every seventh frame the model jumps to a new place at once, the hardest case for a chain
      // that reacts to the movement of its root.
      if (n % 7 == 0) model.place(move(random), move(random), turn(random), 0);
      model.setYaw(turn(random));
      model.setTorsoTwist(twist(random));
      model.requestMove(move(random) * 10, move(random) * 10);
      model.advanceClock(dt(random));
      model.update();
      for (int s = 0; s < hair.segmentCount(); ++s) {
        // Finiteness is asserted first, and fatally, so that a broken value stops the run at the
        // frame where it appears. The limits that follow are those of the single segment.
        ASSERT_TRUE(std::isfinite(hair.angle1(s)) && std::isfinite(hair.angle2(s))) << n;
        ASSERT_GE(hair.angle1(s), kHairPresets[preset].min1[s]);
        ASSERT_LE(hair.angle1(s), kHairPresets[preset].max1[s]);
        ASSERT_LE(hair.angle2(s), kHairPresets[preset].max2[s]);
      }
    }
    EXPECT_EQ(model.render(false), 0);
  }
}

}  // namespace
