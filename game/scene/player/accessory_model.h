// Models that are not characters: the rackets, training props and targets,
// stadium props, the net and court objects, read from the "accessor" folder.
#pragma once

#include <cstdint>

#include "handles/engine_handles.h"

class DataPathSource;

// A model and a word for whoever holds it.
struct ModelHolder {
  AtomicGroupHandle model;
  void* extra = nullptr;
  // The prop kind of the stadium's holders (1000: the net the ball meets).
  std::int32_t kind = 0;
};

// Reads accessor\<name>.dff, its textures from accessor\textures\ when asked;
// each atomic is tagged as an accessory owned by the holder. 0, 1 when the
// holder already holds a model, -1 on failure.
int LoadAccessoryModel(ModelHolder& holder, DataPathSource& source, const char* name, bool loadTextures);
// A clone of the other's model, with its extra word; its atomics are owned by
// this holder. 0 or -1.
int ShareAccessoryModel(ModelHolder& holder, const ModelHolder& other);
