// The logo check and the two prepared images, on small generated fixtures.
#include "retainer/branding.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/fs.hpp"
#include "core/json.hpp"
#include "fault_env.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using namespace std::chrono_literals;

std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }
fs::path fixtures_script() { return fs::path(__FILE__).parent_path() / "branding_fixtures.py"; }

bool run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> rgba;  // always 4 bytes per pixel
};

Image load(const fs::path& p) {
  Image img;
  GError* err = nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(p.c_str(), &err);
  if (pb == nullptr) {
    ADD_FAILURE() << p << ": " << (err ? err->message : "?");
    g_clear_error(&err);
    return img;
  }
  img.width = gdk_pixbuf_get_width(pb);
  img.height = gdk_pixbuf_get_height(pb);
  img.channels = gdk_pixbuf_get_n_channels(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const guchar* p4 = px + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * img.channels;
      for (int c = 0; c < 4; ++c) img.rgba.push_back(c < img.channels ? p4[c] : 255);
    }
  }
  g_object_unref(pb);
  return img;
}

class BrandingTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char templ[] = "/tmp/vellamorth-branding-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    folder_ = new fs::path(templ);
    available_ = run(python() + " -c 'import PIL' 2>/dev/null") &&
                 run(python() + " '" + fixtures_script().string() + "' make '" + folder_->string() + "'");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*folder_, ec);
    delete folder_;
  }
  void SetUp() override {
    if (!available_) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  }

  static std::string fixture(const char* name) { return (*folder_ / name).string(); }
  fs::path icon() const { return env.data_home() / "vellamorth" / "branding" / "consultant-icon.png"; }
  fs::path logo() const { return env.data_home() / "vellamorth" / "branding" / "consultant-invoice-logo.png"; }

  BrandingAssets prepare(const char* name) {
    auto r = validate_and_prepare_branding(fixture(name), true);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : BrandingAssets{};
  }

  TempEnv env;
  static inline fs::path* folder_ = nullptr;
  static inline bool available_ = false;
};

TEST_F(BrandingTest, SquarePng) {
  auto check = validate_branding_image(fixture("square.png"));
  ASSERT_TRUE(check) << check.error();
  EXPECT_TRUE(check->ok);
  EXPECT_THAT(check->errors, IsEmpty());
  EXPECT_THAT(check->warnings, IsEmpty());
  EXPECT_EQ(check->format, "Png");
  EXPECT_EQ(check->width, 1024u);
  EXPECT_EQ(check->iconPath, icon().string());
  EXPECT_EQ(check->invoiceLogoPath, logo().string());
  EXPECT_FALSE(fs::exists(icon().parent_path()));  // the check writes nothing

  const auto assets = prepare("square.png");
  EXPECT_EQ(assets.icon_path, icon());
  const Image i = load(icon());
  EXPECT_EQ(i.width, 256);
  EXPECT_EQ(i.height, 256);
  EXPECT_EQ(i.channels, 4);
  const Image l = load(logo());
  EXPECT_EQ(l.width, 1600);  // enlarged
  EXPECT_EQ(l.height, 1600);
}

TEST_F(BrandingTest, WideJpegIsPaddedWithTransparentMargins) {
  auto check = validate_branding_image(fixture("logo.JPG"));
  ASSERT_TRUE(check) << check.error();
  EXPECT_TRUE(check->ok);
  EXPECT_EQ(check->format, "Jpeg");
  EXPECT_THAT(check->warnings, ElementsAre("Image is not square: 2048x1024. The app icon will be padded to a square."));
  prepare("logo.JPG");
  const Image l = load(logo());
  EXPECT_EQ(l.width, 1600);
  EXPECT_EQ(l.height, 800);
  EXPECT_EQ(l.channels, 3);  // the JPEG's pixel type is kept
  // On the 2048 x 2048 canvas the image spans y 512 to 1535, icon rows 64 to 191: the rows
  // beyond the filter's reach (three icon pixels) are fully transparent.
  const Image i = load(icon());
  ASSERT_EQ(i.width, 256);
  for (int y : {0, 30, 60, 196, 230, 255}) {
    for (int x : {0, 100, 255}) EXPECT_EQ(i.rgba[(y * 256 + x) * 4 + 3], 0) << x << "," << y;
  }
  for (int y : {67, 128, 188}) EXPECT_EQ(i.rgba[(y * 256 + 128) * 4 + 3], 255) << y;
}

TEST_F(BrandingTest, TooSmallGifPreparesNothing) {
  auto r = validate_and_prepare_branding(fixture("tall.gif"), true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->validation.ok);
  EXPECT_EQ(r->validation.format, "Gif");
  EXPECT_THAT(r->validation.errors, ElementsAre("Image is too small: 1023x2000; minimum is 1024x1024."));
  EXPECT_THAT(r->validation.warnings,
              ElementsAre("Image is not square: 1023x2000. The app icon will be padded to a square."));
  EXPECT_EQ(r->icon_path, icon());  // the paths are given all the same
  EXPECT_FALSE(fs::exists(icon().parent_path()));
}

