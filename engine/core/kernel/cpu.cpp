#include "engine/core/kernel/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {
// EDX of leaf 1, or 0 without CPUID (every x86-64 processor has it; the
// compiler's helper performs the EFLAGS test on 32-bit x86).
unsigned FeatureBits() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return edx;
#endif
  return 0;
}
}  // namespace

bool DetectMmx() { return (FeatureBits() >> 23) & 1u; }

bool DetectSse() {
  const unsigned edx = FeatureBits();
  return ((edx >> 25) & 1u) || ((edx >> 26) & 1u);
}
