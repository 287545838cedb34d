#include "engine/core/frame/frame.h"

#include <cstring>

#include "engine/core/frame/frame_ring.h"

PluginRegistry g_framePluginRegistry = MakePluginRegistry(static_cast<std::int32_t>(sizeof(Frame)));

namespace {

// Marks, during one walk of a hierarchy, a frame whose world matrix was just
// recomputed, so that its children know to recompute theirs. Every frame the
// walk visits gets this bit set or cleared before its children are visited.
constexpr std::uint8_t kFrameWorldUpdated = 0x10;

std::int32_t s_frameOffset = -1;

FreeList* FrameFreeList() {
  if (s_frameOffset < 0) return nullptr;
  return GetEngineModuleData<FrameModuleData>(s_frameOffset)->frames;
}

Frame* FrameFromDirtyLink(ListLink* link) {
  return reinterpret_cast<Frame*>(reinterpret_cast<std::byte*>(link) - offsetof(Frame, dirtyLink));
}

FrameObject* ObjectFromLink(ListLink* link) {
  return reinterpret_cast<FrameObject*>(reinterpret_cast<std::byte*>(link) - offsetof(FrameObject, frameLink));
}

// Pre-order successor of f within the subtree of top, children first to last.
// Walks by the frames' own links: no recursion, however deep the hierarchy.
Frame* NextPreOrder(Frame* f, const Frame* top) {
  if (f->firstChild != nullptr) return f->firstChild;
  while (f != top) {
    if (f->nextSibling != nullptr) return f->nextSibling;
    f = f->parent;
  }
  return nullptr;
}

Frame* FirstPostOrder(Frame* f) {
  while (f->firstChild != nullptr) f = f->firstChild;
  return f;
}

// Post-order successor; reads only f's own links, so f may be freed next.
Frame* NextPostOrder(Frame* f, const Frame* top) {
  if (f == top) return nullptr;
  if (f->nextSibling != nullptr) return FirstPostOrder(f->nextSibling);
  return f->parent;
}

void SetSubtreeRoot(Frame* top, Frame* root) {
  for (Frame* f = top; f != nullptr; f = NextPreOrder(f, top)) f->root = root;
}

void UnlinkFromParent(Frame* frame) {
  Frame* parent = frame->parent;
  if (parent == nullptr) return;
  if (parent->firstChild == frame) {
    parent->firstChild = frame->nextSibling;
  } else {
    Frame* previous = parent->firstChild;
    while (previous != nullptr && previous->nextSibling != frame) previous = previous->nextSibling;
    if (previous != nullptr) previous->nextSibling = frame->nextSibling;
  }
  frame->nextSibling = nullptr;
  frame->parent = nullptr;
}

void LeaveDirtyRing(Frame* frame) {
  RingUnlink(&frame->dirtyLink);
  frame->privateFlags &= static_cast<std::uint8_t>(~kFrameRootDirtyBits);
}

// Objects left on a frame that goes away keep no pointer to it.
void ReleaseObjects(Frame* frame) {
  while (!RingEmpty(&frame->objects)) {
    ListLink* link = frame->objects.next;
    RingUnlink(link);
    ObjectFromLink(link)->header.frame = nullptr;
  }
}

void SyncObjects(Frame* frame) {
  ListLink* link = frame->objects.next;
  while (link != &frame->objects) {
    ListLink* next = link->next;
    FrameObject* object = ObjectFromLink(link);
    if (object->frameLink.sync != nullptr) object->frameLink.sync(object);
    link = next;
  }
}

// Recomputes the world matrices a hierarchy needs, top down. rootFlags are
// the root's dirty bits as they were when the walk began. With callObjects,
// every object gets its sync callback and each frame's bits 2 and 3 are
// cleared before its objects are called, so a callback that marks a frame
// again keeps that mark.
void WalkHierarchy(Frame* root, std::uint8_t rootFlags, bool callObjects) {
  const bool rootChanged = (rootFlags & kFrameModelChanged) != 0;
  if (rootChanged) root->world = root->model;
  root->privateFlags =
      static_cast<std::uint8_t>((root->privateFlags & ~kFrameWorldUpdated) | (rootChanged ? kFrameWorldUpdated : 0));
  if (callObjects) SyncObjects(root);
  const std::uint8_t cleared = callObjects ? (kFrameModelChanged | kFrameObjectsDirty | kFrameWorldUpdated)
                                           : (kFrameModelChanged | kFrameWorldUpdated);
  for (Frame* f = root->firstChild; f != nullptr; f = NextPreOrder(f, root)) {
    const bool changed =
        (f->privateFlags & kFrameModelChanged) != 0 || (f->parent->privateFlags & kFrameWorldUpdated) != 0;
    f->privateFlags = static_cast<std::uint8_t>((f->privateFlags & ~cleared) | (changed ? kFrameWorldUpdated : 0));
    if (changed) MultiplyMatrix(&f->world, &f->model, &f->parent->world);
    if (callObjects) SyncObjects(f);
  }
}

void SyncObjectsOnly(Frame* root) {
  SyncObjects(root);
  for (Frame* f = root->firstChild; f != nullptr; f = NextPreOrder(f, root)) {
    f->privateFlags &= static_cast<std::uint8_t>(~kFrameObjectsDirty);
    SyncObjects(f);
  }
}

Frame* RequireFrame(Frame* frame) {
  if (frame == nullptr) SetError(ErrNullArgument);
  return frame;
}

// Plug-in destructors, then off the dirty ring and away from its objects;
// the caller has already taken it out of its parent's children.
void DeinitHierarchyFrame(Frame* frame) {
  DestructPlugins(&g_framePluginRegistry, frame);
  LeaveDirtyRing(frame);
  ReleaseObjects(frame);
}

}  // namespace

void* OpenFrameModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<FrameModuleData>(instance, offset);
  data->frames = CreateFreeList(g_framePluginRegistry.size, 50, 4);
  if (data->frames == nullptr) return nullptr;
  RingInit(&static_cast<EngineInstance*>(instance)->dirtyFrames);
  s_frameOffset = offset;
  return instance;
}

void* CloseFrameModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<FrameModuleData>(instance, offset);
  if (data->frames != nullptr) DestroyFreeList(data->frames);
  data->frames = nullptr;
  RingInit(&static_cast<EngineInstance*>(instance)->dirtyFrames);
  s_frameOffset = -1;
  return instance;
}

PluginRegistry* InitFrame(Frame* frame) {
  frame->type = kObjectTypeFrame;
  frame->subType = 0;
  frame->flags = 0;
  frame->privateFlags = 0;
  frame->parent = nullptr;
  RingInit(&frame->dirtyLink);
  SetMatrixIdentity(&frame->model);
  SetMatrixIdentity(&frame->world);
  RingInit(&frame->objects);
  frame->firstChild = nullptr;
  frame->nextSibling = nullptr;
  frame->root = frame;
  return ConstructPlugins(&g_framePluginRegistry, frame);
}

Frame* CreateFrame() {
  FreeList* list = FrameFreeList();
  if (list == nullptr) {
    return SetError(ErrWrongStatus);
  }
  auto* frame = static_cast<Frame*>(EngineAllocEntry(list));
  if (frame == nullptr) return nullptr;
  if (InitFrame(frame) == nullptr) {
    EngineFreeEntry(list, frame);
    return nullptr;
  }
  return frame;
}

Frame* DeinitFrame(Frame* frame) {
  DestructPlugins(&g_framePluginRegistry, frame);
  UnlinkFromParent(frame);
  LeaveDirtyRing(frame);
  // Each child becomes the root of its own hierarchy, placed by its model.
  Frame* child = frame->firstChild;
  frame->firstChild = nullptr;
  while (child != nullptr) {
    Frame* next = child->nextSibling;
    child->parent = nullptr;
    child->nextSibling = nullptr;
    SetSubtreeRoot(child, child);
    MarkFrameDirty(child);
    child = next;
  }
  ReleaseObjects(frame);
  return frame;
}

bool DestroyFrame(Frame* frame) {
  if (RequireFrame(frame) == nullptr) return false;
  DeinitFrame(frame);
  EngineFreeEntry(FrameFreeList(), frame);
  return true;
}

bool DestroyFrameHierarchy(Frame* frame) {
  if (frame == nullptr) return true;
  UnlinkFromParent(frame);
  FreeList* list = FrameFreeList();
  // Leaves first: each visited frame is its parent's first child, so taking
  // it out is one pointer move, and no recursion limits the depth.
  Frame* f = frame;
  for (;;) {
    f = FirstPostOrder(f);
    Frame* parent = f->parent;
    if (f != frame) parent->firstChild = f->nextSibling;
    DeinitHierarchyFrame(f);
    EngineFreeEntry(list, f);
    if (f == frame) break;
    f = parent;
  }
  return true;
}

