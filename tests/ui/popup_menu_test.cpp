// The captioned popup menu as it opens: the band's gradient, size and caption, the
// items beside it, and the events around the popup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"
#include "framework/Icons.h"
#include "framework/ImgList.h"
#include "tests/support/TestApp.h"
#include "ui/LMDPopupMenu.h"

namespace {

// The standard sizes with the popup's 16 x 16 image list: an item is 16 + 3 pixels
// high, a separator 5 + 3.
constexpr int kItemHeight = 19;
constexpr int kLineHeight = 8;

TColor At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return static_cast<TColor>(RGB(qRed(p), qGreen(p), qBlue(p)));
}

// A colour of the black-to-blue ramp.
bool OnRamp(TColor c) {
  return GetRValue(c) == 0 && GetGValue(c) == 0;
}

// The program's tray menu, owned through the application as in the program.
struct TrayMenu {
  TComponent* owner = TComponent::Create<TComponent>(&TestApp());
  TLMDPopupMenu* menu = TComponent::Create<TLMDPopupMenu>(owner);
  std::vector<std::string> log;

  TrayMenu() {
    menu->SetCaption("Korvantis Server");
    const std::vector<std::string> captions = {"Show", "Hide", "-", "-", "-", "Mid Way", "-",
                                               "-",    "-",    "-", "-", "-", "-",       "Exit..."};
    for (size_t i = 0; i < captions.size(); ++i) {
      auto* item = TComponent::Create<TMenuItem>(owner);
      item->SetName(captions[i] == "-" ? "N" + std::to_string(i) : captions[i]);
      item->SetCaption(captions[i]);
      item->OnClick = [this, c = captions[i]](TObject*) { log.push_back(c); };
      menu->Items()->Add(item);
    }
  }
  ~TrayMenu() { owner->Free(); }
  TMenuItem* Item(const std::string& name) const {
    return static_cast<TMenuItem*>(owner->FindComponent(name));
  }

  // The items' surface inside the menu's frame, grabbed from the open menu.
  QImage Client(QWidget& widget) const {
    TRect first, last;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
      const TRect r = menu->ItemRect(menu->Items()->Items(i));
      if (r.IsEmpty()) continue;
      if (first.IsEmpty()) first = r;
      last = r;
    }
    return widget.grab().toImage().copy(first.Left, first.Top, first.Width(),
                                        last.Bottom - first.Top);
  }
  // Opens the menu and runs Act inside its loop; closes it afterwards unless Act did.
  bool WhileOpen(const std::function<void(QWidget&)>& act) {
    QObject guard;
    bool opened = false;
    QTimer::singleShot(0, &guard, [&] {
      QWidget* widget = menu->MenuWidget();
      if (!widget) return;
      opened = true;
      act(*widget);
      if (widget->isVisible()) widget->close();
    });
    menu->Popup(50, 60);
    QCoreApplication::processEvents();
    return opened;
  }
  QImage OpenClient() {
    QImage client;
    EXPECT_TRUE(WhileOpen([&](QWidget& w) { client = Client(w); }));
    return client;
  }
};

void Key(int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(QApplication::activePopupWidget(), &press);
}

// The colours down one column, each run once.
std::vector<TColor> Runs(const QImage& image, int x) {
  std::vector<TColor> runs;
  for (int y = 0; y < image.height(); ++y)
    if (runs.empty() || runs.back() != At(image, x, y)) runs.push_back(At(image, x, y));
  return runs;
}

// The columns and rows of the band that hold the caption's white.
struct Ink {
  std::set<int> columns, rows;
};
Ink WhiteInBand(const QImage& client) {
  Ink ink;
  for (int y = 0; y < client.height(); ++y)
    for (int x = 0; x < 26; ++x)
      if (At(client, x, y) == clWhite) {
        ink.columns.insert(x);
        ink.rows.insert(y);
      }
  return ink;
}

