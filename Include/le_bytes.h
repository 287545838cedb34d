// Little-endian fields of save files, written and read one by one over a
// byte span. A reader past the end reports it instead of reading; callers
// check `ok()` once after a record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Each typed call goes through put, which advances at_, so the order of calls is the record's
// layout. The numbers come out low byte first on any host, while bytes() copies its data as it
// stands. Only a view of the buffer is held, so the buffer must outlive the writer.
class ByteWriter {
 public:
  explicit ByteWriter(std::span<std::uint8_t> out) : out_(out) {}
  void u8(std::uint8_t v) { put(&v, 1); }
  void u16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    put(b, 2);
  }
  void u32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    put(b, 4);
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void bytes(const void* data, std::size_t n) { put(data, n); }
  std::size_t offset() const { return at_; }
  bool ok() const { return ok_; }

 private:
  void put(const void* data, std::size_t n) {
    // The room left is found by subtraction, since at_ + n could wrap for a huge n. A write that
    // does not fit stores nothing and stops all later ones: with 2 bytes left, a u32 fails and a
    // u8 after it is dropped too.
    if (!ok_ || n > out_.size() - at_) {
      ok_ = false;
      return;
    }
    std::memcpy(out_.data() + at_, data, n);
    at_ += n;
  }
  std::span<std::uint8_t> out_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}
  std::uint8_t u8() {
    std::uint8_t b[1] = {0};
    get(b, 1);
    return b[0];
  }
  std::uint16_t u16() {
    std::uint8_t b[2] = {0, 0};
    get(b, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t u32() {
    std::uint8_t b[4] = {0, 0, 0, 0};
    get(b, 4);
    // Each byte is widened to unsigned before the shift; as a signed int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32() { return std::bit_cast<float>(u32()); }
  void bytes(void* data, std::size_t n) { get(data, n); }
  void skip(std::size_t n) {
    if (!ok_ || n > in_.size() - at_) {
      ok_ = false;
      return;
    }
    at_ += n;
  }
  std::size_t offset() const { return at_; }
  bool ok() const { return ok_; }

 private:
  void get(void* data, std::size_t n) {
    if (!ok_ || n > in_.size() - at_) {
      ok_ = false;
      // A failed read hands back zeros, so a caller that checks ok() only after the record never
      // works on uninitialised bytes.
      std::memset(data, 0, n);
      return;
    }
    std::memcpy(data, in_.data() + at_, n);
    at_ += n;
  }
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};
