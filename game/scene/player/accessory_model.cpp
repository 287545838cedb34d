/*
 * Fills a holder from a file or from another holder's model, then tags the atomics with the
 * holder's address, so a holder must not move while its atomics carry that tag.
 */
#include "game/scene/player/accessory_model.h"

#include <string>

#include "game/scene/extensions/atomic_owner.h"
#include "handles/handle_utils.h"

int LoadAccessoryModel(ModelHolder& holder, DataPathSource& source, const char* name, bool loadTextures) {
  if (holder.model.isValid()) return 1;
  std::string path;
  if (name == nullptr || SetTexturePath(path, source, "accessor", name, ".dff") != 0) return -1;
  if (holder.model.readFile(path.c_str(), loadTextures) != 0) return -1;
  holder.extra = nullptr;
  AtomicOwner::tagGroup(holder.model.group(), kAtomicOwnerAccessory, &holder);
  return 0;
}

int ShareAccessoryModel(ModelHolder& holder, const ModelHolder& other) {
  const int result = holder.model.clone(other.model);
  if (result != 0) return result;
  // Only the extra word is taken over; kind stays whatever this holder had.
  holder.extra = other.extra;
  // A clone would otherwise name the other holder as the owner of what the
  // ball touched.
  AtomicOwner::tagGroup(holder.model.group(), kAtomicOwnerAccessory, &holder);
  return 0;
}
