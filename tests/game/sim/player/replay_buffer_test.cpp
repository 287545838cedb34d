// The rally recorder: whole messages through wraps, seeking to the last
// launch, delivery by listener, refusals that change nothing, and a long
// random run that never cuts a message.
#include "game/sim/replay_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "le_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps a copy of each delivered message in order, so the log does not depend on the buffer's
// bytes afterwards. Byte 1 is the length of the whole message, header included, and sets how much
// is copied.
struct Log : ReplayListener {
  std::vector<Bytes> got;
  void onReplayMessage(const std::uint8_t* m) override { got.emplace_back(m, m + m[1]); }
  int count(int type) const {
    int n = 0;
    for (const Bytes& b : got) n += b[0] == type;
    return n;
  }
};

// Builds a message of a type byte, a length byte counting both header bytes, and filler. The
// length must be at least 2, as the header is written unconditionally.
Bytes Message(int type, int length, std::uint8_t fill = 0xAB) {
  Bytes m(static_cast<std::size_t>(length), fill);
  m[0] = static_cast<std::uint8_t>(type);
  m[1] = static_cast<std::uint8_t>(length);
  return m;
}

// The shooter is a 32-bit number right after the header, which beginSeek later hands back. The
// rest of the 78 bytes is zero.
Bytes Launch(int shooter) {
  Bytes m = Message(ReplayBuffer::kLaunch, 78, 0);
  ByteWriter w({m.data() + 2, 4});
  w.i32(shooter);
  return m;
}

// Walks the ring from the reader to the writer as the player would; false on a cut message.
bool WalkWhole(const ReplayBuffer& b) {
  // Starts at the oldest message kept. Each valid message takes at least 2 bytes, so more steps
  // than the capacity mean that the walk has missed the writer and is circling.
  int p = b.readPosition();
  for (int guard = 0; p != b.writePosition(); ++guard) {
    if (guard > b.capacity()) return false;
    const std::uint8_t* d = b.data();
    // The first test must stay first, since it keeps the read of the length byte inside the
    // buffer. A length below 2 would leave the walk standing still or landing inside a header.
    if (p + 2 > b.capacity() || d[p + 1] < 2 || p + d[p + 1] > b.capacity()) return false;
    // A wrap message sends the reader to offset 0 whatever its own length, because the bytes
    // behind it up to the end hold no message.
    p = d[p] == ReplayBuffer::kWrap ? 0 : p + d[p + 1];
  }
  return true;
}

// Steps of a rally: listener 0 (the mode) and listener 1 (a player) each
// write between their markers; the player's key message opens the rally.
void RecordSteps(ReplayBuffer& b, int steps, std::vector<int> launchesAt, int firstKeyAt = 0) {
  // The order within a step matters: a message belongs to the listener named by the marker before
  // it. The key and the type 5 message follow marker 1, and a launch has to follow marker 0.
  for (int s = 0; s < steps; ++s) {
    b.step(0.02f);
    b.writeListenerMarker(1);
    if (s == firstKeyAt) b.record(Message(ReplayBuffer::kKey, 62).data());
    b.record(Message(5, 22).data());
    b.writeListenerMarker(0);
    for (int at : launchesAt)
      if (at == s) b.record(Launch(1).data());
  }
}

TEST(ReplayBufferAllocate, RefusesTooSmallAndReplacesAHeldBuffer) {
  ReplayBuffer b;
  // One byte below the minimum is refused and the minimum itself is accepted, which pins the limit
  // from both sides.
  EXPECT_EQ(b.allocate(ReplayBuffer::kMinCapacity - 1), -1);
  EXPECT_FALSE(b.hasBuffer());
  EXPECT_EQ(b.startRecording(), -1);
  ASSERT_EQ(b.allocate(ReplayBuffer::kMinCapacity), 0);
  ASSERT_EQ(b.allocate(4096), 0);
  EXPECT_EQ(b.capacity(), 4096);
  EXPECT_EQ(b.allocate(10), -1) << "a refused size leaves no buffer behind";
  EXPECT_FALSE(b.hasBuffer());
}