TEST(LMDPopupMenuTest, TheBandIsAsHighAsTheVisibleItemsAndCarriesTheWholeRamp) {
  struct Case {
    const char* hidden;  // nullptr: all shown
    int height;
  };
  for (const Case& c : {Case{nullptr, 4 * kItemHeight + 10 * kLineHeight},
                        Case{"Mid Way", 3 * kItemHeight + 10 * kLineHeight},
                        Case{"N8", 4 * kItemHeight + 9 * kLineHeight}}) {
    SCOPED_TRACE(c.hidden ? c.hidden : "all shown");
    TrayMenu tray;
    if (c.hidden) tray.Item(c.hidden)->SetVisible(false);
    const QImage client = tray.OpenClient();
    ASSERT_EQ(client.height(), c.height);
    // Left of the caption, the band's first column runs through every colour of the
    // table once, black at the top, blue in the bottom row.
    EXPECT_EQ(Runs(client, 0), tray.menu->FillObject().Gradient().Colors());
    EXPECT_EQ(At(client, 0, 0), clBlack);
    EXPECT_EQ(At(client, 0, c.height - 1), clBlue);
    // 26 columns wide, then the gap in the menu colour.
    for (int y : {0, c.height / 2, c.height - 1}) {
      EXPECT_TRUE(OnRamp(At(client, 25, y))) << y;
      EXPECT_EQ(At(client, 26, y), ColorToRGB(clMenu)) << y;
    }
  }
}

TEST(LMDPopupMenuTest, TheCaptionRunsUpwardFromTheBandsFoot) {
  TrayMenu tray;
  const QImage client = tray.OpenClient();
  const int band = client.height();
  TBitmap measure;
  measure.Canvas().Font().Assign(tray.menu->Font());
  const TSize text = measure.Canvas().TextExtent("Korvantis Server");
  // The text's box is (2 (h div 2) + 2) wide, centred; the text starts 3 pixels above
  // the foot and runs up for its width, cut at the band's top.
  const int box = 2 * (text.cy / 2) + 2;
  const int left = (26 - box) / 2 + 1;
  const Ink ink = WhiteInBand(client);
  ASSERT_FALSE(ink.columns.empty());
  EXPECT_GE(*ink.columns.begin(), left);
  EXPECT_LT(*ink.columns.rbegin(), left + text.cy);
  EXPECT_GE(ink.columns.size(), static_cast<size_t>(text.cy / 3));
  EXPECT_LE(*ink.rows.rbegin(), band - 3);
  EXPECT_GE(*ink.rows.begin(), std::max(0, band - 3 - text.cx));
  EXPECT_LT(*ink.rows.begin(), band - 3 - text.cx / 2) << "it runs up most of its width";
}

TEST(LMDPopupMenuTest, ABlankCaptionShowsTheApplicationsTitleOnlyWhenAskedTo) {
  const std::string title = TestApp().Title();
  ASSERT_NE(title.find_first_not_of(' '), std::string::npos);
  auto band = [](const std::string& caption, TLMDPopUpOptions options) {
    TrayMenu tray;
    tray.menu->SetCaption(caption);
    tray.menu->SetOptions(options);
    const QImage client = tray.OpenClient();
    return client.copy(0, 0, 26, client.height());
  };
  const QImage titled = band(title, poDisplayBar | poUseAppTitle);
  ASSERT_FALSE(WhiteInBand(titled).columns.empty());
  struct Case {
    const char* caption;
    TLMDPopUpOptions options;
    bool shows_title;
  };
  for (const Case& c : {Case{"", poDisplayBar | poUseAppTitle, true},
                        Case{"   ", poDisplayBar | poUseAppTitle, true},
                        Case{"", poDisplayBar, false}, Case{"   ", poDisplayBar, false}}) {
    SCOPED_TRACE(std::string("\"") + c.caption + "\" " + std::to_string(c.options));
    const QImage shown = band(c.caption, c.options);
    if (c.shows_title)
      EXPECT_EQ(shown, titled);
    else
      EXPECT_TRUE(WhiteInBand(shown).columns.empty());
  }
}

TEST(LMDPopupMenuTest, WithoutTheBarTheItemsStandAloneAndTheMenuIs27PixelsNarrower) {
  TrayMenu with_bar;
  const QImage barred = with_bar.OpenClient();

  // Still owner-drawn: the same items in their own rectangles.
  TrayMenu owner_drawn;
  owner_drawn.menu->SetOptions(poUseAppTitle);
  EXPECT_FALSE(owner_drawn.menu->OwnerDraw());
  owner_drawn.menu->SetOwnerDraw(true);
  const QImage plain = owner_drawn.OpenClient();
  ASSERT_EQ(plain.width(), barred.width() - 27);
  ASSERT_EQ(plain.height(), barred.height());
  // Column 0 aside, where the band hides the start of the separator lines.
  EXPECT_EQ(plain.copy(1, 0, plain.width() - 1, plain.height()),
            barred.copy(28, 0, plain.width() - 1, plain.height()));

  // Not owner-drawn: the toolkit's menu, with no trace of the ramp.
  TrayMenu toolkit;
  toolkit.menu->SetOptions(poUseAppTitle);
  QImage shot;
  EXPECT_TRUE(toolkit.WhileOpen([&](QWidget& w) { shot = w.grab().toImage(); }));
  ASSERT_FALSE(shot.isNull());
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const TColor c = At(shot, x, y);
      ASSERT_FALSE(OnRamp(c) && c != clBlack) << x << "," << y;
    }
}

