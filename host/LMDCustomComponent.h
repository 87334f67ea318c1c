// Base of the non-visual host and presentation components: an owned, named
// component with a descriptive About text.
#pragma once

#include <string>

#include "framework/Classes.h"

// Descriptive text shown in a designer; no operation reads it.
using TLMDAboutVar = std::string;

class TLMDCustomComponent : public TComponent {
 public:
  explicit TLMDCustomComponent(TComponent* AOwner);

  const TLMDAboutVar& About() const { return about_; }
  void SetAbout(TLMDAboutVar value) { about_ = std::move(value); }

 private:
  TLMDAboutVar about_;
};