TEST_F(BrandingTest, OtherFormats) {
  auto bmp = validate_and_prepare_branding(fixture("big.bmp"), true);
  ASSERT_TRUE(bmp) << bmp.error();
  EXPECT_TRUE(bmp->validation.ok);
  EXPECT_EQ(bmp->validation.format, "Bmp");
  EXPECT_THAT(bmp->validation.warnings,
              ElementsAre("Format Bmp will be converted to PNG for the app icon and invoice logo."));
  EXPECT_EQ(load(icon()).width, 256);
  EXPECT_EQ(load(logo()).width, 1600);

  auto webp = validate_branding_image(fixture("photo.webp"));
  ASSERT_TRUE(webp) << webp.error();
  EXPECT_TRUE(webp->ok);
  EXPECT_EQ(webp->format, "WebP");

  auto ico = validate_branding_image(fixture("logo.ico"));
  ASSERT_TRUE(ico) << ico.error();
  EXPECT_EQ(ico->format, "Ico");
  EXPECT_THAT(ico->errors, ElementsAre("Image is too small: 16x16; minimum is 1024x1024."));

  // 1025 x 1024: the canvas is 1025 x 1025 with the image at the top (y = 0).
  auto wide = validate_and_prepare_branding(fixture("wide.png"), true);
  ASSERT_TRUE(wide) << wide.error();
  EXPECT_THAT(wide->validation.warnings,
              ElementsAre("Image is not square: 1025x1024. The app icon will be padded to a square."));
}

TEST_F(BrandingTest, Failures) {
  const fs::path missing = *folder_ / "missing.png";
  EXPECT_EQ(validate_branding_image(missing.string()).error(), "Selected logo file does not exist");
  EXPECT_EQ(validate_branding_image(folder_->string()).error(), "Selected logo path is not a file");
  // The name is used exactly: a leading blank names another file.
  EXPECT_EQ(validate_branding_image(" " + fixture("square.png")).error(), "Selected logo file does not exist");

  auto mismatch = validate_branding_image(fixture("logo.jpg"));  // PNG content, JPEG name
  ASSERT_FALSE(mismatch);
  EXPECT_THAT(mismatch.error(), HasSubstr("JPEG"));

  for (const char* name : {"logo.svg", "logo", "logo.tiff", "logo.qoi"}) {
    fs::copy_file(fixture("small.png"), env.path() / name);
    auto r = validate_branding_image((env.path() / name).string());
    ASSERT_FALSE(r) << name;
    EXPECT_THAT(r.error(), HasSubstr("The image format")) << name;
  }
  EXPECT_EQ(branding_format_name("a/b.TIF"), "Tiff");
  EXPECT_EQ(branding_format_name("a/b.Jfif"), "Jpeg");
  EXPECT_EQ(branding_format_name("a/.png"), "unknown");
  EXPECT_EQ(branding_format_name("a/b.pam"), "Pnm");

  // A folder where the branding folder belongs: the file system's error.
  fs::create_directories(env.data_home() / "vellamorth");
  ASSERT_TRUE(core::write_file_direct(env.data_home() / "vellamorth" / "branding", "x"));
  auto blocked = validate_and_prepare_branding(fixture("square.png"), true);
  ASSERT_FALSE(blocked);
  EXPECT_THAT(blocked.error(), HasSubstr("(os error"));
}

TEST_F(BrandingTest, HugeDeclaredCanvasIsRefusedUndecoded) {
  // Refused by the check too, which reads no more than the header.
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"huge.png", "Image is too large: 20000x20000; maximum is 16384x16384."},
      {"huge.gif", "Image is too large: 16384x16384; maximum is 50 million pixels."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto check = validate_branding_image(fixture(c.name));
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), c.error);
    auto r = validate_and_prepare_branding(fixture(c.name), true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_FALSE(fs::exists(icon().parent_path()));
  }
}

// The header of each is whole, so the check takes it; the preparation decodes the rest and fails
// before it writes anything, not even the branding folder. Some loaders say nothing of a file cut
// short, or make up the rows that never came.
TEST_F(BrandingTest, DamagedImagesFailBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"cut.png", "The image file ends before the image data does"},  // the first 300 bytes
      {"rows.png", "The image is incomplete: 10 of its 16384 rows could be decoded"},
      {"cut-interlaced.png", "The image file ends before the image data does"},
      {"third.jpg", "The image is incomplete: "},
      {"cut-progressive.jpg", "JPEG"},  // the library's own text
      {"half.webp", "The image file ends before the image data does"},
      {"nearly.webp", "The image file ends before the image data does"},  // two bytes short
      {"half.bmp", "The image is incomplete: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto check = validate_branding_image(fixture(c.name));
    ASSERT_TRUE(check) << check.error();
    EXPECT_TRUE(check->ok);
    auto r = validate_and_prepare_branding(fixture(c.name), true);
    EXPECT_FALSE(r);
    if (!r) {
      EXPECT_THAT(r.error(), HasSubstr(c.error));
    }
    EXPECT_FALSE(fs::exists(icon().parent_path()));
    fs::remove_all(icon().parent_path());
  }
}

