// The processor identification instruction, where the processor has one.
#pragma once

#include <cstdint>

struct CpuidRegisters {
  uint32_t eax = 0;
  uint32_t ebx = 0;
  uint32_t ecx = 0;
  uint32_t edx = 0;
};

// Whether the processor answers identification requests at all.
bool CpuidSupported();

// Runs identification leaf `leaf`. False (and zeroed registers) when the processor has
// no identification or the leaf is above the highest one of its range (basic or
// extended), so callers never read the answer of a leaf the processor does not know.
bool Cpuid(uint32_t leaf, CpuidRegisters& out);