Frame* AddChildFrame(Frame* parent, Frame* child) {
  if (parent == nullptr || child == nullptr) {
    return SetError(ErrNullArgument);
  }
  for (const Frame* a = parent; a != nullptr; a = a->parent) {
    if (a == child) {
      return SetError(ErrBadMode);  // A frame cannot become a child of its own descendant
    }
  }
  if (child->parent != nullptr) {
    UnlinkFromParent(child);
    SetSubtreeRoot(child, child);
    MarkFrameDirty(child);
  }
  child->nextSibling = parent->firstChild;
  parent->firstChild = child;
  child->parent = parent;
  SetSubtreeRoot(child, parent->root);
  if ((child->privateFlags & kFrameRootDirtyBits) != 0) LeaveDirtyRing(child);
  MarkFrameDirty(child);
  return parent;
}

Frame* UpdateFrameRoot(Frame* frame) {
  if (RequireFrame(frame) == nullptr) return nullptr;
  SetSubtreeRoot(frame, frame->parent != nullptr ? frame->parent->root : frame);
  return frame;
}

std::uint32_t IsFrameHierarchyDirty(const Frame* frame) { return frame->root->privateFlags & kFrameRootDirtyBits; }

Frame* MarkFrameDirty(Frame* frame) {
  Frame* root = frame->root;
  if ((root->privateFlags & kFrameRootDirtyBits) == 0) {
    RingInsertFront(&GetEngineInstance()->dirtyFrames, &root->dirtyLink);
  }
  root->privateFlags |= kFrameRootDirtyBits;
  frame->privateFlags |= kFrameModelChanged | kFrameObjectsDirty;
  return frame;
}

Matrix* GetFrameWorldMatrix(Frame* frame) {
  Frame* root = frame->root;
  if ((root->privateFlags & kFrameHierarchyMatrices) != 0) {
    const std::uint8_t flags = root->privateFlags;
    root->privateFlags &= static_cast<std::uint8_t>(~(kFrameHierarchyMatrices | kFrameModelChanged));
    WalkHierarchy(root, flags, false);
  }
  return &frame->world;
}

Frame* TranslateFrame(Frame* frame, const Vec3* translation, std::int32_t mode) {
  if (RequireFrame(frame) == nullptr || TranslateMatrix(&frame->model, translation, mode) == nullptr) return nullptr;
  return MarkFrameDirty(frame);
}

Frame* ScaleFrame(Frame* frame, const Vec3* scale, std::int32_t mode) {
  if (RequireFrame(frame) == nullptr || ScaleMatrix(&frame->model, scale, mode) == nullptr) return nullptr;
  return MarkFrameDirty(frame);
}

Frame* TransformFrame(Frame* frame, const Matrix* transform, std::int32_t mode) {
  if (RequireFrame(frame) == nullptr || TransformMatrix(&frame->model, transform, mode) == nullptr) return nullptr;
  return MarkFrameDirty(frame);
}

Frame* RotateFrame(Frame* frame, const Vec3* axis, float degrees, std::int32_t mode) {
  if (RequireFrame(frame) == nullptr || RotateMatrix(&frame->model, axis, degrees, mode) == nullptr) return nullptr;
  return MarkFrameDirty(frame);
}

Frame* ResetFrame(Frame* frame) {
  if (RequireFrame(frame) == nullptr) return nullptr;
  const std::uint32_t kept = frame->model.flags & ~kMatrixTypeFlags;
  SetMatrixIdentity(&frame->model);
  frame->model.flags = kept | kMatrixTypeFlags;
  return MarkFrameDirty(frame);
}

Frame* ForEachChildFrame(Frame* frame, FrameCallback callback, void* data) {
  Frame* child = frame->firstChild;
  while (child != nullptr) {
    Frame* next = child->nextSibling;
    if (callback(child, data) == nullptr) break;
    child = next;
  }
  return frame;
}

Frame* ForEachFrameObject(Frame* frame, FrameObjectCallback callback, void* data) {
  ListLink* link = frame->objects.next;
  while (link != &frame->objects) {
    ListLink* next = link->next;
    if (callback(ObjectFromLink(link), data) == nullptr) break;
    link = next;
  }
  return frame;
}

