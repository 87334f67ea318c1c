// What the processor says about itself, asked once when the object is made.
#pragma once

#include <cstdint>
#include <string>

#include "framework/Classes.h"

class TLMDCPUInfoObject : public TPersistent {
 public:
  TLMDCPUInfoObject();

  // Vendor identification, 12 characters ("GenuineIntel", "AuthenticAMD").
  const std::string& IDString() const { return id_string_; }
  uint8_t Stepping() const { return stepping_; }  // 0..15
  uint8_t Model() const { return model_; }        // 0..15, without the extended model
  uint8_t Family() const { return family_; }      // 0..15, without the extended family
  bool FPU() const { return Feature(0); }
  bool VirtualModeExtensions() const { return Feature(1); }
  bool DebuggingExtensions() const { return Feature(2); }
  bool PageSizeExtensions() const { return Feature(3); }
  bool TimeStampCoutner() const { return Feature(4); }
  bool K86_ModelSpecificRegisters() const { return Feature(5); }
  bool MachineCheckException() const { return Feature(7); }
  bool CMP_XCHG_8B() const { return Feature(8); }
  bool APIC() const { return Feature(9); }
  bool MemoryTypeRangeRegisters() const { return Feature(12); }
  bool GlobalPaging() const { return Feature(13); }
  bool Cond_MOVE_Instruct() const { return Feature(15); }
  bool MMX() const { return Feature(23); }
  // Extended features, read for AMD processors only.
  bool SysCallAndSysRet() const { return (amd_features_ >> 11) & 1; }
  bool FPCond_MOVE_Instruct() const { return (amd_features_ >> 16) & 1; }
  bool AMD3DNow() const { return (amd_features_ >> 31) & 1; }
  // Brand text of AMD processors (up to 48 characters), else empty.
  const std::string& CPUName() const { return cpu_name_; }
  bool ExistCPUInfo() const { return exist_; }

 private:
  bool Feature(int bit) const { return (features_ >> bit) & 1; }

  std::string id_string_;
  uint8_t stepping_ = 0;
  uint8_t model_ = 0;
  uint8_t family_ = 0;
  uint32_t features_ = 0;
  uint32_t amd_features_ = 0;
  std::string cpu_name_;
  bool exist_ = false;
};