TEST(ReplayBufferRecord, RefusedLengthsAndMarkersChangeNothing) {
  ReplayBuffer b;
  ASSERT_EQ(b.allocate(256), 0);
  b.record(Message(5, 22).data());
  EXPECT_FALSE(b.hasData()) << "not recording";
  ASSERT_EQ(b.startRecording(), 0);
  // Fill close to the end, so that a refused message would have wrapped the ring.
  for (int i = 0; i < 9; ++i) b.record(Message(5, 22).data());
  // The whole ring is compared, not just the part between reader and writer, so a stray write into
  // free space shows too.
  const Bytes before(b.data(), b.data() + b.capacity());
  const int read = b.readPosition(), write = b.writePosition();
  // 0 and 1 are shorter than the header, and 101 is one more than the longest message the random
  // run below records. Nine messages of 22 bytes fill 198 of 256, so 101 more would not fit
  // without a wrap.
  for (int length : {0, 1, 101, 255}) {
    // Built with a valid length and then given the bad one. The array grows to 256 bytes so that
    // reading the claimed length, even 255, stays inside it.
    Bytes m = Message(5, 2);
    m[1] = static_cast<std::uint8_t>(length);
    m.resize(256, 0);
    b.record(m.data());
  }
  EXPECT_EQ(b.writeListenerMarker(5), -1);
  EXPECT_EQ(b.writeListenerMarker(-1), -1);
  EXPECT_EQ(Bytes(b.data(), b.data() + b.capacity()), before);
  EXPECT_EQ(b.readPosition(), read);
  EXPECT_EQ(b.writePosition(), write);
  EXPECT_FALSE(b.wrapped());
}

TEST(ReplayBufferRecord, WrappingKeepsWholeMessagesAndOnlyTheNewest) {
  ReplayBuffer b;
  ASSERT_EQ(b.allocate(300), 0);
  ASSERT_EQ(b.startRecording(), 0);
  for (int i = 0; i < 40; ++i) {
    // The fill byte is the message's number, which survives from byte 2 on. Lengths vary between
    // 10 and 69, so the wrap does not fall on a regular boundary.
    b.record(Message(5 + i % 10, 10 + (i * 7) % 60, static_cast<std::uint8_t>(i)).data());
    ASSERT_TRUE(WalkWhole(b)) << i;
  }
  EXPECT_TRUE(b.wrapped());
  // The oldest message kept is recent: its fill byte names it.
  const int oldest = b.data()[b.readPosition() + 2];
  // Messages 33 to 39 take 274 of the 300 bytes and number 32 would need 54 more, so the oldest
  // one kept is well above 25.
  EXPECT_GT(oldest, 25);
}

TEST(ReplayBufferSeek, ASingleShotRallyCannotBeSought) {
  ReplayBuffer b;
  ASSERT_EQ(b.allocate(65536), 0);
  Log mode, player;
  b.setListener(0, &mode);
  b.setListener(1, &player);
  ASSERT_EQ(b.startRecording(), 0);
  // The single launch at index 60 leaves more than the 40 steps asked for in front of it, so the
  // refusal comes from the lack of an earlier launch and not from a short recording.
  RecordSteps(b, 120, {60});
  b.stop();
  int start = 0, shooter = 0;
  EXPECT_EQ(b.beginSeek(40, &start, &shooter), -1);
  // A refused seek must leave the buffer idle, not half way into seeking.
  EXPECT_EQ(b.state(), ReplayBuffer::kIdle);
}

