// The per-raster extension and the list of rasters that hold device-owned
// resources across a device reset.
#include <cstring>

#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_raster.h"

namespace {

// Locates the Direct3D data stored inside each raster and keeps a linked list of rasters that
// callers can walk. Registration must succeed before the extension can be reached, as its offset
// is only known from then on. List nodes come from a free list created on the first add, and new
// rasters go to the front.
std::int32_t s_extensionOffset = -1;

struct VideoRasterNode {
  Raster* raster;
  VideoRasterNode* next;
};

FreeList* s_videoNodes = nullptr;
VideoRasterNode* s_videoRasters = nullptr;

}  // namespace

D3D8RasterExtension* GetD3D8RasterExtension(const Raster* raster) {
  if (raster == nullptr || s_extensionOffset < 0) return nullptr;
  return reinterpret_cast<D3D8RasterExtension*>(reinterpret_cast<std::byte*>(const_cast<Raster*>(raster)) +
                                                s_extensionOffset);
}

bool RegisterD3D8RasterExtension() {
  const std::int32_t offset =
      RegisterRasterPlugin(static_cast<std::int32_t>(sizeof(D3D8RasterExtension)), kD3D8RasterExtensionId,
                           // The raster layer fills the extension when it creates the raster,
                           // before the constructors run: they must leave it alone.
                           NoOpPluginCallback, NoOpPluginCallback, NoOpPluginCopier);
  if (offset < 0) return false;
  s_extensionOffset = offset;
  return true;
}

bool AddVideoRaster(Raster* raster) {
  if (s_videoNodes == nullptr) s_videoNodes = CreateFreeList(sizeof(VideoRasterNode), 127, 0);
  if (s_videoNodes == nullptr) return false;
  auto* node = static_cast<VideoRasterNode*>(EngineAllocEntry(s_videoNodes));
  if (node == nullptr) return false;
  node->raster = raster;
  node->next = s_videoRasters;
  s_videoRasters = node;
  return true;
}

void RemoveVideoRaster(const Raster* raster) {
  // Walking the links rather than the nodes lets the head be unlinked like any other node. Only
  // the first match is removed, and a raster that is not listed changes nothing.
  for (VideoRasterNode** link = &s_videoRasters; *link != nullptr; link = &(*link)->next) {
    if ((*link)->raster == raster) {
      VideoRasterNode* node = *link;
      *link = node->next;
      EngineFreeEntry(s_videoNodes, node);
      return;
    }
  }
}

void ForEachVideoRaster(bool (*callback)(Raster* raster, void* data), void* data) {
  for (VideoRasterNode* node = s_videoRasters; node != nullptr;) {
    // Read before the call, so the callback may remove the raster it was given. Returning false
    // ends the walk.
    VideoRasterNode* next = node->next;
    if (!callback(node->raster, data)) return;
    node = next;
  }
}

void DestroyVideoRasterList() {
  // The nodes live in the free list, so the head is dropped before their memory goes. A later
  // AddVideoRaster creates a new free list.
  s_videoRasters = nullptr;
  if (s_videoNodes != nullptr) DestroyFreeList(s_videoNodes);
  s_videoNodes = nullptr;
}
