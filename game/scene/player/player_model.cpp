/*
 * Assembles a player from a body, a set of heads and an optional ponytail, and manages its
 * skeleton, textures, attachments and racket. The parts are read or cloned, then joined into one
 * group that shares one bone hierarchy. A build has to succeed before setup, which creates the
 * hand and foot frames, and setup comes before the racket slots are filled, because it clears
 * them. Heads not shown and the morph source are held outside the group, and destroy puts them
 * back so that they go with the body.
 */
#include "game/scene/player/player_model.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frame/frame.h"
#include "engine/core/image/texture.h"
#include "engine/plugins/skin.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/extensions/atomic_owner.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/material_name.h"
#include "game/scene/player/morph_face.h"
#include "handles/handle_utils.h"

// The index is the part number used by applyTexture and clearTexture, and the string is the
// material name looked for. Part 8, the racket, has no name here because it is textured through
// its holders.
const char* const PlayerModel::kPartNames[8] = {"face", "skin", "shoes", "socks", "top", "bot", "band", "gear"};

namespace {

// Returns a list taken beforehand, so callers can remove atomics from the group while they go
// through it.
std::vector<Atomic*> AtomicsOf(AtomicGroup* group) {
  std::vector<Atomic*> out;
  if (group != nullptr)
    ForEachAtomic(
        group, [](Atomic* a, void* d) { return static_cast<std::vector<Atomic*>*>(d)->push_back(a), a; }, &out);
  return out;
}

// The first frame at or below `frame` that carries a hierarchy of its own.
AnimHierarchy* FindHierarchy(Frame* frame) {
  if (frame == nullptr) return nullptr;
  AnimHierarchy* h = GetFrameHierarchy(frame);
  if (h != nullptr && h->parentFrame == frame) return h;
  for (Frame* child = frame->firstChild; child != nullptr; child = child->nextSibling)
    if (AnimHierarchy* found = FindHierarchy(child)) return found;
  return nullptr;
}

int ReadModel(AtomicGroupHandle& holder, DataPathSource& source, const char* name, const char* extension,
              bool textures) {
  std::string path;
  if (name == nullptr || SetTexturePath(path, source, "player", name, extension) != 0) return -1;
  return holder.readFile(path.c_str(), textures);
}

constexpr std::uint32_t kTextureAddressMirror = 0x2200;  // mode 2 in u and in v

// Replaces bits 8 to 15, the two addressing modes, and keeps the filter in the low byte: 0x1106
// becomes 0x2206.
void SetMirrored(Texture* t) { t->filterAddressing = (t->filterAddressing & ~0xFF00u) | kTextureAddressMirror; }

}  // namespace

// --- building ------------------------------------------------------------------------

int PlayerModel::buildFromFiles(DataPathSource& source, const char* body, const char* heads, const char* ponytail,
                                int hairPreset, bool loadTextures) {
  // An existing body gives 1 here, while buildFromLoaded gives -1; in both cases the built model
  // stays as it is.
  if (body_.isValid()) return 1;
  handRight_ = handLeft_ = footRight_ = footLeft_ = nullptr;
  const int read = ReadModel(body_, source, body, ".chr", loadTextures);
  if (read != 0) return read;
  AtomicGroupHandle headSet;
  if (ReadModel(headSet, source, heads, ".hds", loadTextures) != 0) {
    destroy();
    return -1;
  }
  bool ponytailRead = false;
  // A negative preset means no hair, so the ponytail is not even read.
  if (ponytail != nullptr && hairPreset >= 0) {
    if (ReadModel(hair_.model(), source, ponytail, ".dff", loadTextures) != 0) {
      destroy();
      return -1;
    }
    ponytailRead = true;
  }
  return buildParts(headSet, ponytailRead, hairPreset);
}

int PlayerModel::buildFromLoaded(const AtomicGroupHandle& body, const AtomicGroupHandle& heads,
                                 const AtomicGroupHandle* ponytail, int hairPreset) {
  if (body_.isValid()) return -1;
  handRight_ = handLeft_ = footRight_ = footLeft_ = nullptr;
  // The clone leaves the caller's holder in place, so one loaded body can serve several builds.
  if (body_.clone(body) != 0) return -1;
  AtomicGroupHandle headSet;
  if (headSet.clone(heads) != 0) {
    destroy();
    return -1;
  }
  bool ponytailRead = false;
  if (ponytail != nullptr && ponytail->isValid() && hairPreset >= 0) {
    if (hair_.model().clone(*ponytail) != 0) {
      destroy();
      return -1;
    }
    ponytailRead = true;
  }
  return buildParts(headSet, ponytailRead, hairPreset);
}

