// The base of the desktop-integration components.
#pragma once

#include <string>

#include "framework/Classes.h"

class TabfComponent : public TComponent {
 public:
  using TComponent::TComponent;

  // A descriptive note; nothing reads it.
  const std::string& About() const { return about_; }
  void SetAbout(const std::string& value) { about_ = value; }

 private:
  std::string about_;
};