TEST(LMDPopupMenuTest, MovingTheHighlightRepaintsItsItemsWithTheBandAsFirstPainted) {
  TrayMenu tray;
  QImage first, show_selected, hide_selected;
  TRect show, hide;
  tray.WhileOpen([&](QWidget& w) {
    first = tray.Client(w);
    show = tray.menu->ItemRect(tray.Item("Show"));
    hide = tray.menu->ItemRect(tray.Item("Hide"));
    // A band painted again would now come out red to green.
    tray.menu->FillObject().Gradient().SetColor(clRed);
    tray.menu->FillObject().Gradient().SetEndColor(clLime);
    Key(Qt::Key_Down);
    show_selected = tray.Client(w);
    Key(Qt::Key_Down);
    hide_selected = tray.Client(w);
  });
  const int top = show.Top;
  auto rows = [&](const QImage& image, const TRect& item) {
    return image.copy(0, item.Top - top, image.width(), item.Height());
  };
  auto band = [](const QImage& image) { return image.copy(0, 0, 26, image.height()); };
  EXPECT_EQ(band(show_selected), band(first));
  EXPECT_EQ(band(hide_selected), band(first));
  EXPECT_NE(rows(show_selected, show), rows(first, show));
  EXPECT_EQ(rows(show_selected, hide), rows(first, hide));
  EXPECT_EQ(rows(hide_selected, show), rows(first, show));
  EXPECT_NE(rows(hide_selected, hide), rows(first, hide));
  // Below the two, nothing changed.
  const int below = hide.Bottom - top;
  EXPECT_EQ(hide_selected.copy(0, below, first.width(), first.height() - below),
            first.copy(0, below, first.width(), first.height() - below));
}

TEST(LMDPopupMenuTest, AGlyphFromTheImageListStandsAtTheBandsFootBelowTheCaption) {
  TrayMenu tray;
  auto* images = TComponent::Create<TImageList>(tray.owner);
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  TIcon icon;
  ASSERT_TRUE(icon.LoadFromData(std::string_view(png.constData(), png.size())));
  images->AddIcon(icon);
  images->AddIcon(icon);
  tray.menu->SetImageList(images);
  tray.menu->SetImageIndex(1);
  tray.menu->SetImageIndex(-1);  // refused
  EXPECT_EQ(tray.menu->ImageIndex(), 1);

  const QImage client = tray.OpenClient();
  const int band = client.height();
  int left = 26, right = -1, top = band, bottom = -1;
  for (int y = 0; y < band; ++y)
    for (int x = 0; x < 26; ++x)
      if (At(client, x, y) == clRed) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(right - left + 1, 16);
  EXPECT_EQ(bottom - top + 1, 16);
  EXPECT_LE(std::abs(left - (25 - right)), 1) << "centred";
  EXPECT_EQ(bottom, band - 3) << "2 pixels up from the foot";
  const Ink ink = WhiteInBand(client);
  ASSERT_FALSE(ink.rows.empty());
  EXPECT_LT(*ink.rows.rbegin(), top);

  // The list going leaves the band without a glyph.
  images->Free();
  EXPECT_EQ(tray.menu->ImageList(), nullptr);
}

TEST(LMDPopupMenuTest, BeforePopupMayCancelAndAfterPopUpFollowsTheClosedMenu) {
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "opened");
    TrayMenu tray;
    TPoint asked;
    tray.menu->OnBeforePopup = [&](TObject*, int x, int y, bool& c) {
      asked = {x, y};
      c = cancel;
    };
    tray.menu->OnAfterPopUp = [&](TObject*) {
      tray.log.push_back(tray.menu->MenuWidget() ? "after, open" : "after");
    };
    const bool opened = tray.WhileOpen([&](QWidget&) {
      Key(Qt::Key_Up);
      Key(Qt::Key_Return);
    });
    EXPECT_EQ(asked, TPoint(50, 60));
    EXPECT_EQ(opened, !cancel);
    const std::vector<std::string> expected =
        cancel ? std::vector<std::string>{} : std::vector<std::string>{"after", "Exit..."};
    EXPECT_EQ(tray.log, expected);
    EXPECT_EQ(tray.menu->Images(), nullptr) << "the popup's own image list is gone";
  }
}

}  // namespace
