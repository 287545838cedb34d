// The game's engine extensions, attached by the shell right after the
// engine's own plug-ins and before the engine opens, and the settings they
// take once it has started.
#pragma once

// Registers, in this order, stopping at the first failure: the atomics' user
// id and owner, the geometries' quad lists, the worlds' depth-sorted draw
// lists, the decal batches, the atomics' extra block, the materials' names,
// the tag-list chunk and the atomic groups' vectors. 0, or -1 at the first
// failure (the engine start must not go on).
int AttachGameExtensions();

// Once the engine has started: atomics made from now on carry the id 65535
// and no owner, and the rotation key-frame scheme is registered (its result
// is not needed: without it only the animations using it fail to read).
void StartGameExtensions();