int PlayerModel::buildParts(AtomicGroupHandle& heads, bool ponytailRead, int hairPreset) {
  // The preset comes after the ponytail model, since it searches that model for its segments.
  if (ponytailRead && hair_.setPreset(hairPreset) != 0) {
    destroy();
    return -1;
  }
  // The heads join the body on its frame.
  AtomicGroup* group = body_.group();
  Frame* frame = GetGroupFrame(group);
  // Moving the head atomics into the body's group lets the steps below treat them like the other
  // body parts. The emptied head holder can then be destroyed without taking them along.
  for (Atomic* a : AtomicsOf(heads.group())) {
    RemoveAtomicFromGroup(heads.group(), a);
    SetAtomicFrame(a, frame);
    AddAtomicToGroup(group, a);
  }
  heads.destroy();
  AtomicOwner::tagGroup(group, kAtomicOwnerBuilding, this);

  clock_.resetClock();
  // The morph source leaves the group first, so the skin and hierarchy steps do not touch it. The
  // && stops at the first failure, and destroy then clears up whatever exists.
  const bool ok = findMorphAtomic() == 0 && enableSkinnedAtomics() == 0 && setupHierarchy() == 0;
  if (ok) {
    // The bounds are unified before collectHeads takes the spare heads out, so a head selected
    // later already has the common radius.
    unifyBounds();
    collectHeads();
  }
  if (!ok || createInterpolators() != 0) {
    destroy();
    return -1;
  }
  clearPosition();
  clearAttachments();
  lookBone_ = -1;
  lookPoint_ = Vec3{0, 100, 0};
  lookWeight_ = 0;
  sharedShadow_ = nullptr;
  initMorph();
  AtomicOwner::tagGroup(group, kAtomicOwnerPlayer, this);
  return 0;
}

// Takes the first atomic with more than one morph target. Finding none is not an error: the player
// then has no expressions to blend, and morphCount_ stays 0.
int PlayerModel::findMorphAtomic() {
  morphSource_ = nullptr;
  for (Atomic* a : AtomicsOf(body_.group())) {
    if (a->geometry == nullptr || a->geometry->morphTargetCount <= 1) continue;
    // Never drawn: only its targets are read.
    if (RemoveAtomicFromGroup(body_.group(), a) == nullptr) return -1;
    morphSource_ = a;
    break;
  }
  return 0;
}

int PlayerModel::enableSkinnedAtomics() {
  for (Atomic* a : AtomicsOf(body_.group()))
    if (SelectSkinPipeline(a) == nullptr) return -1;
  return 0;
}

int PlayerModel::setupHierarchy() {
  hierarchy_ = FindHierarchy(GetGroupFrame(body_.group()));
  AnimHierarchy* h = hierarchy_;
  // The poses are built from standard keys one per node, and the bones'
  // matrices are read: a skeleton without them cannot be driven.
  if (h == nullptr || h->matrices == nullptr || (h->flags & kHierarchySubHierarchy) != 0 ||
      h->maxKeySize != std::int32_t(sizeof(StandardKeyFrame)) ||
      !SetHierarchyKeyFrameScheme(h, kStandardKeyFrameScheme)) {
    hierarchy_ = nullptr;
    return -1;
  }
  // World-space matrices, from the body frame down; nothing writes the bone frames.
  h->flags &= ~(kHierarchyLocalSpace | kHierarchyUpdateModelMatrices | kHierarchyUpdateWorldMatrices);
  // Zeroing a key and setting w to 1 gives an identity rotation with no translation, so the
  // skeleton has a defined pose before any animation is applied. The stride is the hierarchy's key
  // size, checked above to match the struct.
  for (std::int32_t i = 0; i < h->nodeCount; ++i) {
    StandardKeyFrame* k = reinterpret_cast<StandardKeyFrame*>(h->keys + std::size_t(i) * std::size_t(h->maxKeySize));
    std::memset(k, 0, sizeof *k);
    k->q.w = 1;
  }
  for (Atomic* a : AtomicsOf(body_.group()))
    if (SetSkinHierarchy(a, h) == nullptr) return -1;
  vectors_ = AtomicGroupVectors::get(body_.group());
  return 0;
}

