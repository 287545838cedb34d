// The sample player: a low-polygon man skinned to a skeleton of the node ids
// the game looks up, his head sets, and the two packed animation sets, all
// made in code. Model space is in centimetres with y up; the skeleton's root
// turns the art's z-up frame into it, so the man faces +z and stands on y = 0.
#pragma once

#include <cstdint>

#include "tools/makedata/pack_contents.h"

struct AnimHierarchy;

namespace makedata {

inline constexpr const char* kPlayerBodyPath = "player\\maleh.chr";
// Head sets "player\maleh01.hds" .. "maleh08.hds": one head each, atomic user id 20.
inline constexpr const char* kPlayerHeadPathFormat = "player\\maleh%02d.hds";
inline constexpr int kPlayerHeadSets = 8;
inline constexpr std::int32_t kPlayerHeadUserId = 20;
inline constexpr const char* kAnimationSetPaths[2] = {"anim\\anims1.anl", "anim\\anims2.anl"};
inline constexpr int kAnimationSetCounts[2] = {61, 35};

// Node ids of the skeleton that the game looks for.
inline constexpr std::int32_t kBoneHead = 1;
inline constexpr std::int32_t kBoneChest = 2;
inline constexpr std::int32_t kBoneSpineMid = 258;
inline constexpr std::int32_t kBoneSpineLow = 259;
inline constexpr std::int32_t kBoneNeck = 300;
inline constexpr std::int32_t kBoneLeftHand = 5;
inline constexpr std::int32_t kBoneRightHand = 6;
inline constexpr std::int32_t kBoneLeftFoot = 7;
inline constexpr std::int32_t kBoneRightFoot = 8;
inline constexpr std::int32_t kPlayerNodeCount = 20;

// Animation ids (in anims1) of the idle, the run and the middle hard forehand.
inline constexpr int kAnimIdle = 0;
inline constexpr int kAnimRun = 11;
inline constexpr int kAnimForehand = 37;  // "hardfhm"
// Engine times of the forehand's phases (the animation clock, 0.04 s ahead of
// the game's): racket back, contact (the tag of key 1), follow-through.
inline constexpr float kForehandBackswing = 0.44f;
inline constexpr float kForehandContact = 0.74f;
inline constexpr float kForehandFollowThrough = 1.04f;
inline constexpr std::int32_t kContactTagKey = 1;
inline constexpr std::uint32_t kTagListChunk = 0x17034901;
inline constexpr std::uint32_t kMaterialNamePlugin = 0x1703490C;
inline constexpr std::uint32_t kAtomicUserIdPlugin = 0x17034902;

// A stroke of the shot table (and the two serves): where its racket point
// (50 cm along the racket from the right hand) passes at the contact tag, with
// the man at the origin facing +z, x to his left, y up, in centimetres; the
// contact tag's engine time; the animation's duration; how far the body has
// been carried by then.
struct StrokeContact {
  int id;
  float point[3];
  float contact;
  float duration;
  float carried[3];
};
// Ids 17, 18 and 22..60 in that order.
inline constexpr int kStrokeContactCount = 41;
const StrokeContact* StrokeContacts();
const StrokeContact* FindStrokeContact(int id);
// The racket point lies this far along the racket frame's at axis.
inline constexpr float kRacketPointReach = 50.0f;
// Where "stepl" and "stepr" leave the body (x to his left), over their duration.
inline constexpr float kSideStep = 60.0f;
inline constexpr float kSideStepDuration = 0.5f;

// The sample player's skeleton as a hierarchy of its node flags and ids
// (the body file's), for playing the sample animations without the body.
AnimHierarchy* CreateSampleSkeleton();

// Starts an engine of its own to write the skins and animations with the
// engine's writers; false (with a message on stderr) when that fails.
bool AddSamplePlayer(PackFiles& files);

}  // namespace makedata
