#include "platform/Cpuid.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

bool CpuidSupported() {
#if defined(__i386__) || defined(__x86_64__)
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

bool Cpuid(uint32_t leaf, CpuidRegisters& out) {
  out = {};
#if defined(__i386__) || defined(__x86_64__)
  // __get_cpuid checks the leaf against the highest one of its range.
  return __get_cpuid(leaf, &out.eax, &out.ebx, &out.ecx, &out.edx) != 0;
#else
  (void)leaf;
  return false;
#endif
}
