// Processor feature tests used when the device starts.
#pragma once

bool DetectMmx();
// True when SSE or SSE2 is present.
bool DetectSse();
