// The operations behind the standard-function slots, in the slots' form
// (first pointer, second pointer, third integer) -> true on success.
#pragma once

#include <cstdint>

#include "engine/core/kernel/device.h"
