// The thirteen core modules, registered on the engine registry by InitEngine.
#pragma once

// False when any registration failed.
bool RegisterCoreModules();

// Hands the device's gamma to the image module when the engine starts.
void ApplyStartGamma(float gamma);
