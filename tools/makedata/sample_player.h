// The sample players: low-polygon men and women skinned to a skeleton of the
// node ids the game looks up, their head sets, ponytails and shadow body, and
// the two packed animation sets, all made in code. Model space is in
// centimetres with y up; the skeleton's root turns the art's z-up frame into
// it, so a player faces +z and the man stands on y = 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/makedata/pack_contents.h"

struct AnimHierarchy;

namespace makedata {

inline constexpr const char* kPlayerBodyPath = "player\\maleh.chr";
// The bodies "player\<name>.chr", high detail and low, in the game's body
// order: the man, the woman in a dress, the women in shorts or skirts.
inline constexpr int kPlayerBodyCount = 6;
inline constexpr const char* kPlayerBodies[2][kPlayerBodyCount] = {
    {"maleh", "femha1", "femhb1", "femhb2", "femhb3", "femhb4"},
    {"malel", "femla1", "femlb1", "femlb2", "femlb3", "femlb4"}};
// Head sets "player\<stem>01.hds" .. "<stem>08.hds", high detail and low, the
// men's and the women's; each holds the head variants with atomic user ids
// 20 .. 20 + kPlayerHeadVariants - 1 (bare, headband, cap, visor, bandana,
// bucket hat, fuller hair), all skinned to the head bone.
inline constexpr const char* kPlayerHeadStems[2][2] = {{"maleh", "femh"}, {"malel", "feml"}};
inline constexpr const char* kPlayerHeadPathFormat = "player\\maleh%02d.hds";
inline constexpr int kPlayerHeadSets = 8;
inline constexpr int kPlayerHeadVariants = 7;
inline constexpr std::int32_t kPlayerHeadUserId = 20;
// Every body holds its face twice: the drawn face (skinned to the head, this
// user id) and the face's expressions as morph targets of another atomic
// (neutral, effort, joy, dismay), of the same vertex count.
inline constexpr std::int32_t kFaceMorphTargetId = std::int32_t(0xffff00ffu);
inline constexpr int kFaceExpressions = 4;
// Ponytails "player\pony02.dff" .. "pony04.dff" for the hair presets 0, 1 and
// 2: segment i an atomic of user id kPonytailSegmentId + i on its own frame,
// modelled along its +y from 0 to the preset's segment length.
inline constexpr const char* kPonytails[3] = {"pony02", "pony03", "pony04"};
inline constexpr int kPonytailSegments[3] = {8, 8, 2};
inline constexpr std::int32_t kPonytailSegmentId = std::int32_t(0xffff0000u);
// The shadow body: the man's shape at low detail, skinned to the same skeleton.
inline constexpr const char* kShadowBodyPath = "player\\males.dff";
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

// Every file of the players the game reads by name, pack paths in name
// order: bodies, head sets, ponytails, the shadow body, the rackets and the
// two animation sets.
std::vector<std::string> PlayerFiles();

// The sample player's skeleton as a hierarchy of its node flags and ids
// (the body file's), for playing the sample animations without the body.
AnimHierarchy* CreateSampleSkeleton();

// Starts an engine of its own to write the skins and animations with the
// engine's writers; false (with a message on stderr) when that fails.
bool AddSamplePlayer(PackFiles& files);

}  // namespace makedata
