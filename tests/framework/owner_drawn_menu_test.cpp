// The owner-drawn popup menu: items measured and painted through their events or in the
// standard look, followed by the keyboard and the mouse, modal until it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"
#include "framework/ImgList.h"
#include "framework/Menus.h"

namespace {

TColor At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return static_cast<TColor>(RGB(qRed(p), qGreen(p), qBlue(p)));
}

struct Menu {
  TComponent owner{nullptr};
  TPopupMenu* menu = TComponent::Create<TPopupMenu>(&owner);
  std::vector<std::string> chosen;

  explicit Menu(const std::vector<std::string>& captions) {
    menu->SetOwnerDraw(true);
    for (const std::string& caption : captions) Add(caption, menu->Items());
  }
  TMenuItem* Add(const std::string& caption, TMenuItem* parent) {
    auto* item = TComponent::Create<TMenuItem>(&owner);
    item->SetCaption(caption);
    item->OnClick = [this, caption](TObject*) { chosen.push_back(caption); };
    parent->Add(item);
    return item;
  }
  TMenuItem* Item(int index) const { return menu->Items()->Items(index); }
  // Where the items stand in the open menu's widget.
  std::vector<TRect> Places() const {
    std::vector<TRect> places;
    for (int i = 0; i < menu->Items()->Count(); ++i) places.push_back(menu->ItemRect(Item(i)));
    return places;
  }

  // Opens the menu; Act runs inside its loop with the open menu's widget, which is
  // closed afterwards unless Act closed it. Whether the menu was still open after Act.
  bool WhileOpen(const std::function<void(QWidget&)>& act) {
    QObject guard;
    bool opened = false, open_after = false;
    QTimer::singleShot(0, &guard, [&] {
      QWidget* widget = menu->MenuWidget();
      if (!widget) return;
      opened = true;
      act(*widget);
      open_after = widget->isVisible();
      if (open_after) widget->close();
    });
    menu->Popup(40, 30);
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened);
    return open_after;
  }
};