// Gives the group's atomics the largest radius found among them, while each keeps its own centre.
// The largest sphere's centre and radius are also remembered for the whole model.
void PlayerModel::unifyBounds() {
  AtomicGroupBox(body_.group(), &box_);
  radius_ = 0;
  const std::vector<Atomic*> atomics = AtomicsOf(body_.group());
  for (Atomic* a : atomics) {
    // A stale sphere has to be brought up to date before its radius is compared.
    if ((a->interpolator.flags & kInterpolatorSphereStale) != 0) UpdateAtomicBoundingSphere(a);
    if (a->sphere.radius > radius_) {
      radius_ = a->sphere.radius;
      sphereCentre_ = a->sphere.centre;
    }
  }
  // Skinned parts never cull apart from the body.
  for (Atomic* a : atomics) {
    a->sphere.radius = radius_;
    // The world sphere is derived from the local one, so it is marked for recalculation after the
    // radius changes.
    a->header.privateFlags |= kAtomicWorldSphereStale;
  }
}

void PlayerModel::collectHeads() {
  heads_.fill(nullptr);
  headCount_ = 0;
  selectedHead_ = -1;
  for (Atomic* a : AtomicsOf(body_.group())) {
    if (headCount_ >= kMaxHeads) break;
    const std::int32_t id = AtomicUserId::get(a);
    // The id less kFirstHeadId is the head's index. An atomic outside the range, or one repeating
    // an id already taken, is passed over and stays in the group.
    if (id < kFirstHeadId || id >= kFirstHeadId + kMaxHeads || heads_[std::size_t(id - kFirstHeadId)] != nullptr)
      continue;
    heads_[std::size_t(id - kFirstHeadId)] = a;
    ++headCount_;
  }
  for (int i = 0; i < kMaxHeads; ++i) {
    Atomic* a = heads_[std::size_t(i)];
    if (a == nullptr) continue;
    // The head with the lowest index stays in the group as the one shown; the others leave it but
    // keep their place in heads_.
    if (selectedHead_ < 0) {
      selectedHead_ = i;
    } else {
      RemoveAtomicFromGroup(body_.group(), a);  // kept by the model
    }
  }
}

// Makes three copies of the skeleton that hold keys without matrices: one for the output pose and
// two named as target and source. They must use the same key size and scheme as the body's
// hierarchy. If one cannot be made, the caller's destroy frees those that were.
int PlayerModel::createInterpolators() {
  AnimHierarchy* h = hierarchy_;
  if (h == nullptr) return -1;
  const std::uint32_t flags = (h->flags | kHierarchyNoMatrices) & ~kHierarchySubHierarchy;
  output_ = CloneHierarchy(h, flags, std::int32_t(kStandardKeyStreamSize));
  target_ = CloneHierarchy(h, flags, std::int32_t(kStandardKeyStreamSize));
  source_ = CloneHierarchy(h, flags, std::int32_t(kStandardKeyStreamSize));
  if (output_ == nullptr || target_ == nullptr || source_ == nullptr) return -1;
  for (AnimHierarchy* i : {output_, target_, source_})
    if (i->maxKeySize != std::int32_t(sizeof(StandardKeyFrame)) ||
        !SetHierarchyKeyFrameScheme(i, kStandardKeyFrameScheme))
      return -1;
  return 0;
}

void PlayerModel::clearAttachments() {
  for (Attachment& a : attachments_) a = Attachment{};
  attachmentCount_ = 0;
}

// The drawn face is looked up by id in the body, while the expressions come from the atomic set
// aside by findMorphAtomic. Either can be absent, and the pointer or the count then says so.
void PlayerModel::initMorph() {
  morphTarget_ = FindAtomicById(body_.group(), kMorphTargetId);
  morphCount_ =
      morphSource_ != nullptr && morphSource_->geometry != nullptr ? morphSource_->geometry->morphTargetCount : 0;
  morphFrom_ = morphTo_ = 0;
  morphWeight_ = 0;
  morphActive_ = false;
  morphFading_ = false;
  morphSpeed_ = 1.0f;
  morphStart_ = 0;
}

// --- set-up and destruction ------------------------------------------------------------

