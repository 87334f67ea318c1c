// The INI reader: holds only the file name and reads each entry from the file when
// asked, through the platform's profile call.
#pragma once

#include <string>

#include "framework/Classes.h"

class TIniFile : public TObject {
 public:
  explicit TIniFile(std::string FileName) : file_name_(std::move(FileName)) {}

  const std::string& FileName() const { return file_name_; }

  // The entry Ident of Section, or Default; a value longer than 2047 bytes is cut.
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  // The entry as a decimal or "$"/"0x" hexadecimal number, or Default.
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;

 private:
  std::string file_name_;
};
