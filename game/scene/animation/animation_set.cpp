/*
 * Fills two parallel arrays, animations and tag lists, a group at a time from a stream that holds
 * the animation chunks in id order. A tag chunk may be missing, so reading looks one header ahead:
 * readTagChunk keeps a header it cannot use in pending_, and readAnimationChunk takes it up before
 * reading on. pending_ makes sense for one stream alone, so a load clears it before the first read
 * and after the last. The set owns what it loads, and mask_ records the loaded groups as bits.
 */
#include "game/scene/animation/animation_set.h"

#include <string>

#include "data_path_source.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "game/scene/extensions/extension_ids.h"
#include "game/scene/extensions/tag_list.h"
#include "handles/handle_utils.h"

namespace {

// Every tag at a time inside its animation; an empty list is within too.
bool TagsWithin(const TagList* tags, float duration) {
  if (tags == nullptr) return true;
  // The range test is negated as a whole so that a time that is not a number fails too.
  for (std::int32_t i = 0; i < tags->count; ++i)
    if (!(tags->entries[i].time >= 0.0f && tags->entries[i].time <= duration)) return false;
  return true;
}

}  // namespace

// The position of a stem is its id: "idle" is 0, "rollr2" at 60 closes group 1 and "poppnt01" at
// 61 opens group 2. An insertion shifts every later id and the split that groupRange relies on.
const char* const kAnimationStems[kAnimationCount] = {
    "idle",     "idlea",     "idleb",     "idle01",   "idle02",   "idle03",   "idleswing", "stepl",    "stepr",
    "lturn180", "rturn180",  "run",       "runlstop", "runrstop", "ltrun180", "rtrun180",  "nob3",     "serve",
    "serve2",   "servei",    "swalkb",    "swalkf",   "smash2",   "smash3",   "blockm",    "mblock",   "blockh",
    "blockl",   "loblock_l", "loblock_r", "hardbhl",  "hardbhm",  "hardbhh",  "softbhl",   "softbhm",  "softbhh",
    "hardfhl",  "hardfhm",   "hardfhh",   "softfhl",  "softfhm",  "softfhh",  "breachl",   "breachm",  "breachh",
    "breachl2", "breachm2",  "breachh2",  "freachl",  "freachm",  "freachh",  "frontrl",   "frontrh",  "fstumble",
    "bstumble", "reversef",  "reverseb",  "hfall_l",  "hfall_r",  "rolll2",   "rollr2",    "poppnt01", "poppnt02",
    "poppnt03", "poppnt04",  "poppnt05",  "poppnt06", "poppnt08", "poppnt09", "poppnt10",  "poppnt11", "gopp1",
    "gopp2",    "gopp3",     "gopp4",     "setopp01", "setopp02", "setopp03", "mopp1",     "mopp2",    "mopp3",
    "winp1",    "winp2",     "winp3",     "wing1",    "wing2",    "wing3",    "wing4",     "wing5",    "wins1",
    "wins2",    "wins3",     "winm1",     "trophy",   "trophyfm", "walk"};

AnimationSet::~AnimationSet() { clearRange(0, kAnimationCount - 1); }

void AnimationSet::groupRange(std::uint32_t group, int* first, int* last) {
  *first = group == kGroupCeremony ? 61 : 0;
  *last = group == kGroupPlay ? 60 : kAnimationCount - 1;
}

// Both ends are included. Resetting the slots to null marks them free for loadGroupFile and keeps
// a later clear, such as the destructor's, from destroying an animation twice.
void AnimationSet::clearRange(int first, int last) {
  for (int id = first; id <= last; ++id) {
    if (animations_[id] != nullptr) DestroyAnimation(animations_[id]);
    TagList::destroy(tags_[id]);
    animations_[id] = nullptr;
    tags_[id] = nullptr;
  }
}

int AnimationSet::loadGroupPacked(DataPathSource& source, const char* name, std::uint32_t group) {
  if (isGroupLoaded(group)) return -1;
  std::string path;
  if (BuildDataPath(path, source, "anim", name, ".anl") != 0) return -1;
  return loadGroupFile(path.c_str(), group);
}

