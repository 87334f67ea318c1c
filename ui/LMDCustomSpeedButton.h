// The speed button's looks: button styles, painting, and drawing with the desktop's
// visual style while one is active.
#pragma once

#include "framework/UxTheme.h"
#include "ui/LMDBaseGraphicButton.h"

enum TLMDUserButtonStyle {
  ubsWin31,
  ubsWin40,
  ubsOutlined,
  ubsOutlinedFlat,
  ubsFlat,
  ubsFlatUnColored,
  ubsNavigator,
  ubsExplorer,
  ubsExplorerColored,
  ubsIntegrated,
  ubsCombo,
  ubsOffice,
  ubsOfficeTransp,
  ubsWin40Ext
};

class TLMDCustomSpeedButton : public TLMDBaseGraphicButton {
 public:
  explicit TLMDCustomSpeedButton(TComponent* AOwner);
  ~TLMDCustomSpeedButton() override;

  TLMDUserButtonStyle ButtonStyle() const { return button_style_; }
  void SetButtonStyle(TLMDUserButtonStyle value);

  // How far the content stands inside the client edge.
  static int BorderInset(TLMDUserButtonStyle Style);
  // Leaves the parent's background showing instead of filling with Color.
  bool Transparent() const;

 protected:
  void Paint() override;
  bool HotTracking() const override { return true; }
  bool LookDependsOnHot() const override;
  bool ReadsCursorAfterClick() const override;
  void XPChanged() override;
  void ParentChanged() override;

 private:
  // Opens the theme data for the style's class when not open yet.
  HTHEME Theme();
  void PaintThemedFrame(TCanvas& Canvas, const TRect& Client);
  void PaintClassicFrame(TCanvas& Canvas, const TRect& Client);
  void FillLatched(TCanvas& Canvas, const TRect& Client);

  TLMDUserButtonStyle button_style_ = ubsWin40;
  bool styled_with_theme_ = false;
  TThemeHandle theme_;
};