TEST(ReplayBufferSeek, SeeksBeforeTheLastLaunchAndKeyMessagesReachListenersOnlyWhileSeeking) {
  ReplayBuffer b;
  ASSERT_EQ(b.allocate(65536), 0);
  Log mode, player;
  b.setListener(0, &mode);
  b.setListener(1, &player);
  ASSERT_EQ(b.startRecording(), 0);
  // Launches at indices 10 and 100, and the player's only key message at index 2. Both the key and
  // the first launch therefore lie in the part that is sought through.
  RecordSteps(b, 150, {10, 100}, 2);
  b.stop();
  int start = 0, shooter = -1;
  ASSERT_EQ(b.beginSeek(40, &start, &shooter), 0);
  // Steps are counted from 1 here, so the launch at index 100 is step 101, and the seek ends 40
  // steps before it, at 61.
  EXPECT_EQ(start, 101 - 40);
  EXPECT_EQ(shooter, 1);
  int steps = 0;
  while (b.state() == ReplayBuffer::kSeeking) {
    ASSERT_EQ(b.step(0.02f), 0);
    ++steps;
  }
  // One call to step passes one recorded step while seeking, so the number of calls equals the
  // start.
  EXPECT_EQ(steps, start);
  EXPECT_EQ(player.count(ReplayBuffer::kKey), 1);
  EXPECT_EQ(mode.count(ReplayBuffer::kLaunch), 1) << "the first launch starts listener 0";
  // Cleared so that the counts below cover the playback alone.
  player.got.clear();
  mode.got.clear();

  // A key message recorded during the played part stays with the seek.
  ASSERT_EQ(b.beginPlayback(65), 0);
  while (b.state() == ReplayBuffer::kPlaying) ASSERT_EQ(b.step(0.02f), 0);
  EXPECT_EQ(player.count(0), 65) << "every frame marker reaches every listener";
  EXPECT_EQ(player.count(5), 65);
  EXPECT_EQ(player.count(ReplayBuffer::kKey), 0);
  EXPECT_EQ(mode.count(ReplayBuffer::kLaunch), 1) << "the last launch is replayed";
}

// A player that writes its full state every step: the seek positions it with
// the first key message, and the playback then skips every key message while
// delivering the rest.
TEST(ReplayBufferPlay, KeyMessagesRecordedInThePlayedPartAreSkipped) {
  ReplayBuffer b;
  ASSERT_EQ(b.allocate(65536), 0);
  Log mode, player;
  b.setListener(0, &mode);
  b.setListener(1, &player);
  ASSERT_EQ(b.startRecording(), 0);
  // RecordSteps writes only one key message, so this loop writes its own, one in each step, on
  // both sides of the point where playback begins.
  for (int s = 0; s < 150; ++s) {
    b.step(0.02f);
    b.writeListenerMarker(1);
    b.record(Message(ReplayBuffer::kKey, 62).data());
    b.record(Message(5, 22).data());
    b.writeListenerMarker(0);
    if (s == 10 || s == 100) b.record(Launch(1).data());
  }
  b.stop();
  int start = 0, shooter = -1;
  ASSERT_EQ(b.beginSeek(40, &start, &shooter), 0);
  while (b.state() == ReplayBuffer::kSeeking) ASSERT_EQ(b.step(0.02f), 0);
  EXPECT_GT(player.count(ReplayBuffer::kKey), 0) << "the seek delivers them";
  // The seek has delivered key messages to this log, so without clearing it the count of 0 below
  // could not hold.
  player.got.clear();
  mode.got.clear();
  ASSERT_EQ(b.beginPlayback(65), 0);
  while (b.state() == ReplayBuffer::kPlaying) ASSERT_EQ(b.step(0.02f), 0);
  EXPECT_EQ(player.count(5), 65);
  EXPECT_EQ(player.count(ReplayBuffer::kKey), 0);
  EXPECT_EQ(mode.count(ReplayBuffer::kLaunch), 1) << "a launch is a key message of the mode, and is played";
}