void InitFrameObjectLink(void* object, FrameObjectSync sync) {
  auto* o = static_cast<FrameObject*>(object);
  o->header.frame = nullptr;
  RingInit(&o->frameLink.link);
  o->frameLink.sync = sync;
}

void* AttachObjectToFrame(void* object, Frame* frame) {
  auto* o = static_cast<FrameObject*>(object);
  if (o->header.frame != nullptr) RingUnlink(&o->frameLink.link);
  o->header.frame = frame;
  if (frame != nullptr) {
    RingInsertFront(&frame->objects, &o->frameLink.link);
    MarkFrameDirty(frame);
  }
  return object;
}

void* DetachObjectFromFrame(void* object) {
  auto* o = static_cast<FrameObject*>(object);
  if (o->header.frame != nullptr) RingUnlink(&o->frameLink.link);
  return object;
}

Frame* CloneFrameHierarchy(Frame* source) {
  if (RequireFrame(source) == nullptr) return nullptr;
  FreeList* list = FrameFreeList();
  Frame* const sourceRoot = source->root;

  // The records first, in source order; each source frame's root pointer
  // names its copy from here on, so a copy finds its parent's copy.
  Frame* top = nullptr;
  for (Frame* s = source; s != nullptr; s = NextPreOrder(s, source)) {
    auto* c = static_cast<Frame*>(EngineAllocEntry(list));
    if (c == nullptr) {
      if (top != nullptr) {
        for (Frame* f = FirstPostOrder(top); f != nullptr;) {
          Frame* next = NextPostOrder(f, top);
          EngineFreeEntry(list, f);
          f = next;
        }
      }
      SetSubtreeRoot(source, sourceRoot);
      return nullptr;
    }
    c->type = s->type;
    c->subType = s->subType;
    c->flags = s->flags;
    c->privateFlags = s->privateFlags;
    c->parent = nullptr;
    RingInit(&c->dirtyLink);
    c->model = s->model;
    c->world = s->world;
    RingInit(&c->objects);
    c->firstChild = nullptr;
    c->nextSibling = nullptr;
    if (s == source) {
      top = c;
    } else {
      // Children are visited first to last and put at the front: a copy
      // lists them in the reverse order of its source.
      Frame* copyParent = s->parent->root;
      c->parent = copyParent;
      c->nextSibling = copyParent->firstChild;
      copyParent->firstChild = c;
    }
    c->root = top;
    s->root = c;
  }

  // Plug-ins of every copy after those of its children.
  Frame* failed = nullptr;
  for (Frame* s = FirstPostOrder(source); s != nullptr; s = NextPostOrder(s, source)) {
    if (ConstructPlugins(&g_framePluginRegistry, s->root) == nullptr) {
      failed = s;
      break;
    }
    CopyPlugins(&g_framePluginRegistry, s->root, s);
  }
  if (failed != nullptr) {
    for (Frame* s = FirstPostOrder(source); s != failed; s = NextPostOrder(s, source)) {
      DestructPlugins(&g_framePluginRegistry, s->root);
    }
    for (Frame* f = FirstPostOrder(top); f != nullptr;) {
      Frame* next = NextPostOrder(f, top);
      EngineFreeEntry(list, f);
      f = next;
    }
    SetSubtreeRoot(source, sourceRoot);
    return nullptr;
  }

  top->privateFlags &= static_cast<std::uint8_t>(~kFrameRootDirtyBits);
  MarkFrameDirty(top);
  return top;
}

bool SyncDirtyFrames() {
  ListLink* dirty = &GetEngineInstance()->dirtyFrames;
  if (RingEmpty(dirty)) return true;
  // Work on a ring of our own: a root marked by a callback goes on the
  // instance's ring again and waits for the next synchronisation instead of
  // being dropped with the list.
  ListLink pending;
  RingTakeAll(&pending, dirty);
  while (!RingEmpty(&pending)) {
    Frame* root = FrameFromDirtyLink(pending.next);
    RingUnlink(&root->dirtyLink);
    const std::uint8_t flags = root->privateFlags;
    root->privateFlags &= static_cast<std::uint8_t>(~kFrameDirtyBits);
    if ((flags & kFrameHierarchyMatrices) != 0) {
      WalkHierarchy(root, flags, true);
    } else {
      SyncObjectsOnly(root);
    }
  }
  return true;
}
