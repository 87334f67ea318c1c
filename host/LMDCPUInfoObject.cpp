/*
 * Builds the processor description once, in the constructor, from CPUID leaves: the vendor text
 * from leaf 0, stepping, model, family and feature bits from leaf 1, and, for AMD only, extended
 * features and brand text from the extended leaves.
 */
#include "host/LMDCPUInfoObject.h"

#include <cstring>

#include "platform/Cpuid.h"

namespace {

// Copies the register's four bytes in its memory order, so each call adds four characters of text.
void AppendRegister(std::string& text, uint32_t reg) {
  char bytes[4];
  std::memcpy(bytes, &reg, sizeof bytes);
  text.append(bytes, sizeof bytes);
}

}  // namespace

TLMDCPUInfoObject::TLMDCPUInfoObject() {
  exist_ = CpuidSupported();
  if (!exist_) return;
  CpuidRegisters r;
  if (Cpuid(0, r)) {
    AppendRegister(id_string_, r.ebx);
    AppendRegister(id_string_, r.edx);
    AppendRegister(id_string_, r.ecx);
  }
  if (Cpuid(1, r)) {
    stepping_ = static_cast<uint8_t>(r.eax & 0xF);
    model_ = static_cast<uint8_t>((r.eax >> 4) & 0xF);
    family_ = static_cast<uint8_t>((r.eax >> 8) & 0xF);
    features_ = r.edx;
  }
  // Cpuid refuses leaves above the processor's highest extended leaf.
  if (id_string_ != "AuthenticAMD" || !Cpuid(0x80000001, r)) return;
  amd_features_ = r.edx;
  // The loop does not check its own Cpuid calls; it relies on leaf 0x80000004 being accepted here.
  if (!Cpuid(0x80000004, r)) return;
  std::string name;
  for (uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
    Cpuid(leaf, r);
    AppendRegister(name, r.eax);
    AppendRegister(name, r.ebx);
    AppendRegister(name, r.ecx);
    AppendRegister(name, r.edx);
  }
  // Cuts the text at its first zero byte; if there is none, all 48 bytes are kept.
  cpu_name_ = name.substr(0, name.find('\0'));
}