TEST(ReplayBufferPlay, AMarkerOutsideTheListenersSelectsNoneAndABrokenLengthStopsTheBuffer) {
  Log player;
  int start = 0, shooter = 0;
  // A marker for listener 7 (as a damaged or foreign stream may hold) and a message after it.
  Bytes marker = Message(ReplayBuffer::kListener, 6, 0);
  ByteWriter w({marker.data() + 2, 4});
  // writeListenerMarker refuses such a number, so the marker is built by hand and passed in
  // through record, which checks only the message and not the listener it names.
  w.i32(7);
  ReplayBuffer c;
  ASSERT_EQ(c.allocate(1024), 0);
  c.setListener(1, &player);
  ASSERT_EQ(c.startRecording(), 0);
  for (int s = 0; s < 3; ++s) {
    c.step(0.02f);
    c.writeListenerMarker(1);
    if (s == 0) c.record(Message(ReplayBuffer::kKey, 62).data());
    // Written after the valid marker for listener 1, so it takes the selection away from the
    // player for the rest of this step. The next step's own marker gives it back.
    if (s == 1) c.record(marker.data());
    c.record(Message(9, 6).data());
    c.writeListenerMarker(0);
    c.record(Launch(1).data());
  }
  c.stop();
  ASSERT_EQ(c.beginSeek(1, &start, &shooter), 0);
  while (c.state() == ReplayBuffer::kSeeking) ASSERT_EQ(c.step(0.02f), 0);
  // Asks for more steps than the recording has left, so the loop below ends only if the buffer
  // leaves kPlaying by itself.
  ASSERT_EQ(c.beginPlayback(5), 0);
  while (c.state() == ReplayBuffer::kPlaying) c.step(0.02f);
  // The log is not cleared between seek and playback, so the count covers all three steps: the
  // first and third are heard, the second is not.
  EXPECT_EQ(player.count(9), 2) << "of three, the one after the bad marker reaches nobody";

  // A length byte of 0 in the stream: the reader stops instead of standing still.
  ReplayBuffer d;
  ASSERT_EQ(d.allocate(1024), 0);
  d.setListener(1, &player);
  ASSERT_EQ(d.startRecording(), 0);
  for (int s = 0; s < 3; ++s) {
    d.step(0.02f);
    d.writeListenerMarker(1);
    d.record(Message(ReplayBuffer::kKey, 62).data());
    d.writeListenerMarker(0);
    d.record(Launch(1).data());
  }
  d.stop();
  ASSERT_EQ(d.beginSeek(1, &start, &shooter), 0);
  // Skips the 6-byte message the reader stands on and zeroes the length byte of the one after it.
  // The first message stays intact, so the error is met in the middle of a step. The cast is
  // needed because data() gives read-only access.
  const_cast<std::uint8_t*>(d.data())[d.readPosition() + 6 + 1] = 0;
  EXPECT_EQ(d.step(0.02f), -1);
  EXPECT_EQ(d.state(), ReplayBuffer::kIdle);
}

TEST(ReplayBufferProperty, RandomRecordSeekAndPlayNeverCutsAMessageNorPassesTheWriter) {
  // A fixed seed gives the same sequence on each run, so the run and step numbers printed on a
  // failure lead back to the same case.
  std::mt19937 random(4711);
  for (int run = 0; run < 40; ++run) {
    ReplayBuffer b;
    // Capacities run from 512 to 4607 bytes, so some runs wrap many times and others hold much of
    // their recording.
    ASSERT_EQ(b.allocate(512 + static_cast<int>(random() % 4096)), 0);
    Log mode, player;
    b.setListener(0, &mode);
    b.setListener(1, &player);
    ASSERT_EQ(b.startRecording(), 0);
    const int steps = 20 + static_cast<int>(random() % 300);
    for (int s = 0; s < steps; ++s) {
      b.step(0.02f);
      b.writeListenerMarker(1);
      if (random() % 8 == 0) b.record(Message(ReplayBuffer::kKey, 62).data());
      // Zero to three messages a step, with types 5 to 18 and lengths 2 to 100, the shortest being
      // a bare header.
      for (int k = static_cast<int>(random() % 4); k > 0; --k)
        b.record(Message(5 + static_cast<int>(random() % 14), 2 + static_cast<int>(random() % 99)).data());
      b.writeListenerMarker(0);
      if (random() % 12 == 0) b.record(Launch(1).data());
      ASSERT_TRUE(WalkWhole(b)) << run << " " << s;
    }
    b.stop();
    int start = 0, shooter = 0;
    const int before = static_cast<int>(random() % 30);
    // A refusal is a valid outcome here, for instance when the ring holds too few launches, so the
    // run is skipped and not failed.
    if (b.beginSeek(before, &start, &shooter) != 0) continue;
    for (int guard = 0; b.state() == ReplayBuffer::kSeeking && guard < 10000; ++guard) {
      // Only a negative result counts as a failure while seeking; the playback loop below demands
      // exactly 0.
      ASSERT_GE(b.step(0.02f), 0);
      ASSERT_TRUE(WalkWhole(b));
    }
    if (b.beginPlayback(65) != 0) continue;
    // The guard lies above the 65 steps asked for, so it does not cut a proper playback short but
    // keeps a stuck one from hanging the test.
    for (int guard = 0; b.state() == ReplayBuffer::kPlaying && guard < 100; ++guard) {
      ASSERT_EQ(b.step(0.02f), 0);
      ASSERT_TRUE(WalkWhole(b)) << "the reader stays behind the writer";
    }
    for (const Bytes& m : player.got) ASSERT_EQ(m.size(), m[1]);
  }
}

}  // namespace
