// The speed button as a user meets it: mouse events sent to it, its pixels on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/Forms.h"
#include "ui/LMDSpeedButton.h"

namespace {

// Counts the paints and lets the tests fire the hot timer's tick themselves.
class ProbeButton : public TLMDSpeedButton {
 public:
  using TLMDBaseGraphicButton::HotTimerRunning;
  using TLMDBaseGraphicButton::HotTimerTick;
  using TLMDSpeedButton::TLMDSpeedButton;
  // Each call to Paint adds one; the HotRepaint cases read it before and after Enter and Leave to
  // count repaints.
  int paints = 0;

 protected:
  // Counts, then hands over to the real Paint, so the button still draws as usual and the
  // screenshots stay valid.
  void Paint() override {
    ++paints;
    TLMDSpeedButton::Paint();
  }
};

// The form's colour. As a grey it has the same bytes in either byte order; pixel checks compare
// against Rgb(kFace) to find plain face.
constexpr TColor kFace = 0xEAEAEA;
// Glyph cells: each a solid square in its own colour, the bottom-left pixel transparent.
constexpr TColor kCellColors[] = {0x2846C8, 0x1E9632, 0xB4501E, 0x14A0DC, 0x8C3CA0};
// Cells are 8 x 8 pixels. One pixel of each is fuchsia, so a shown cell leaves 63 pixels of its
// colour.
constexpr int kCell = 8;

// TColor keeps red in the low byte, so 0x2846C8 becomes qRgb(0xC8, 0x46, 0x28). qRgb sets alpha to
// 0xFF, which matches the pixels of an RGB32 image from Shot.
QRgb Rgb(TColor c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// One form with one ProbeButton, 68 x 28 at (20, 20). It counts OnClick calls and keeps track of
// the held mouse buttons between Send calls.
class SpeedButton : public ::testing::Test {
 protected:
  void SetUp() override {
    // A visual style is active unless a test picks the classic one.
    desktop_style_ = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Parks the real pointer far away, so a hot timer tick reads the cursor as outside unless a
    // test moves it with Tick.
    QCursor::setPos(-1000, -1000);
    // Lets the style change and the cursor move settle before the form is built.
    QApplication::processEvents();
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(100, 100, 200, 100);
    form_->SetColor(kFace);
    button_ = TComponent::Create<ProbeButton>(form_.get());
    button_->SetParent(form_.get());
    button_->SetBounds(20, 20, 68, 28);
    button_->SetCaption("Exit");
    button_->OnClick = [this](TObject*) { ++clicks_; };
    form_->AfterConstruction();
    form_->Show();
    Shot();  // the first paint
  }
  void TearDown() override {
    form_.reset();
    // Puts the cursor and style back as SetUp found them, so the next test starts from the same
    // desktop state.
    QCursor::setPos(-1000, -1000);
    QApplication::setStyle(QStyleFactory::create(desktop_style_));
    QApplication::processEvents();
  }

  QWidget* Surface() const { return button_->Widget(); }
  // A move carries NoButton as its own button and pressed_ as the held set. A press or double
  // click holds only b. A release reports nothing held. pressed_ changes only after the event is
  // sent, so a move after a left press reports LeftButton held.
  void Send(QEvent::Type type, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
    if (type == QEvent::MouseMove) held = pressed_;
    QPointF local(x, y);
    QMouseEvent e(type, local, Surface()->mapToGlobal(local),
                  type == QEvent::MouseMove ? Qt::NoButton : b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(Surface(), &e);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) pressed_ |= b;
    if (type == QEvent::MouseButtonRelease) pressed_ &= ~b;
  }
  // Enters at (5, 5), a point inside the button.
  void Enter() {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), Surface()->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(Surface(), &e);
  }
  void Leave() {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(Surface(), &e);
  }
  // The hot timer's tick with the cursor at (x, y) of the button.
  void Tick(int x, int y) {
    // HotTimerTick judges from the real cursor position, so the cursor is placed first. By the
    // scenarios below, (67, 28) still counts as inside, while (0, 29) and (68, 5) do not.
    QCursor::setPos(Surface()->mapToGlobal(QPoint(x, y)));
    button_->HotTimerTick();
  }
  // The conversion to RGB32 lets pixel() be compared directly with Rgb() values.
  QImage Shot() { return Surface()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Builds a strip cells x 8 wide and 8 high. Cell i is filled with kCellColors[i], and its
  // bottom-left pixel is fuchsia. cells must not exceed the five colours.
  void UseGlyphCells(int cells) {
    TBitmap glyph;
    glyph.SetSize(cells * kCell, kCell);
    for (int i = 0; i < cells; ++i) {
      glyph.Canvas().Brush().SetColor(kCellColors[i]);
      glyph.Canvas().FillRect(Bounds(i * kCell, 0, kCell, kCell));
      glyph.Canvas().SetPixel(i * kCell, kCell - 1, clFuchsia);
    }
    button_->SetGlyph(glyph);
  }

  // The style name read in SetUp, which TearDown restores.
  QString desktop_style_;
  std::unique_ptr<TForm> form_;
  ProbeButton* button_ = nullptr;
  int clicks_ = 0;
  // The held mouse buttons, kept across Send calls so that moves report them.
  Qt::MouseButtons pressed_ = Qt::NoButton;
};

// One step of what the user does and the state the button then shows.
struct Step {
  // Actions are matched independently. An unknown one changes nothing, but the state is still
  // checked.
  std::string action;  // enter, leave, move, press, release, rpress, rrelease, dbl, tick, ...
  int x, y;
  TLMDButtonState state;
};
struct Scenario {
  std::string name;
  std::vector<Step> steps;
  int clicks;
};
// Lets gtest print a scenario by its name in failure messages.
void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

class StateTable : public SpeedButton, public ::testing::WithParamInterface<Scenario> {};

TEST_P(StateTable, FollowsTheMouse) {
  const Scenario& s = GetParam();
  // Each step acts, then checks the state and the hot timer at once. A wrong step is reported with
  // its action and point.
  for (const Step& step : s.steps) {
    const std::string& a = step.action;
    if (a == "enter") Enter();
    if (a == "leave") Leave();
    if (a == "move") Send(QEvent::MouseMove, step.x, step.y);
    if (a == "press") Send(QEvent::MouseButtonPress, step.x, step.y);
    if (a == "release") Send(QEvent::MouseButtonRelease, step.x, step.y);
    if (a == "dbl") Send(QEvent::MouseButtonDblClick, step.x, step.y);
    if (a == "rpress") Send(QEvent::MouseButtonPress, step.x, step.y, Qt::RightButton);
    if (a == "rrelease") Send(QEvent::MouseButtonRelease, step.x, step.y, Qt::RightButton);
    if (a == "tick") Tick(step.x, step.y);
    if (a == "disable") button_->SetEnabled(false);
    if (a == "enable") button_->SetEnabled(true);
    if (a == "group") button_->SetGroupIndex(1);
    EXPECT_EQ(button_->State(), step.state) << a << " " << step.x << "," << step.y;
    // The hot timer lives exactly while the button is hot (and not latched).
    EXPECT_EQ(button_->HotTimerRunning(), step.state == bstHot) << a;
  }
  // The clicks counted over the whole scenario. Pressed must agree with the final state being
  // latched.
  EXPECT_EQ(clicks_, s.clicks);
  EXPECT_EQ(button_->Pressed(), button_->State() == bstLatched);
}

// The edge cases pin the bounds. A move at x = 68 (one past the last column) still counts as
// inside, but a release there gives no click. A release at (67, 28) clicks. A move at (10, -3) is
// outside. Named cases also name the generated tests.
INSTANTIATE_TEST_SUITE_P(
    Mouse, StateTable,
    ::testing::Values(
        Scenario{"Click",
                 {{"enter", 0, 0, bstHot},
                  {"move", 10, 10, bstHot},
                  {"press", 10, 10, bstPushed},
                  {"release", 10, 10, bstHot}},
                 1},
        Scenario{"ReleasedOutside",
                 {{"press", 10, 10, bstPushed},
                  {"move", 80, 10, bstUp},
                  {"leave", 0, 0, bstUp},
                  {"release", 80, 10, bstUp}},
                 0},
        Scenario{"BackInsideBeforeRelease",
                 {{"press", 10, 10, bstPushed},
                  {"move", 10, -3, bstUp},
                  {"leave", 0, 0, bstUp},
                  {"enter", 0, 0, bstHot},
                  {"move", 30, 12, bstPushed},
                  {"release", 30, 12, bstHot}},
                 1},
        Scenario{"RightEdgeIsInsideForMovesOnly",
                 {{"press", 10, 10, bstPushed},
                  {"move", 68, 28, bstPushed},
                  {"move", 69, 10, bstUp},
                  {"move", 68, 10, bstPushed},
                  {"release", 68, 10, bstUp}},
                 0},
        Scenario{
            "LastColumnReleases", {{"press", 10, 10, bstPushed}, {"release", 67, 28, bstHot}}, 1},
        Scenario{"LeaveEndsHotButNotPushed",
                 {{"enter", 0, 0, bstHot},
                  {"leave", 0, 0, bstUp},
                  {"press", 5, 5, bstPushed},
                  {"leave", 0, 0, bstPushed}},
                 0},
        Scenario{"MoveInsideWhenUpIsHot",
                 {{"move", 3, 3, bstHot}, {"tick", 68, 5, bstUp}, {"move", 4, 4, bstHot}},
                 0},
        Scenario{"HotTimerDropsHotOnlyWhenTheCursorIsGone",
                 {{"enter", 0, 0, bstHot},
                  {"tick", 67, 28, bstHot},
                  {"tick", 0, 29, bstUp},
                  {"tick", 5, 5, bstUp}},
                 0},
        Scenario{"OtherButtonsChangeNothing",
                 {{"enter", 0, 0, bstHot}, {"rpress", 5, 5, bstHot}, {"rrelease", 5, 5, bstHot}},
                 0},
        Scenario{"DisabledIgnoresTheMouse",
                 {{"enter", 0, 0, bstHot},
                  {"disable", 0, 0, bstDisabled},
                  {"enter", 0, 0, bstDisabled},
                  {"press", 5, 5, bstDisabled},
                  {"release", 5, 5, bstDisabled},
                  {"enable", 0, 0, bstUp}},
                 0},
        Scenario{"DoubleClickClicksTwice",
                 {{"press", 5, 5, bstPushed},
                  {"release", 5, 5, bstHot},
                  {"dbl", 5, 5, bstPushed},
                  {"release", 5, 5, bstHot}},
                 2},
        Scenario{"GroupButtonLatches",
                 {{"group", 0, 0, bstUp},
                  {"press", 5, 5, bstPushed},
                  {"release", 5, 5, bstLatched},
                  {"enter", 0, 0, bstLatched},
                  {"press", 5, 5, bstPushed},
                  {"release", 5, 5, bstLatched}},
                 2}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// Paints between up and hot: none where the look stays, one each way where it changes.
struct HotLook {
  std::string name;
  const char* style;
  bool ctl_xp;
  // Glyph cells to load; 0 leaves the button without a glyph.
  int cells;
  bool enter_color;
  // Expected repaints for each transition, entering and leaving alike.
  int paints;
};
void PrintTo(const HotLook& c, std::ostream* os) {
  *os << c.name;
}
class HotRepaint : public SpeedButton, public ::testing::WithParamInterface<HotLook> {};

TEST_P(HotRepaint, OnlyWhenTheLookChanges) {
  const HotLook& c = GetParam();
  QApplication::setStyle(QStyleFactory::create(c.style));
  button_->SetCtlXP(c.ctl_xp);
  if (c.cells) UseGlyphCells(c.cells);
  button_->SetEnterColorChange(c.enter_color);
  // before is read after this shot, so only the paints caused by Enter and later by Leave are
  // counted.
  const QImage up = Shot();
  const int before = button_->paints;
  Enter();
  ASSERT_EQ(button_->State(), bstHot);
  EXPECT_EQ(button_->paints - before, c.paints);
  const QImage hot = Shot();
  EXPECT_EQ(button_->paints - before, c.paints) << "showing it again paints nothing";
  EXPECT_EQ(up != hot, c.paints > 0) << "the hot look shows exactly when painted";
  Leave();
  ASSERT_EQ(button_->State(), bstUp);
  // Leaving costs as many paints as entering, so the total is doubled.
  EXPECT_EQ(button_->paints - before, 2 * c.paints);
  EXPECT_EQ(Shot(), up);
}

// With two cells there is no hot cell (TwoHot shows cell 0), so the hot look only differs from
// three cells on. CtlXP repaints under Fusion but not under the Windows style.
INSTANTIATE_TEST_SUITE_P(
    Looks, HotRepaint,
    ::testing::Values(HotLook{"Classic", "Fusion", false, 0, false, 0},
                      HotLook{"ClassicTwoCells", "Fusion", false, 2, false, 0},
                      HotLook{"ClassicDesktopStyle", "Windows", true, 0, false, 0},
                      HotLook{"Themed", "Fusion", true, 0, false, 1},
                      HotLook{"ClassicThreeCells", "Fusion", false, 3, false, 1},
                      HotLook{"ClassicEnterColor", "Fusion", false, 0, true, 1}),
    [](const ::testing::TestParamInfo<HotLook>& info) { return info.param.name; });

TEST_F(SpeedButton, ContentMovesOneRightAndDownWhilePushed) {
  button_->SetCtlXP(false);
  UseGlyphCells(2);
  const QImage up = Shot();
  Send(QEvent::MouseButtonPress, 5, 5);
  ASSERT_EQ(button_->State(), bstPushed);
  const QImage pushed = Shot();
  // Inside the two-pixel frame the face is plain: every pixel moved by (1, 1).
  int ink = 0;
  // The window leaves out the 2-pixel frame and one more pixel. x runs 2..64, so x + 1 reaches 65,
  // just inside the right frame at 66..67. y + 1 reaches 25, above the bottom frame at 26..27.
  for (int y = 2; y < 25; ++y)
    for (int x = 2; x < 65; ++x) {
      ASSERT_EQ(pushed.pixel(x + 1, y + 1), up.pixel(x, y)) << x << "," << y;
      ink += up.pixel(x, y) != Rgb(kFace);
    }
  // More than a cell's worth of non-face pixels shows the shifted area held real content, not only
  // face.
  EXPECT_GT(ink, kCell * kCell) << "glyph and caption were compared";
}

TEST_F(SpeedButton, ClassicFrameIsRaisedUpAndSunkenPushed) {
  button_->SetCtlXP(false);
  struct Corner {
    int x, y;
    TColor up, pushed;
  };
  // Raised: highlight, dark shadow outside, shadow inside at right and bottom.
  // Sunken: dark shadow then shadow at left and top, highlight then light at right and bottom.
  const Corner corners[] = {{0, 0, 0xFFFFFF, 0x404040},   {1, 1, kFace, 0x808080},
                            {67, 27, 0x404040, 0xFFFFFF}, {66, 26, 0x808080, 0xC8D0D4},
                            {1, 26, 0x808080, 0xC8D0D4},  {66, 1, 0x808080, 0xC8D0D4}};
  const QImage up = Shot();
  Send(QEvent::MouseButtonPress, 5, 5);
  const QImage pushed = Shot();
  // The same corner pixel is checked in the up and the pushed image.
  for (const Corner& c : corners) {
    EXPECT_EQ(up.pixel(c.x, c.y), Rgb(c.up)) << c.x << "," << c.y;
    EXPECT_EQ(pushed.pixel(c.x, c.y), Rgb(c.pushed)) << c.x << "," << c.y;
  }
}

// The cell shown per state: the state's own when the bitmap has it, else cell 0; the
// disabled image of a single cell is made from it.
struct CellCase {
  std::string name;
  int cells;
  std::string action;
  int shown;  // -1: the made disabled image
};
void PrintTo(const CellCase& c, std::ostream* os) {
  *os << c.name;
}
class GlyphCell : public SpeedButton, public ::testing::WithParamInterface<CellCase> {};

TEST_P(GlyphCell, ChosenPerState) {
  const CellCase& c = GetParam();
  button_->SetCtlXP(false);
  UseGlyphCells(c.cells);
  ASSERT_EQ(button_->NumGlyphs(), c.cells);
  const QImage up = Shot();
  // Finds where cell 0 is drawn. The missing bottom-left pixel does not shrink the box: row 7
  // still reaches columns 1..7, and column 0 still covers rows 0..6.
  QRect box;
  for (int y = 0; y < up.height(); ++y)
    for (int x = 0; x < up.width(); ++x)
      if (up.pixel(x, y) == Rgb(kCellColors[0])) box |= QRect(x, y, 1, 1);
  ASSERT_EQ(box.size(), QSize(kCell, kCell));

  if (c.action == "hot") Enter();
  if (c.action == "pushed") Send(QEvent::MouseButtonPress, 5, 5);
  if (c.action == "disabled") button_->SetEnabled(false);
  const QImage shot = Shot();
  // The shown cell keeps 63 of its 64 pixels, and every other colour must be absent. When shown is
  // -1, no cell colour may appear at all.
  for (int i = 0; i < c.cells; ++i) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) count += shot.pixel(x, y) == Rgb(kCellColors[i]);
    EXPECT_EQ(count, i == c.shown ? kCell * kCell - 1 : 0) << "cell " << i;
  }
  // For an 8 x 8 box at (bx, by), center() is (bx + 3, by + 3), inside the square. bottomLeft() is
  // (bx, by + 7), the transparent pixel, where the face shows through.
  if (c.shown < 0) {
    // Embossed: the solid square in shadow grey, its transparent corner left out.
    EXPECT_EQ(shot.pixel(box.center()), Rgb(0x808080));
    EXPECT_EQ(shot.pixel(box.bottomLeft()), Rgb(kFace));
  }
}

// With five cells, up, disabled, hot and pushed take cells 0, 1, 2 and 4. With two cells only
// disabled has its own cell. A single cell makes its disabled image.
INSTANTIATE_TEST_SUITE_P(
    Cells, GlyphCell,
    ::testing::Values(CellCase{"FiveUp", 5, "up", 0}, CellCase{"FiveHot", 5, "hot", 2},
                      CellCase{"FivePushed", 5, "pushed", 4},
                      CellCase{"FiveDisabled", 5, "disabled", 1}, CellCase{"TwoHot", 2, "hot", 0},
                      CellCase{"TwoPushed", 2, "pushed", 0},
                      CellCase{"TwoDisabled", 2, "disabled", 1},
                      CellCase{"OneDisabled", 1, "disabled", -1}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return info.param.name; });

TEST_F(SpeedButton, GlyphSetsItsCellCountAndZeroIsIgnored) {
  // An 8-pixel-high glyph takes its count from its width. 16 gives 2 and 40 gives 5. 48, six
  // cells' worth, gives 1. 20, not a whole multiple, keeps the 2 set just before.
  const std::map<int, int> cells_for_width = {{16, 2}, {40, 5}, {48, 1}, {20, 2}};
  for (auto [width, cells] : cells_for_width) {
    button_->SetNumGlyphs(2);
    TBitmap glyph;
    glyph.SetSize(width, 8);
    button_->SetGlyph(glyph);
    EXPECT_EQ(button_->NumGlyphs(), cells) << width;
  }
  // A count of 0 is refused, so the earlier 3 stays.
  button_->SetNumGlyphs(3);
  button_->SetNumGlyphs(0);
  EXPECT_EQ(button_->NumGlyphs(), 3);
  // The button has no group index here, so asking it to be pressed is refused.
  button_->SetPressed(true);
  EXPECT_FALSE(button_->Pressed()) << "no latching outside a group";
}

}  // namespace
