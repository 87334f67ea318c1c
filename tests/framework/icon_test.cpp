// Icons: the handle table behind TIcon, reading pictures, copies, and the program's
// artwork as it is rendered for the tray.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QIcon>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Icons.h"

namespace {

// A square ARGB32 image of a single colour.
QImage Square(int size, QColor colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// Encodes the image as PNG bytes held in memory.
std::string Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// An icon file holding PNG pictures, as icon editors write them.
std::string IcoFile(const std::vector<QImage>& images) {
  // header holds the 6-byte directory plus 16 bytes per picture, and data collects the PNG bodies
  // that follow it.
  std::string header, data;
  // Values are written low byte first.
  auto u16 = [](std::string& s, int v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
  auto u32 = [&](std::string& s, int v) { u16(s, v & 0xFFFF), u16(s, (v >> 16) & 0xFFFF); };
  // The directory opens with reserved 0, type 1 and the picture count.
  u16(header, 0), u16(header, 1), u16(header, static_cast<int>(images.size()));
  // The first picture starts right after the directory, at 6 + 16 * 2 = 38 for two pictures.
  const int first = 6 + 16 * static_cast<int>(images.size());
  for (const QImage& image : images) {
    std::string png = Png(image);
    // Width and height are single bytes, followed by a colour count and a reserved byte, both 0.
    header += char(image.width()), header += char(image.height()), header += '\0', header += '\0';
    // Each entry gives one plane and 32 bits per pixel, then the PNG's length and offset. The
    // offset grows by the size of each earlier PNG.
    u16(header, 1), u16(header, 32);
    u32(header, static_cast<int>(png.size()));
    u32(header, first + static_cast<int>(data.size()));
    data += png;
  }
  return header + data;
}

// Lists the widths of the pictures under the handle, in the order IconImages returns them.
std::vector<int> Widths(HICON icon) {
  std::vector<int> widths;
  for (const QImage& image : IconImages(icon)) widths.push_back(image.width());
  return widths;
}

TEST(IconTest, AnEmptyIconHasNoHandleAndNoSize) {
  TIcon icon;
  EXPECT_TRUE(icon.Empty());
  EXPECT_EQ(icon.Handle(), nullptr);
  EXPECT_EQ(icon.Width(), 0);
  EXPECT_EQ(icon.Height(), 0);
}

TEST(IconTest, ReadsEveryPictureOfAFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {"PNG", Png(Square(20, Qt::red)), {20}},
      {"icon file", IcoFile({Square(32, Qt::blue), Square(16, Qt::green)}), {16, 32}},
  };
  // The icon file lists 32 before 16, but the pictures come back smallest first. Width and Height
  // report the last and largest one.
  for (const Case& c : cases) {
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromData(c.bytes)) << c.name;
    EXPECT_FALSE(icon.Empty()) << c.name;
    EXPECT_EQ(Widths(icon.Handle()), c.widths) << c.name;
    EXPECT_EQ(icon.Width(), c.widths.back()) << c.name;
    EXPECT_EQ(icon.Height(), c.widths.back()) << c.name;
  }
}

TEST(IconTest, UnreadableBytesLeaveTheIconAsItWas) {
  TIcon icon;
  ASSERT_TRUE(icon.LoadFromData(Png(Square(16, Qt::red))));
  const HICON before = icon.Handle();
  int changes = 0;
  icon.OnChange = [&](TObject*) { ++changes; };
  // An empty string, plain text and an unfinished SVG start must all fail without replacing the
  // handle or firing OnChange.
  for (std::string bytes : {std::string(), std::string("not a picture"),
                            std::string("<svg xmlns='http://www.w3.org/2000/svg'")}) {
    EXPECT_FALSE(icon.LoadFromData(bytes)) << bytes;
    EXPECT_EQ(icon.Handle(), before) << bytes;
  }
  EXPECT_EQ(changes, 0);
}

TEST(IconTest, AssignCopiesThePicturesUnderAHandleOfItsOwn) {
  TIcon source, copy;
  ASSERT_TRUE(source.LoadFromData(IcoFile({Square(16, Qt::red), Square(32, Qt::blue)})));
  int changes = 0;
  copy.OnChange = [&](TObject*) { ++changes; };
  // Assign fires OnChange once and gives the copy a handle of its own, sized by its larger
  // picture.
  copy.Assign(source);
  EXPECT_EQ(changes, 1);
  ASSERT_NE(copy.Handle(), nullptr);
  EXPECT_NE(copy.Handle(), source.Handle());
  EXPECT_EQ(copy.Width(), 32);

  const HICON gone = source.Handle();
  source.Clear();
  // Clearing the source releases its handle, so destroying that handle again fails, while the
  // copy's pictures stay readable.
  EXPECT_FALSE(DestroyIcon(gone)) << "the source's handle went with it";
  std::vector<QImage> images = IconImages(copy.Handle());
  ASSERT_EQ(images.size(), 2u);
  // (8, 8) lies inside both the 16- and the 32-pixel picture, so each can be checked for its own
  // colour.
  EXPECT_EQ(images[0].pixelColor(8, 8), QColor(Qt::red));
  EXPECT_EQ(images[1].pixelColor(8, 8), QColor(Qt::blue));

  // Assigning an empty icon empties the copy and counts as a second change.
  copy.Assign(source);
  EXPECT_TRUE(copy.Empty());
  EXPECT_EQ(changes, 2);
}

TEST(IconTest, HandlesAreNeverReused) {
  std::vector<HICON> seen;
  TIcon icon;
  // Each load after Clear yields a handle not seen before, and a cleared handle yields no
  // pictures.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(icon.LoadFromData(Png(Square(16, Qt::red))));
    seen.push_back(icon.Handle());
    icon.Clear();
    EXPECT_TRUE(IconImages(seen.back()).empty());
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  EXPECT_NE(seen[0], seen[2]);
}

std::string ProgramArt() {
  // The artwork is found three directories above this source file. If it cannot be opened, the
  // result is empty and the load below fails.
  const auto path = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                    "app" / "art" / "korvantis-server.svg";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ProgramArtTest, RendersAtEveryTraySizeWithAShapeOnAClearGround) {
  TIcon icon;
  ASSERT_TRUE(icon.LoadFromData(ProgramArt()));
  // The SVG is rendered once for each entry of kIconSizes, in that order.
  EXPECT_EQ(Widths(icon.Handle()), std::vector<int>(std::begin(kIconSizes), std::end(kIconSizes)));
  for (const QImage& image : IconImages(icon.Handle())) {
    EXPECT_EQ(image.height(), image.width());
    int opaque = 0, clear = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // Counts fully opaque and fully clear pixels, and every rendering needs some of each: a
        // shape on a transparent ground.
        const int alpha = qAlpha(image.pixel(x, y));
        opaque += alpha == 255;
        clear += alpha == 0;
      }
    EXPECT_GT(opaque, 0) << image.width();
    EXPECT_GT(clear, 0) << image.width();
  }
  // As the tray is handed it.
  const QList<QSize> sizes = ToQIcon(icon.Handle()).availableSizes();
  // ToQIcon must offer every one of those sizes as a square.
  for (int size : kIconSizes) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

}  // namespace
