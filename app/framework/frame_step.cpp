/*
 * Keeps a one-way switch that picks the simulation step length.
 */
#include "app/framework/frame_step.h"

namespace {
bool g_fiftyHertz = false;
}

int SetFiftyHertz() {
  g_fiftyHertz = true;
  return 0;
}

float FrameStep() { return g_fiftyHertz ? 0.02f : 0.016666668f; }
