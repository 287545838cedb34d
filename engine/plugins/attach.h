// Every engine plug-in, attached in the one order the engine's start and
// stop depend on (their constructors run in attach order, their destructors
// in reverse): world, skinning, hierarchical animation, splines, random
// numbers, collision, material effects. Called once after InitEngine and
// before OpenEngine, ahead of the game's own extensions.
#pragma once

// 1, or 0 at the first attach that fails (the rest are then not attached,
// and the engine start must not go on). Attaching again before the engine
// opens finds every plug-in already there and changes nothing; once it is
// open the registries refuse every attach.
int AttachEnginePlugins();
