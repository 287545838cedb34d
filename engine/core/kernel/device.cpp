/*
 * Defines the stub OpenEngine puts in every standard-function slot before the device fills them.
 */
#include "engine/core/kernel/device.h"

std::int32_t NoStandardFunction(void*, void*, std::int32_t) { return 0; }
