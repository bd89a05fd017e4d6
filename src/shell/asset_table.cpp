/*
 * Answers page requests from a table of compressed files and works out content types. A request
 * passes through an exact lookup, the fallback entry, decompression checked against the recorded
 * size, and a type lookup by extension. The image check for local files shares that type lookup
 * and adds a test of the first bytes. The table holds only a view of its entries, so they must
 * outlive it, while each served file carries its own freshly decompressed bytes.
 */
#include "shell/asset_table.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vellamorth::shell {

namespace {

// Only the last path segment is searched for a dot: "/a.b/file" gives an empty text, "/x/Logo.PNG"
// gives "png".
std::string lower_extension(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

}  // namespace

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"bmp", "image/bmp"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
  }};
  const std::string ext = lower_extension(path);
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return std::string(type);
  }
  return "application/octet-stream";
}

Result<std::string> asset_image_type(std::string_view path, std::string_view head) {
  // The image formats by the content type their extension gives, each with how its files begin.
  struct Format {
    std::string_view content_type;
    bool (*starts)(std::string_view);
  };
  static constexpr std::array<Format, 6> kFormats{{
      {"image/png", [](std::string_view h) { return h.starts_with("\x89PNG\r\n\x1a\n"); }},
      {"image/jpeg", [](std::string_view h) { return h.starts_with("\xff\xd8\xff"); }},
      {"image/gif", [](std::string_view h) { return h.starts_with("GIF87a") || h.starts_with("GIF89a"); }},
      {"image/webp",
       [](std::string_view h) { return h.size() >= 12 && h.starts_with("RIFF") && h.substr(8, 4) == "WEBP"; }},
      {"image/x-icon", [](std::string_view h) { return h.starts_with(std::string_view("\0\0\1\0", 4)); }},
      {"image/bmp", [](std::string_view h) { return h.starts_with("BM"); }},
  }};
  const std::string type = content_type_for(path);
  // Extension and first bytes must agree: PNG bytes under "a.jpg" fail the JPEG test. An "svg" has
  // a content type but no entry here, so it is refused whatever it holds.
  for (const auto& f : kFormats) {
    if (f.content_type == type && f.starts(head)) return type;
  }
  return make_error(fmt::format("Not an image: {}", path));
}

const EmbeddedFile* AssetTable::find(std::string_view path) const {
  auto it = std::find_if(files_.begin(), files_.end(), [&](const EmbeddedFile& f) { return path == f.path; });
  return it == files_.end() ? nullptr : &*it;
}

Result<ServedFile> AssetTable::serve(std::string_view path) const {
  const EmbeddedFile* file = find(path);
  if (file == nullptr) file = find("/index.html");
  if (file == nullptr) return make_error(fmt::format("No page file for {}", path));
  auto bytes = brotli_decompress({file->data, file->size}, file->served_size);
  if (!bytes) return make_error(fmt::format("Cannot unpack page file {}: {}", file->path, bytes.error()));
  // The type follows the entry that answered, not the request: "/settings" served by the fallback
  // goes out as text/html.
  return ServedFile{file->path, content_type_for(file->path), std::move(*bytes)};
}

Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data, std::size_t expected_size) {
  // One byte of room beyond the expected size tells a longer stream from an exact one.
  std::vector<std::uint8_t> out(expected_size + 1);
  // Passed in as the buffer's capacity, handed back as the bytes written. With 10 expected the
  // capacity is 11: an 11-byte result decodes and fails the size comparison, a longer one already
  // fails in the decoder.
  std::size_t out_size = out.size();
  const BrotliDecoderResult r = BrotliDecoderDecompress(data.size(), data.data(), &out_size, out.data());
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return make_error("the stored bytes are not a valid Brotli stream");
  if (out_size != expected_size) {
    return make_error(fmt::format("expected {} bytes, found {}", expected_size, out_size));
  }
  // Drops the spare byte, so that the caller gets exactly the file.
  out.resize(out_size);
  return out;
}

}  // namespace vellamorth::shell
