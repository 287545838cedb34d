// The 96 player animations every character shares, each with its optional
// tag list, loaded in two groups from packed files in "anim": group 1 (ids
// 0..60, the animations of play) at boot, group 2 (61..95, celebrations and
// ceremonies) for each match.
#pragma once

#include <array>
#include <cstdint>

struct Animation;
struct BinaryStream;
struct TagList;
class DataPathSource;

// The file stem of each animation id, in the order the packed files hold them.
inline constexpr int kAnimationCount = 96;
extern const char* const kAnimationStems[kAnimationCount];

class AnimationSet {
 public:
  static constexpr std::uint32_t kGroupPlay = 1;      // ids 0..60, "anims1"
  static constexpr std::uint32_t kGroupCeremony = 2;  // ids 61..95, "anims2"

  AnimationSet() = default;
  ~AnimationSet();
  AnimationSet(const AnimationSet&) = delete;
  AnimationSet& operator=(const AnimationSet&) = delete;

  // Loads a group from anim\<name>.anl: for each id of the group in order an
  // animation chunk, then (optionally) its tag chunk. 0, or -1 when the group
  // is already loaded or the file is missing or short; a failed load keeps
  // nothing of what it read.
  int loadGroupPacked(DataPathSource& source, const char* name, std::uint32_t group);
  // The same from a path.
  int loadGroupFile(const char* path, std::uint32_t group);
  // Destroys the group's animations and tag lists; 0.
  int unloadGroup(std::uint32_t group);
  bool isGroupLoaded(std::uint32_t group) const { return (mask_ & group) != 0; }

  // Null for an id outside 0..95 or not loaded (or without tags).
  Animation* animation(int id) const;
  const TagList* tags(int id) const;

  // The next animation chunk of the stream (other chunks are passed); null on failure.
  Animation* readAnimationChunk(BinaryStream* stream);
  // The tag list of the chunk that follows, when that is a tag chunk with a
  // body; null otherwise. A chunk of another type stays for the next
  // readAnimationChunk, so a missing tag chunk costs no animation.
  TagList* readTagChunk(BinaryStream* stream);

  // The ids of a group: 1 is 0..60, 2 is 61..95, anything else all.
  static void groupRange(std::uint32_t group, int* first, int* last);

 private:
  struct PendingHeader {
    bool valid = false;
    std::uint32_t type = 0, length = 0, version = 0;
  };
  void clearRange(int first, int last);
  void forgetPending() { pending_ = PendingHeader{}; }

  std::array<Animation*, kAnimationCount> animations_{};
  std::array<TagList*, kAnimationCount> tags_{};
  std::uint32_t mask_ = 0;
  PendingHeader pending_;
};
