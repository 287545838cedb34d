// The animation control: its queue, wait time and default, and the messages
// it records, byte for byte.
#include "game/sim/player/anim_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_model.h"
#include "game/sim/player/player_body.h"
#include "game/sim/replay_buffer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Ids 0 to 95 each get a 0.5 s clip, so they end quickly. The body holds a pointer to the model
// beside it, so a copied fixture would still drive the first one's model.
struct Controlled {
  FakeModel model;
  PlayerBody body;
  AnimControl control;
  Controlled() {
    for (int i = 0; i < 96; ++i) model.clips[i].length = 0.5f;
    body.model = &model;
    control.reset(&body);
  }
  // Steps until the control starts another animation; the one it started.
  int next(int limit = 200) {
    // Only a change of id is noticed; a restart of the same animation counts as no change. The
    // default limit covers 200 steps of 0.02 s, 4 s in all.
    const int was = control.current;
    for (int i = 0; i < limit; ++i) {
      model.advanceClock(0.02f);
      control.update();
      if (control.current != was) return control.current;
    }
    return -1;
  }
};

TEST(AnimControl, PlayNowOfThePlayingAnimationOnlyEmptiesTheQueue) {
  Controlled c;
  c.control.playNow(11, 0, 6, 1.1f, 1, 0);
  c.control.enqueue(12, 0, 6, 1.3f, 0, 0);
  const int blends = c.model.calls["blendToAnimation"];
  const float time = c.model.startTime;
  // Start offset, speed and loop flag all differ from the first call. A restart would raise the
  // blend count and clear the loop flag, and both are checked below.
  c.control.playNow(11, 0.3f, 6, 1.3f, 0, 0);
  EXPECT_EQ(c.control.queueCount, 0);
  EXPECT_EQ(c.model.calls["blendToAnimation"], blends) << "not restarted";
  EXPECT_EQ(c.model.startTime, time);
  EXPECT_TRUE(c.model.looping);
}

TEST(AnimControl, QueueThenWaitTimeThenDefaultInOrder) {
  Controlled c;
  c.control.setDefault(0, 0, 6, 1.3f, 1, 0);
  c.control.playNowThenWait(30, 0, 0.2f, 6, 1.0f);
  c.control.enqueue(31, 0.1f, 6, 1.3f, 0, 0);
  c.control.enqueue(32, 0, 6, 1.3f, 0, 0);
  // The first moves on at its wait time, well before its end.
  int steps = 0;
  const int was = c.control.current;
  while (c.control.current == was && steps < 100) {
    c.model.advanceClock(0.02f);
    c.control.update();
    ++steps;
  }
  EXPECT_EQ(c.control.current, 31);
  // The wait of 0.2 s is ten steps of 0.02 s. The tolerance accepts 8 to 12, because the change
  // can only fall on a whole step.
  EXPECT_NEAR(steps * 0.02f, 0.2f, 0.041f) << "the step after the time was reached";
  EXPECT_FLOAT_EQ(c.model.startAnimTime, 0.1f) << "the queued start time";
  EXPECT_EQ(c.next(), 32);
  EXPECT_EQ(c.next(), 0);
  EXPECT_TRUE(c.model.looping) << "the default loops";
  EXPECT_EQ(c.control.previous, 32);
}

TEST(AnimControl, AFullQueueKeepsItsTenInOrder) {
  Controlled c;
  c.control.play(0, 0, 1.3f, 0, 0);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(c.control.enqueue(30 + i, 0, 6, 1.3f, 0, 0));
  EXPECT_FALSE(c.control.enqueue(50, 0, 6, 1.3f, 0, 0));
  EXPECT_EQ(c.control.queueCount, 10);
  // A 0.5 s clip at speed 1.3 runs for about 0.38 s, some 20 steps, so each change fits well
  // inside the limit of next().
  for (int i = 0; i < 10; ++i) EXPECT_EQ(c.next(), 30 + i) << i;
}