// Whole images that a damaged one might be taken for: interlaced, progressive, with bytes after
// the end, animated.
TEST_F(BrandingTest, WholeImagesOfEveryKindArePrepared) {
  for (const char* name : {"interlaced.png", "progressive.jpg", "trailing.png", "animated.webp", "whole.bmp"}) {
    SCOPED_TRACE(name);
    prepare(name);
    EXPECT_EQ(load(icon()).width, 256);
    EXPECT_EQ(load(logo()).width, 1600);
    fs::remove_all(icon().parent_path());
  }
}

// One colour, 2048 x 1024, covering icon rows 64 to 191. Lanczos-3 reaches three icon rows
// beyond (61 to 194): there only a little of the edge shows, and its negative lobes take nothing
// below transparent. Wherever a pixel is not fully transparent, it has the picture's colour.
TEST_F(BrandingTest, IconMarginsStayTransparentAndKeepTheColour) {
  prepare("flat.jpg");
  const Image i = load(icon());
  ASSERT_EQ(i.rgba.size(), std::size_t{256} * 256 * 4);
  const int flat[3] = {200, 60, 160};
  int bad = 0;
  std::string first;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const std::uint8_t* p = &i.rgba[(static_cast<std::size_t>(y) * 256 + x) * 4];
      bool ok = true;
      if (y < 61 || y > 194) ok = p[3] == 0;
      if (y < 64 || y > 191) ok = ok && p[3] <= 25;
      for (int c = 0; c < 3 && p[3] > 0; ++c) ok = ok && std::abs(p[c] - flat[c]) <= 3;
      if (!ok && bad++ == 0) first = fmt::format("{},{}: {} {} {} {}", x, y, p[0], p[1], p[2], p[3]);
    }
  }
  EXPECT_EQ(bad, 0) << "first at " << first;
}

// The logo's name swapped back and forth with a FIFO's: neither the check nor the preparation
// waits for a writer, whenever the swap falls; each ends with its findings or an error.
TEST_F(BrandingTest, ALogoSwappedForAFifoNeverBlocks) {
  const fs::path logo_file = env.path() / "logo.png";
  const fs::path fifo = env.path() / "fifo";
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 1024, 1024);
  gdk_pixbuf_fill(pb, 0x336699ff);
  ASSERT_TRUE(gdk_pixbuf_save(pb, logo_file.c_str(), "png", nullptr, nullptr));
  g_object_unref(pb);
  test::make_fifo(fifo);

  const auto answer = test::answers_within(30s, [&] {
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      while (!stop) ::renameat2(AT_FDCWD, logo_file.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    for (int i = 0; i < 1000; ++i) (void)validate_and_prepare_branding(logo_file.string(), i % 100 == 0);
    stop = true;
    swapper.join();
    return true;
  });
  EXPECT_TRUE(answer.has_value()) << "a check or a preparation waited for a writer";
}

TEST_F(BrandingTest, IconMatchesAnIndependentLanczos3) {
  for (const char* name : {"square.png", "wide.png"}) {
    prepare(name);
    const fs::path reference = env.path() / "reference.png";
    ASSERT_TRUE(run(python() + " '" + fixtures_script().string() + "' icon '" + fixture(name) + "' '" +
                    reference.string() + "'"));
    const Image ours = load(icon());
    const Image theirs = load(reference);
    ASSERT_EQ(ours.rgba.size(), theirs.rgba.size());
    // Compared as premultiplied values (the colour that reaches the screen): un-premultiplying a
    // nearly transparent pixel magnifies a one-level difference many times. The outermost rows
    // and columns differ a little more: beyond the canvas we repeat the edge pixels, while Pillow
    // spreads the filter's weight over the pixels that exist.
    int worst = 0;
    int worst_edge = 0;
    for (std::size_t px = 0; px < ours.rgba.size(); px += 4) {
      const std::size_t x = px / 4 % 256;
      const std::size_t y = px / 4 / 256;
      const bool edge = x == 0 || y == 0 || x == 255 || y == 255;
      for (std::size_t c = 0; c < 4; ++c) {
        auto shown = [&](const Image& img) {
          const int a = img.rgba[px + 3];
          return c == 3 ? a : (img.rgba[px + c] * a + 127) / 255;
        };
        int& w = edge ? worst_edge : worst;
        w = std::max(w, std::abs(shown(ours) - shown(theirs)));
      }
    }
    EXPECT_LE(worst_edge, 8) << name;
    EXPECT_LE(worst, 3) << name;
  }
}

TEST(BrandingRecord, JsonKeysInOrder) {
  BrandingValidation v;
  v.ok = true;
  v.warnings = {"w"};
  v.width = 1;
  v.height = 2;
  v.format = "Png";
  v.iconPath = "/i";
  v.invoiceLogoPath = "/l";
  EXPECT_EQ(json::to_compact(v),
            R"({"ok":true,"errors":[],"warnings":["w"],"width":1,"height":2,"format":"Png","iconPath":"/i",)"
            R"("invoiceLogoPath":"/l"})");
}

}  // namespace
}  // namespace vellamorth::retainer