// What the user does, delivered to the menu on top, which gets all input while open.
void Key(int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(QApplication::activePopupWidget(), &press);
}
void Mouse(QWidget& menu, QEvent::Type type, QPoint at) {
  const QPoint global = menu.mapToGlobal(at);
  QWidget* top = QApplication::activePopupWidget();
  QMouseEvent event(type, top->mapFromGlobal(global), global, Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(top, &event);
}
QPoint Middle(const TRect& r) {
  return {r.Left + r.Width() / 2, r.Top + r.Height() / 2};
}

// The first column with ink of Text drawn at x = 0 in the menu font.
int Bearing(const std::string& text) {
  TBitmap b;
  b.SetSize(100, 30);
  GetMenuFont(b.Canvas().Font());
  b.Canvas().TextOut(0, 0, text);
  for (int x = 0; x < b.Width(); ++x)
    for (int y = 0; y < b.Height(); ++y)
      if (b.Canvas().Pixel(x, y) != clWhite) return x;
  return -1;
}

TEST(OwnerDrawnMenuTest, ItemsTakeTheSizesTheirEventsGiveAndAreDrawnWhereMeasured) {
  struct Case {
    int image_size;  // 0: no image list
    int item_height;
  };
  for (const Case& c : {Case{0, 19}, Case{16, 19}, Case{24, 27}}) {
    SCOPED_TRACE(c.image_size);
    Menu m({"Show", "-", "Exit..."});
    TImageList images(nullptr);
    if (c.image_size) {
      images.SetSize(c.image_size, c.image_size);
      m.menu->SetImages(&images);
    }
    // The standard size comes in: the image (or check-mark) column, the text and room.
    TBitmap measure;
    GetMenuFont(measure.Canvas().Font());
    const int column = c.image_size ? c.image_size : 16;
    const std::vector<TSize> standard = {
        {column + 22 + measure.Canvas().TextWidth("Show"), c.item_height},
        {-2 + 7 + measure.Canvas().TextWidth("-"), 8},
        {column + 22 + measure.Canvas().TextWidth("Exit..."), c.item_height}};
    const std::vector<TSize> given = {{40, 10}, {70, 5}, {55, 20}};
    const std::vector<TColor> colors = {clRed, clLime, clBlue};
    std::vector<TSize> seen;
    std::vector<TRect> drawn;
    for (int i = 0; i < 3; ++i) {
      m.Item(i)->OnMeasureItem = [&, i](TObject*, TCanvas*, int& w, int& h) {
        seen.push_back({w, h});
        w = given[i].cx;
        h = given[i].cy;
      };
      m.Item(i)->OnAdvancedDrawItem = [&, i](TObject*, TCanvas* canvas, const TRect& r,
                                             TOwnerDrawState) {
        drawn.push_back(r);
        canvas->Brush().SetColor(colors[i]);
        canvas->FillRect(r);
      };
    }
    QImage shot;
    std::vector<TRect> places;
    m.WhileOpen([&](QWidget& w) {
      shot = w.grab().toImage();
      places = m.Places();
    });
    EXPECT_EQ(seen, standard);
    // Stacked, all as wide as the widest.
    const TPoint o = places[0].TopLeft();
    const std::vector<TRect> expected = {Rect(0, 0, 70, 10), Rect(0, 10, 70, 15),
                                         Rect(0, 15, 70, 35)};
    EXPECT_EQ(drawn, expected);
    for (int i = 0; i < 3; ++i) {
      TRect r = expected[i];
      r.Offset(o.X, o.Y);
      EXPECT_EQ(places[i], r);
      EXPECT_EQ(At(shot, r.Left, r.Top), colors[i]);
      EXPECT_EQ(At(shot, r.Right - 1, r.Bottom - 1), colors[i]);
    }
    EXPECT_NE(At(shot, o.X + 70, o.Y), clBlue) << "the frame follows the items";
  }
}

// The standard look, on the classic colours.
TEST(OwnerDrawnMenuTest, TheStandardLookOfItems) {
  Menu m({"Show", "-", "Same", "Same", "Mid Way"});
  m.Item(3)->SetDefault(true);
  m.Item(4)->SetEnabled(false);
  QImage shot;
  std::vector<TRect> places;
  m.WhileOpen([&](QWidget& w) {
    Key(Qt::Key_Down);
    shot = w.grab().toImage();
    places = m.Places();
  });
  const TColor menu = ColorToRGB(clMenu), text = ColorToRGB(clMenuText);
  // Ink of a colour in an item's row, as columns from the item's left edge.
  auto ink = [&](int index, TColor color) {
    std::vector<int> columns;
    const TRect r = places[index];
    for (int x = r.Left; x < r.Right; ++x)
      for (int y = r.Top; y < r.Bottom; ++y)
        if (At(shot, x, y) == color) {
          columns.push_back(x - r.Left);
          break;
        }
    return columns;
  };
  // Selected: highlight colour with highlight text, from the item's left edge.
  const TRect show = places[0];
  EXPECT_EQ(At(shot, show.Left, show.Top), ColorToRGB(clHighlight));
  ASSERT_FALSE(ink(0, ColorToRGB(clHighlightText)).empty());
  EXPECT_EQ(ink(0, ColorToRGB(clHighlightText)).front(), 22 + Bearing("Show")) << "22 pixels in";
  // Not selected: menu colour, text in the menu text colour.
  EXPECT_EQ(At(shot, places[2].Left, places[2].Top), menu);
  ASSERT_FALSE(ink(2, text).empty());
  EXPECT_EQ(ink(2, text).front(), 22 + Bearing("Same"));
  // The default item is bold: the same caption takes more room.
  EXPECT_GT(ink(3, text).back(), ink(2, text).back());
  // Disabled: embossed, white one pixel down and right of grey; no menu text.
  EXPECT_TRUE(ink(4, text).empty());
  ASSERT_FALSE(ink(4, ColorToRGB(clBtnShadow)).empty());
  EXPECT_EQ(ink(4, ColorToRGB(clBtnHighlight)).front(),
            ink(4, ColorToRGB(clBtnShadow)).front() + 1);
  // The separator: an etched line 4 pixels down, from 1 to the right edge less 1.
  const TRect line = places[1];
  for (int x : {line.Left + 1, line.Right - 2}) {
    EXPECT_EQ(At(shot, x, line.Top + 4), ColorToRGB(clBtnShadow)) << x;
    EXPECT_EQ(At(shot, x, line.Top + 5), ColorToRGB(clBtnHighlight)) << x;
  }
  EXPECT_EQ(At(shot, line.Left, line.Top + 4), menu);
  EXPECT_EQ(At(shot, line.Right - 1, line.Top + 4), menu);
}

TEST(OwnerDrawnMenuTest, TheKeyboardMovesOverSeparatorsAndChooses) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, QString>> keys;
    std::vector<std::string> chosen;
    bool open_after;
  };
  const std::vector<Case> cases = {
      {"down, enter", {{Qt::Key_Down, {}}, {Qt::Key_Return, {}}}, {"Show"}, false},
      {"over two separators",
       {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_Enter, {}}},
       {"&Hide"},
       false},
      // "More" opens its sub-menu rather than being chosen.
      {"up from nothing takes the last", {{Qt::Key_Up, {}}, {Qt::Key_Return, {}}}, {}, true},
      {"round the end",
       {{Qt::Key_Up, {}}, {Qt::Key_Down, {}}, {Qt::Key_Return, {}}},
       {"Show"},
       false},
      {"a disabled item stays open",
       {{Qt::Key_Up, {}}, {Qt::Key_Up, {}}, {Qt::Key_Up, {}}, {Qt::Key_Return, {}}},
       {},
       true},
      {"the access key", {{Qt::Key_H, "h"}}, {"&Hide"}, false},
      {"into the sub-menu",
       {{Qt::Key_Up, {}}, {Qt::Key_Right, {}}, {Qt::Key_Down, {}}, {Qt::Key_Return, {}}},
       {"B"},
       false},
      {"out of it again",
       {{Qt::Key_Up, {}},
        {Qt::Key_Right, {}},
        {Qt::Key_Left, {}},
        {Qt::Key_Up, {}},
        {Qt::Key_Return, {}}},
       {"Exit..."},
       false},
      {"escape", {{Qt::Key_Down, {}}, {Qt::Key_Escape, {}}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu m({"Show", "-", "-", "&Hide", "Mid Way", "Exit...", "More"});
    m.Item(4)->SetEnabled(false);
    m.Add("A", m.Item(6));
    m.Add("B", m.Item(6));
    bool open_after = m.WhileOpen([&](QWidget&) {
      for (const auto& [key, text] : c.keys) Key(key, text);
    });
    EXPECT_EQ(m.chosen, c.chosen);
    EXPECT_EQ(open_after, c.open_after);
  }
}

