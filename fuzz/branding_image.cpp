// The logo reader on arbitrary bytes. The first byte picks the extension among those it reads
// (its low bits) and whether the image is also prepared (its high bit), which takes far longer
// than the check: the check either refuses the file with a text or reports a size within the
// limits; when it takes the image, the preparation either fails before it writes anything or
// writes a 256 x 256 icon and an invoice logo of 1600 pixels on its longer side.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/fs.hpp"
#include "retainer/branding.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path* root = nullptr;

// HOME and the XDG folders point into a temporary folder of this run's own, so that the branding
// folder is made there and never in the user's own; it is removed when the run ends.
void make_home() {
  std::string templ = (fs::temp_directory_path() / "vellamorth-fuzz-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) std::abort();
  root = new fs::path(templ);
  for (const auto& [name, folder] : {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
                                     std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"}}) {
    fs::create_directories(*root / folder);
    ::setenv(name, (*root / folder).c_str(), 1);
  }
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(*root, ec);
  });
}

// The size of a PNG file from its header, or 0 x 0.
std::pair<int, int> png_size(const fs::path& p) {
  int w = 0;
  int h = 0;
  if (gdk_pixbuf_get_file_info(p.c_str(), &w, &h) == nullptr) return {0, 0};
  return {w, h};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  make_home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellamorth;
  using retainer::kMaxLogoPixels;
  using retainer::kMaxLogoSide;
  using retainer::kMinLogoSide;
  if (size == 0) return 0;
  static constexpr std::array<const char*, 6> kExtensions = {"png", "jpg", "gif", "webp", "ico", "bmp"};
  const fs::path file = *root / (std::string("logo.") + kExtensions[(data[0] & 0x7F) % kExtensions.size()]);
  if (!core::write_file_direct(file, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1))) {
    std::abort();
  }

  const auto check = retainer::validate_branding_image(file.string());
  if (!check) {
    if (check.error().empty()) std::abort();
    return 0;
  }
  const std::uint32_t w = check->width;
  const std::uint32_t h = check->height;
  if (w == 0 || h == 0 || w > kMaxLogoSide || h > kMaxLogoSide || std::uint64_t{w} * h > kMaxLogoPixels) std::abort();
  if (check->ok != check->errors.empty() || check->ok != (w >= kMinLogoSide && h >= kMinLogoSide)) std::abort();
  if (!check->ok || (data[0] & 0x80) == 0) return 0;

  const fs::path folder = retainer::branding_dir();
  std::error_code ec;
  fs::remove_all(folder, ec);
  const auto prepared = retainer::validate_and_prepare_branding(file.string(), true);
  if (!prepared) {
    // Whatever is wrong with the image shows before anything is written.
    if (prepared.error().empty() || fs::exists(folder)) std::abort();
    return 0;
  }
  if (!(prepared->validation == *check)) std::abort();
  if (png_size(prepared->icon_path) != std::pair{256, 256}) std::abort();
  const auto [lw, lh] = png_size(prepared->invoice_logo_path);
  if (std::max(lw, lh) != 1600) std::abort();
  return 0;
}
