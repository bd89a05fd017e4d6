#pragma once
// The consultant's logo: its check (size from the image's header alone) and, when the settings
// are saved, the two images made from it in the branding folder beside the data file: a square
// 256 x 256 icon (Lanczos-3) and the invoice logo, 1600 pixels on its longer side.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace vellamorth::retainer {

inline constexpr std::string_view kBrandingFolder = "branding";
inline constexpr std::string_view kIconFileName = "consultant-icon.png";
inline constexpr std::string_view kInvoiceLogoFileName = "consultant-invoice-logo.png";
inline constexpr std::uint32_t kMinLogoSide = 1024;
inline constexpr std::uint32_t kIconSide = 256;
inline constexpr double kInvoiceLogoSide = 1600;
// No image beyond these is decoded, by the size its header declares: a small file can declare
// a huge canvas.
inline constexpr std::uint32_t kMaxLogoSide = 16384;
inline constexpr std::uint64_t kMaxLogoPixels = 50'000'000;

// The findings of one check, as the page receives them.
struct BrandingValidation {
  bool ok = false;  // no errors
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string format;  // by the file name's extension: "Png", "Jpeg", ... or "unknown"
  std::string iconPath;
  std::string invoiceLogoPath;
  bool operator==(const BrandingValidation&) const = default;
};

struct BrandingAssets {
  BrandingValidation validation;
  std::filesystem::path icon_path;
  std::filesystem::path invoice_logo_path;
};

// The format name of a file name's extension (ASCII letters in any case), "unknown" for none.
std::string branding_format_name(const std::filesystem::path& path);

// "branding" in the data file's folder.
std::filesystem::path branding_dir();

// Checks the image at `path` (used unchanged) and, with `prepare` and no errors, writes the icon
// and the invoice logo. Fails with "Selected logo file does not exist", "Selected logo path is not
// a file", the image library's text, or the file system's; a check that finds errors is not a
// failure. Before preparing nothing is written, and a damaged or cut-short image fails before
// anything is; a failed step leaves earlier files in place.
Result<BrandingAssets> validate_and_prepare_branding(std::string_view path, bool prepare);

// The check alone (never writes a file).
Result<BrandingValidation> validate_branding_image(std::string_view path);

}  // namespace vellamorth::retainer

namespace vellamorth::json {

template <>
struct Record<retainer::BrandingValidation> {
  using B = retainer::BrandingValidation;
  static constexpr std::string_view name = "BrandingValidation";
  static constexpr auto fields =
      std::make_tuple(field("ok", &B::ok), field("errors", &B::errors), field("warnings", &B::warnings),
                      field("width", &B::width), field("height", &B::height), field("format", &B::format),
                      field("iconPath", &B::iconPath), field("invoiceLogoPath", &B::invoiceLogoPath));
};

}  // namespace vellamorth::json