TEST(AnimControlMessages, EachCommandIsRecordedByteForByte) {
  Controlled c;
  struct Recorder : ReplayBuffer {
    std::vector<Bytes> got;
    // The second byte of a message is its full length, header included, so it alone tells how much
    // to copy.
    void record(const std::uint8_t* m) override { got.emplace_back(m, m + m[1]); }
  } recorder;
  c.body.recorder = &recorder;
  c.control.place(1.5f, -2.0f, 270);
  c.control.playNow(24, 0.25f, 6, 1.3f, 1, 0);
  c.control.setFacing(135);
  c.control.setMoveRates(10, -20);
  c.control.enableLookAt(1);
  const float look[3] = {1, 2, 3};
  c.control.setLookTarget(look);
  // Ends the blend by hand, as the test itself does not step the model, so that the next update
  // records the snapshot.
  c.model.blending = false;
  c.control.update();
  // Type and length come first, then little-endian 32-bit values: 1.5 is 0x3FC00000, stored as 0,
  // 0, 0xC0, 0x3F. Three floats and two header bytes make 14.
  const Bytes place = {3, 14, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0x87, 0x43};
  // Six four-byte values and the header make 26: id 24, start 0.25, blend rate 6, speed 1.3, then
  // loop and hold as integers.
  const Bytes blend = {6,    26,   24,   0,    0,    0, 0, 0, 0x80, 0x3E, 0, 0, 0xC0,
                       0x40, 0x66, 0x66, 0xA6, 0x3F, 1, 0, 0, 0,    0,    0, 0, 0};
  const Bytes facing = {16, 6, 0, 0, 0x07, 0x43};
  const Bytes move = {8, 10, 0, 0, 0x20, 0x41, 0, 0, 0xA0, 0xC1};
  const Bytes lookAt = {12, 6, 1, 0, 0, 0};
  const Bytes lookTarget = {11, 14, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40};
  // Asserted, because the indexing up to got[6] would otherwise read past the end of a shorter
  // list.
  ASSERT_GE(recorder.got.size(), 7u);
  EXPECT_EQ(recorder.got[0], place);
  EXPECT_EQ(recorder.got[1], blend);
  EXPECT_EQ(recorder.got[2], facing);
  EXPECT_EQ(recorder.got[3], move);
  EXPECT_EQ(recorder.got[4], lookAt);
  EXPECT_EQ(recorder.got[5], lookTarget);
  EXPECT_EQ(recorder.got[6][0], anim_message::kSnapshot) << "a snapshot once the blend is over";
  EXPECT_EQ(recorder.got[6].size(), 62u);
  for (int type = 3; type <= 18; ++type) EXPECT_GT(anim_message::LengthOf(type), 0) << type;
  EXPECT_EQ(anim_message::LengthOf(2), 0);
  EXPECT_EQ(anim_message::LengthOf(19), 0);

  // Played into another control, the same messages drive its model the same way.
  Controlled d;
  for (const Bytes& m : recorder.got) d.control.applyMessage(m.data());
  EXPECT_EQ(d.model.id, 24);
  EXPECT_FLOAT_EQ(d.model.bodyYaw, 45);
  EXPECT_FLOAT_EQ(d.model.modelYaw, 270);
  EXPECT_EQ(d.model.lookAt, 1);
  EXPECT_FLOAT_EQ(d.model.lookTarget.z, 3);
  EXPECT_TRUE(d.control.moveRequest);
  // A message of a known type with a wrong length is ignored.
  Bytes wrong = facing;
  wrong[1] = 7;
  // The extra byte makes the buffer as long as its length byte claims, so reading all 7 bytes
  // stays inside it.
  wrong.push_back(0);
  d.control.applyMessage(wrong.data());
  EXPECT_FLOAT_EQ(d.model.bodyYaw, 45);
}

}  // namespace
