/*
 * Sends keyboard and joystick binding records through in-memory streams and checks the exact
 * bytes. A record starts with a pointer to its operations, which goes out as four zero bytes and
 * is left alone on reading. Each test writes a record, reads the bytes into a second record that
 * points at another operations table, then writes that one and expects the same bytes again. A
 * stream one byte too short must fail and leave the checked field of the target unchanged.
 */
#include "app/ports/binding_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"

namespace {

class BindingStreamTest : public test_support::EngineFixture {
 protected:
  // Writes with `write`, returns the bytes the stream received.
  template <typename Record>
  std::vector<uint8_t> written(int (*write)(const void*, BinaryStream*), const Record& record) {
    // The write stream starts without a buffer. CloseStream hands the finished buffer over through
    // out, and from then on it belongs to this function.
    StreamMemory mem{nullptr, 0};
    BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, &mem);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(write(&record, s), 0);
    StreamMemory out{nullptr, 0};
    CloseStream(s, &out);
    // Copy the bytes before EngineFree releases the buffer they sit in.
    std::vector<uint8_t> bytes(out.start, out.start + out.length);
    EngineFree(out.start);
    return bytes;
  }

  template <typename Record>
  int read(int (*readFn)(void*, BinaryStream*), std::vector<uint8_t> bytes, Record& record) {
    // The stream reads straight from the by-value parameter, which stays alive until after
    // CloseStream.
    StreamMemory mem{bytes.data(), static_cast<uint32_t>(bytes.size())};
    BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &mem);
    EXPECT_NE(s, nullptr);
    const int result = readFn(&record, s);
    CloseStream(s, nullptr);
    return result;
  }
};

// Only the address counts: it differs from both real tables, so a read that touched the pointer
// would show.
const BindingStreamOps kOtherOps = {nullptr, nullptr};

}  // namespace

TEST_F(BindingStreamTest, KeyboardRecordStreamsItsDataNotItsOperations) {
  // left, right, up, down, normal, lob, curve left and right, top and back spin, back, special
  const KeyboardBinding b{&kKeyboardBindingOps, 4, 7, 18, 6, 72, 70, 5, 20, 17, 1, 68, 66};
  const std::vector<uint8_t> bytes = written(WriteRecord16, b);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 4, 7, 18, 6, 72, 70, 5, 20, 17, 1, 68, 66}));

  std::vector<uint8_t> hostile = bytes;
  // Garbage in the pointer's four bytes must not reach r.ops, and must come out as zeros when r is
  // written again.
  hostile[0] = hostile[1] = hostile[2] = hostile[3] = 0xAB;
  KeyboardBinding r;
  r.ops = &kOtherOps;
  ASSERT_EQ(read(ReadRecord16, hostile, r), 0);
  EXPECT_EQ(r.ops, &kOtherOps);
  EXPECT_EQ(written(WriteRecord16, r), bytes);

  KeyboardBinding untouched;
  // Fifteen of the sixteen bytes give -1, and left keeps its initial 0.
  EXPECT_EQ(read(ReadRecord16, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), untouched), -1);
  EXPECT_EQ(untouched.left, 0);
}

TEST_F(BindingStreamTest, JoystickRecordStreamsItsDataNotItsOperations) {
  JoystickBinding b;
  b.ops = &kJoystickBindingOps;
  // A value above 255 shows the byte order: 0x11F is written low byte first as 1F 01 00 00.
  b.flags = 0x11F;
  b.buttonCount = 10;
  b.povCount = 1;
  b.axisCount = 2;
  b.pov = 0;
  b.axisX = 0;
  b.axisY = 1;
  b.normal = 0;
  b.lob = 1;
  b.curveLeft = 4;
  b.curveRight = 6;
  b.topSpin = 2;
  b.backSpin = 3;
  b.extra = 7;
  // The last field of the record; -1 fills the final four bytes with 0xFF.
  b.special = -1;
  const std::vector<uint8_t> bytes = written(WriteRecord64, b);
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<uint8_t>{0, 0, 0, 0, 0x1F, 0x01, 0, 0, 10, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

  JoystickBinding r;
  r.ops = &kOtherOps;
  ASSERT_EQ(read(ReadRecord64, bytes, r), 0);
  EXPECT_EQ(r.ops, &kOtherOps);
  EXPECT_EQ(r.flags, 0x11F);
  EXPECT_EQ(r.special, -1);
  EXPECT_EQ(written(WriteRecord64, r), bytes);

  JoystickBinding untouched;
  EXPECT_EQ(read(ReadRecord64, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 63), untouched), -1);
  EXPECT_EQ(untouched.flags, 0);
}