int PlayerModel::setup(AnimationSet* set) {
  if (!body_.isValid() || hierarchy_ == nullptr) return -1;
  set_ = set;
  clock_.resetClock();
  initMorph();
  resetAnimation();
  resetPlacement();
  // Frames from an earlier setup go first, so calling setup again neither leaks them nor leaves
  // their attachments behind.
  destroyFrames();
  handRight_ = CreateFrame();
  handLeft_ = CreateFrame();
  footRight_ = CreateFrame();
  footLeft_ = CreateFrame();
  if (handRight_ == nullptr || handLeft_ == nullptr || footRight_ == nullptr || footLeft_ == nullptr) {
    destroyFrames();
    return -1;
  }
  // A body without a hand or a foot keeps the frame unattached.
  attach(handRight_, player_bone::kRightHand);
  attach(handLeft_, player_bone::kLeftHand);
  const std::int32_t ids[4] = {player_bone::kSpineLow, player_bone::kSpineMid, player_bone::kNeck, player_bone::kChest};
  twistFound_ = false;
  for (int i = 0; i < 4; ++i) {
    twistBones_[std::size_t(i)] = boneIndex(ids[i]);
    // One bone of the four is enough to set the flag; boneIndex gives a negative index for one the
    // skeleton lacks.
    twistFound_ = twistFound_ || twistBones_[std::size_t(i)] >= 0;
  }
  twist_ = 0;
  attach(footRight_, player_bone::kRightFoot);
  attach(footLeft_, player_bone::kLeftFoot);
  feet_ = FootTracker{};
  feet_.reset();
  look_ = LookControl{};
  lookBone_ = boneIndex(player_bone::kHead);
  lookPoint_ = Vec3{0, 100, 0};
  lookWeight_ = 0;
  // Rackets set before this call are lost, so callers fill and select the slots afterwards.
  clearRacketSlots();
  return 0;
}

void PlayerModel::resetAnimation() {
  poseValid_ = animationOnTarget_ = false;
  targetAnimation_ = nullptr;
  keysChanged_ = false;
  blendOrigin_ = Vec3{0, 0, 0};
  turnYaw_ = 0;
  targetRootT_ = sourceRootT_ = Vec3{0, 0, 0};
  targetRootQ_ = sourceRootQ_ = Quaternion{{0, 0, 0}, 1};
  // The model clock starts again with the animation.
  clock_ = AnimationClock{};
  animationId_ = -1;
  tags_ = nullptr;
}

void PlayerModel::destroyFrames() {
  for (Frame** f : {&handRight_, &handLeft_, &footRight_, &footLeft_}) {
    if (*f == nullptr) continue;
    // The attachment list holds the bare frame pointer, so the entry must go before the frame is
    // destroyed.
    detach(*f);
    DestroyFrame(*f);
    *f = nullptr;
  }
}

// Works on a partly built model too, since the build functions call it on failure: each piece is
// checked or cleared on its own. Attachments are dropped while the frames they point to still
// exist, and the body goes after everything that refers to it.
int PlayerModel::destroy() {
  destroyFrames();
  detachAll();
  racketFrame_ = nullptr;
  clearRacketSlots();
  ownShadow_.destroy();
  sharedShadow_ = nullptr;
  AtomicGroup* group = body_.group();
  if (group != nullptr) {
    // A head taken out of the group would not be freed with it, so the spare heads, and below them
    // the morph source, are put back before the body is destroyed.
    for (Atomic* a : heads_)
      if (a != nullptr && a->group != group) AddAtomicToGroup(group, a);
    if (morphSource_ != nullptr && morphSource_->group != group) AddAtomicToGroup(group, morphSource_);
  }
  heads_.fill(nullptr);
  headCount_ = 0;
  selectedHead_ = -1;
  morphSource_ = morphTarget_ = nullptr;
  morphCount_ = 0;
  for (AnimHierarchy** h : {&output_, &target_, &source_}) {
    if (*h != nullptr) DestroyHierarchy(*h);
    *h = nullptr;
  }
  // Switching the chain off sets its segment count to 0, so it no longer uses atomics of the model
  // destroyed next.
  hair_.setPreset(-1);
  hair_.model().destroy();
  body_.destroy();
  hierarchy_ = nullptr;
  vectors_ = nullptr;
  set_ = nullptr;
  poseValid_ = animationOnTarget_ = false;
  targetAnimation_ = nullptr;
  animationId_ = -1;
  tags_ = nullptr;
  return 0;
}

