// The device scene and the release and re-creation of every default-pool
// resource around a device reset.
#pragma once

#include "engine/d3d8/d3d8_device.h"

bool ReleaseDefaultPoolResources();
bool RestoreDefaultPoolResources();
// Release, reset with the present parameters, restore: the device's answer
// when the reset fails, DEVICENOTRESET when it succeeded but the restore did
// not. Either way the resources stay released with a restore pending for the
// next scene.
HRESULT ResetD3D8Device();
// Recovers a lost device that can be reset (and a restore left pending);
// D3D_OK when the device can be drawn on, DEVICELOST while it cannot yet.
HRESULT MakeD3D8DeviceReady();
// Recovers a lost device that can be reset and begins the scene; false while
// the device is lost or its resources could not be restored.
bool BeginD3D8Scene();
bool EndD3D8Scene();
bool IsD3D8InScene();
bool IsD3D8RestorePending();
// At stop: no scene and no pending restore survive the device.
void ForgetD3D8Scene();