TEST(OwnerDrawnMenuTest, TheMouseHighlightsChoosesAndClosesFromOutside) {
  struct Case {
    const char* name;
    int release_on;  // item index; -1: press outside the menu
    std::vector<std::string> chosen;
    bool open_after;
  };
  for (const Case& c : {Case{"an item", 2, {"Hide"}, false}, Case{"a separator", 1, {}, true},
                        Case{"outside", -1, {}, false}}) {
    SCOPED_TRACE(c.name);
    Menu m({"Show", "-", "Hide"});
    TColor hovered = clNone, on_separator = clNone;
    bool open_after = m.WhileOpen([&](QWidget& w) {
      const std::vector<TRect> at = m.Places();
      Mouse(w, QEvent::MouseMove, Middle(at[2]));
      hovered = At(w.grab().toImage(), at[2].Left, at[2].Top);
      Mouse(w, QEvent::MouseMove, Middle(at[1]));
      on_separator = At(w.grab().toImage(), at[2].Left, at[2].Top);
      if (c.release_on >= 0) {
        Mouse(w, QEvent::MouseButtonPress, Middle(at[c.release_on]));
        Mouse(w, QEvent::MouseButtonRelease, Middle(at[c.release_on]));
      } else {
        Mouse(w, QEvent::MouseButtonPress, QPoint(w.width() + 20, w.height() + 20));
      }
    });
    EXPECT_EQ(hovered, ColorToRGB(clHighlight));
    EXPECT_EQ(on_separator, ColorToRGB(clMenu));
    EXPECT_EQ(m.chosen, c.chosen);
    EXPECT_EQ(open_after, c.open_after);
  }
}

TEST(OwnerDrawnMenuTest, WhatGoesWhileTheMenuIsOpenIsLeftAlone) {
  {
    SCOPED_TRACE("an item: the menu closes up");
    Menu m({"Show", "Mid Way", "Exit..."});
    int height_before = 0, height_after = 0;
    m.WhileOpen([&](QWidget& w) {
      height_before = w.height();
      const int item_height = m.Places()[1].Height();
      m.Item(1)->Free();
      height_after = w.height() + item_height;
      Key(Qt::Key_Down);
      Key(Qt::Key_Down);
      Key(Qt::Key_Return);
    });
    EXPECT_EQ(height_after, height_before);
    EXPECT_EQ(m.chosen, std::vector<std::string>{"Exit..."});
  }
  {
    SCOPED_TRACE("the menu");
    Menu m({"Show"});
    bool closed = false;
    m.WhileOpen([&](QWidget& w) {
      m.menu->Free();
      closed = !w.isVisible();
    });
    EXPECT_TRUE(closed);
  }
}

}  // namespace
