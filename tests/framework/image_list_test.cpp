// Image lists: their icons, and the change links through which users hear of changes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <memory>
#include <string>

#include "framework/ImgList.h"

namespace {

// Builds a size-by-size icon by saving a filled ARGB image as PNG into memory and loading those
// bytes, so Width() of the result reports size.
std::unique_ptr<TIcon> SquareIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  auto icon = std::make_unique<TIcon>();
  icon->LoadFromData(bytes.toStdString());
  return icon;
}

// AddIcon returns the new index, 0 then 1; an empty icon is refused with -1 and is not counted.
TEST(ImageListTest, KeepsCopiesAndHandsThemOutByIndex) {
  TImageList list(nullptr);
  auto small = SquareIcon(16), large = SquareIcon(32);
  EXPECT_EQ(list.AddIcon(*small), 0);
  EXPECT_EQ(list.AddIcon(*large), 1);
  EXPECT_EQ(list.AddIcon(TIcon()), -1);
  EXPECT_EQ(list.Count(), 2);

  // Clearing the caller's icon after adding it leaves the list's entry at 16 pixels, so the list
  // keeps its own copy.
  small->Clear();
  TIcon out;
  list.GetIcon(0, out);
  EXPECT_EQ(out.Width(), 16);
  list.GetIcon(1, out);
  EXPECT_EQ(out.Width(), 32);
  for (int outside : {-1, 2}) {
    // Loading index 1 first means an empty out can only come from the out-of-range call clearing
    // it.
    list.GetIcon(1, out);
    list.GetIcon(outside, out);
    EXPECT_TRUE(out.Empty()) << outside;
  }
}

TEST(ImageListTest, ALinkHearsOfEachChangeUntilItLeaves) {
  TImageList list(nullptr);
  auto icon = SquareIcon(16);
  TChangeLink link;
  int heard = 0;
  link.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++heard;
  };
  list.RegisterChanges(&link);
  EXPECT_EQ(link.Sender(), &list);

  list.AddIcon(*icon);
  list.AddIcon(*icon);
  list.Delete(0);
  list.Delete(5);  // nothing there: no change
  list.Clear();
  list.Clear();
  // Four changes: two adds, the delete of index 0 and the first Clear; the second Clear finds the
  // list empty and reports nothing.
  EXPECT_EQ(heard, 4);

  list.UnRegisterChanges(&link);
  EXPECT_EQ(link.Sender(), nullptr);
  list.AddIcon(*icon);
  EXPECT_EQ(heard, 4);
}

TEST(ImageListTest, LinkAndListMayGoInEitherOrder) {
  auto icon = SquareIcon(16);
  auto list = std::make_unique<TImageList>(nullptr);
  {
    TChangeLink short_lived;
    list->RegisterChanges(&short_lived);
  }
  list->AddIcon(*icon);  // the gone link is not called

  TChangeLink link;
  list->RegisterChanges(&link);
  // Destroying the list detaches each link still registered, leaving its Sender null.
  list.reset();
  EXPECT_EQ(link.Sender(), nullptr);
}

}  // namespace