// --- shadow body ---------------------------------------------------------------------------

int PlayerModel::loadShadowBody(DataPathSource& source, const char* name) {
  // A player has either its own shadow body or a shared one, never both, and the own one needs the
  // skeleton to bind to.
  if (ownShadow_.isValid() || sharedShadow_ != nullptr || hierarchy_ == nullptr) return -1;
  if (ReadModel(ownShadow_, source, name, ".dff", false) != 0 || bindShadowBody() != 0) {
    ownShadow_.destroy();
    return -1;
  }
  return 0;
}

// Stores the pointer without taking ownership or binding, so the holder must outlive its use here
// and bindShadowBody is a separate call.
int PlayerModel::setSharedShadowBody(const AtomicGroupHandle* holder) {
  if (ownShadow_.isValid() || sharedShadow_ != nullptr) return -1;
  sharedShadow_ = holder;
  return 0;
}

// Points the shadow's skin at this player's hierarchy, so it follows the same bone matrices as the
// body.
int PlayerModel::bindShadowBody() {
  const AtomicGroupHandle* shadow = shadowBody();
  if (shadow == nullptr || !shadow->isValid() || hierarchy_ == nullptr) return -1;
  for (Atomic* a : AtomicsOf(shadow->group()))
    if (SetSkinHierarchy(a, hierarchy_) == nullptr || SelectSkinPipeline(a) == nullptr) return -1;
  return 0;
}

// --- world and rendering -------------------------------------------------------------------

void PlayerModel::addToWorld(World* world) {
  body_.addToWorld(world);
  if (hair_.model().isValid()) hair_.model().addToWorld(world);
}

void PlayerModel::removeFromWorld() {
  body_.removeFromWorld();
  if (hair_.model().isValid()) hair_.model().removeFromWorld();
}

int PlayerModel::render(bool wholeGroup) {
  if (body_.isValid()) body_.render(wholeGroup, false);
  hair_.render();
  return 0;
}

Frame* PlayerModel::bodyFrame() const { return body_.isValid() ? GetGroupFrame(body_.group()) : nullptr; }

// Null for a bone the skeleton lacks. The pointer leads into the hierarchy's own matrices, so it
// must not be kept past destroy.
const Matrix* PlayerModel::boneMatrix(std::int32_t boneId) const {
  const std::int32_t i = boneIndex(boneId);
  return i >= 0 ? &hierarchy_->matrices[i] : nullptr;
}

// --- parts ---------------------------------------------------------------------------------------

int PlayerModel::selectHead(int i) {
  if (i < 0 || i >= kMaxHeads || heads_[std::size_t(i)] == nullptr) return -1;
  AtomicGroup* group = body_.group();
  if (selectedHead_ >= 0) {
    Atomic* shown = heads_[std::size_t(selectedHead_)];
    if (shown != nullptr && shown->group == group) RemoveAtomicFromGroup(group, shown);
  }
  Atomic* next = heads_[std::size_t(i)];
  if (next->group != group) AddAtomicToGroup(group, next);
  selectedHead_ = i;
  return 0;
}

int PlayerModel::applyTexture(int part, Texture* texture) {
  if (part < 0 || part >= kTextureParts || texture == nullptr) return -1;
  if (part == 8) {
    // The texture goes onto the holders, which the player does not own, so another user of the
    // same holder sees it as well.
    for (ModelHolder* holder : rackets_)
      if (holder != nullptr && holder->model.isValid()) holder->model.setTexture(texture);
    return 0;
  }
  if (!body_.isValid()) return -1;
  ApplyTextureByMaterialName(body_.group(), kPartNames[part], SetMaterialTextureCallback, texture);
  // The ponytail takes the face's texture, so hair and head change together.
  if (part == 0 && hair_.model().isValid()) hair_.model().setTexture(texture);
  // The addressing mode belongs to the texture object, so the change reaches everything else that
  // uses this texture.
  if (part == 0 || part == 7) SetMirrored(texture);
  return 0;
}

int PlayerModel::clearTexture(int part) {
  if (part < 0 || part >= 8 || !body_.isValid()) return -1;
  ApplyTextureByMaterialName(body_.group(), kPartNames[part], SetMaterialTextureCallback, nullptr);
  return 0;
}