int AnimationSet::loadGroupFile(const char* path, std::uint32_t group) {
  // One shared bit is enough to refuse: with group 1 loaded, a request for 3 (both groups) fails
  // as well.
  if (isGroupLoaded(group) || path == nullptr) return -1;
  int first = 0, last = 0;
  groupRange(group, &first, &last);
  // Slots another load filled (a whole-range load beside a group) stay theirs.
  for (int id = first; id <= last; ++id)
    if (animations_[id] != nullptr || tags_[id] != nullptr) return -1;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return -1;
  // The chunk readers are public, so a header may be left over from another stream; it would be
  // taken for the first chunk of this one.
  forgetPending();
  for (int id = first; id <= last; ++id) {
    animations_[id] = readAnimationChunk(stream);
    if (animations_[id] == nullptr) {
      CloseStream(stream, nullptr);
      forgetPending();
      // The range was found empty before the file was opened, so this destroys nothing but the
      // work of this load.
      clearRange(first, last);
      return -1;
    }
    tags_[id] = readTagChunk(stream);
    // One tag out of range drops the whole list, while the animation stays and the load goes on:
    // with a duration of 2.0, a tag at 2.5 is enough.
    if (!TagsWithin(tags_[id], animations_[id]->duration)) {
      TagList::destroy(tags_[id]);
      tags_[id] = nullptr;
    }
  }
  CloseStream(stream, nullptr);
  // The tag read after the last animation may have kept the header of a chunk in the stream just
  // closed.
  forgetPending();
  mask_ |= group;
  return 0;
}

// After a load with 3, unloading 1 empties ids 0..60 and leaves the bit of group 2 set for the
// rest.
int AnimationSet::unloadGroup(std::uint32_t group) {
  if (!isGroupLoaded(group)) return 0;
  int first = 0, last = 0;
  groupRange(group, &first, &last);
  clearRange(first, last);
  mask_ &= ~group;
  return 0;
}

Animation* AnimationSet::animation(int id) const { return id >= 0 && id < kAnimationCount ? animations_[id] : nullptr; }

const TagList* AnimationSet::tags(int id) const { return id >= 0 && id < kAnimationCount ? tags_[id] : nullptr; }

Animation* AnimationSet::readAnimationChunk(BinaryStream* stream) {
  if (stream == nullptr) return nullptr;
  std::uint32_t length = 0;
  if (pending_.valid) {
    // Copied before forgetPending wipes it. The stream stands just behind this header, at the
    // chunk's body.
    const PendingHeader header = pending_;
    forgetPending();
    if (header.type == kAnimationChunkType && IsChunkVersionReadable(header.version))
      return ReadAnimation(stream, header.length);
    // Another chunk stood where the tags might have: pass it as FindChunk would.
    if (header.type != kAnimationChunkType && SkipStream(stream, header.length) == nullptr) return nullptr;
    // An animation of an unreadable version fails here instead of being passed, since the next
    // animation would then land under this id and shift all that follow.
    if (header.type == kAnimationChunkType) return nullptr;
  }
  if (!FindChunk(stream, kAnimationChunkType, &length, nullptr)) return nullptr;
  return ReadAnimation(stream, length);
}

TagList* AnimationSet::readTagChunk(BinaryStream* stream) {
  // A waiting header means the stream already stands inside a chunk, so reading another header
  // here would take body bytes for one.
  if (stream == nullptr || pending_.valid) return nullptr;
  std::uint32_t type = 0, length = 0, version = 0;
  if (!ReadChunkHeader(stream, &type, &length, &version, nullptr)) return nullptr;
  if (type != kTagListPluginId) {
    // The header's bytes are gone from the stream, which is not wound back, so the fields are kept
    // for the next readAnimationChunk.
    pending_ = PendingHeader{true, type, length, version};
    return nullptr;
  }
  if (length == 0) return nullptr;
  ClampLimitToStream(stream, &length);
  return TagList::read(stream, length);
}