int PlayerModel::showMorphTarget(int i) {
  if (i < 0 || i > morphCount_) return -1;
  // With both ends on the same expression and weight 0, the blend below writes that expression
  // unmixed.
  morphFrom_ = morphTo_ = i;
  morphWeight_ = 0;
  morphFading_ = false;
  if (morphSource_ != nullptr && morphTarget_ != nullptr)
    ApplyMorphFace(morphSource_->geometry, morphTarget_->geometry, morphFrom_, morphTo_, 0);
  return 0;
}

int PlayerModel::fadeToMorphTarget(int i, float speed) {
  if (i < 0 || i > morphCount_) return -1;
  // A fade starts from the previous destination, even if that was not reached: asking for 3 during
  // a fade from 1 to 2 runs from 2 to 3. Only the state is set here; the vertices are not touched.
  morphFrom_ = morphTo_;
  morphTo_ = i;
  morphWeight_ = 0;
  morphSpeed_ = speed;
  morphStart_ = clock_.time();
  morphFading_ = true;
  return 0;
}

// --- attachments ---------------------------------------------------------------------------------

int PlayerModel::attach(Frame* frame, std::int32_t boneId) {
  if (frame == nullptr) return -1;
  // A frame already attached counts as success and keeps its old bone, so moving it to another
  // bone takes a detach first.
  for (const Attachment& a : attachments_)
    if (a.frame == frame) return 0;
  const std::int32_t bone = boneIndex(boneId);
  if (attachmentCount_ >= kMaxAttachments || bone < 0) return -1;
  for (Attachment& a : attachments_) {
    if (a.frame != nullptr) continue;
    a.frame = frame;
    a.bone = bone;
    // The offset is the frame's matrix at this moment, so the frame has to be posed before it is
    // attached.
    a.offset = *GetFrameModelMatrix(frame);
    ++attachmentCount_;
    return 0;
  }
  return -1;
}

int PlayerModel::detach(Frame* frame) {
  if (frame == nullptr) return -1;
  for (Attachment& a : attachments_) {
    if (a.frame != frame) continue;
    // Frees the entry in place without shifting the others, which lets detachAll call this while
    // it walks the array.
    a = Attachment{};
    --attachmentCount_;
    return 0;
  }
  return -1;
}

void PlayerModel::detachAll() {
  for (Attachment& a : attachments_)
    if (a.frame != nullptr) detach(a.frame);
}

int PlayerModel::setRacketSlot(int slot, ModelHolder* holder) {
  if (slot < 0 || slot >= kRacketSlots) return -1;
  rackets_[std::size_t(slot)] = holder;
  return 0;
}

void PlayerModel::clearRacketSlots() {
  if (racketFrame_ != nullptr) detach(racketFrame_);
  racketFrame_ = nullptr;
  rackets_.fill(nullptr);
  racketSlot_ = -1;
}

// Choosing an empty slot is valid: it becomes the current slot, the previous racket is detached,
// and the hand stays empty.
int PlayerModel::selectRacket(int slot, bool rightHand) {
  if (slot < 0 || slot >= kRacketSlots) return -1;
  racketSlot_ = slot;
  // Needed even when the same racket changes hands, because attach would otherwise find the frame
  // and leave it on the old bone.
  if (racketFrame_ != nullptr) detach(racketFrame_);
  racketFrame_ = nullptr;
  racketRight_ = rightHand;
  ModelHolder* holder = rackets_[std::size_t(slot)];
  if (holder == nullptr || !holder->model.isValid()) return 0;
  Frame* frame = GetGroupFrame(holder->model.group());
  // attach takes the frame's matrix as the offset from the hand, so a transform left from earlier
  // use would displace the racket.
  Matrix identity;
  SetMatrixIdentity(&identity);
  TransformFrame(frame, &identity, kCombineReplace);
  if (attach(frame, rightHand ? player_bone::kRightHand : player_bone::kLeftHand) != 0) return -1;
  racketFrame_ = frame;
  return 0;
}

// Null both when no slot has been selected and when the selected slot is empty.
ModelHolder* PlayerModel::currentRacketHolder() const {
  return racketSlot_ >= 0 && racketSlot_ < kRacketSlots ? rackets_[std::size_t(racketSlot_)] : nullptr;
}
