#pragma once
// The page's files, held in the program Brotli-compressed and served decompressed. Lookup is by
// the exact path; any path that is not in the table is answered with "/index.html".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vellamorth::shell {

// One entry of a generated table. The bytes are static data of the program.
struct EmbeddedFile {
  const char* path;          // "/index.html", "/assets/index-1a2b3c4d.js", ...
  const std::uint8_t* data;  // Brotli stream
  std::size_t size;          // stored (compressed) bytes
  std::size_t served_size;   // bytes after decompression
};

struct ServedFile {
  std::string path;  // the path of the table entry that answered
  std::string content_type;
  std::vector<std::uint8_t> bytes;
};

// The content type of a file of the page, by its extension.
std::string content_type_for(std::string_view path);

// The content type under which the asset scheme serves a local file: only images, known by the
// extension of `path` (png, jpg, jpeg, gif, webp, ico, bmp, in any letter case) and
// confirmed by `head`, the file's first bytes, which must begin as that format does. Anything
// else is refused with "Not an image: {path}".
Result<std::string> asset_image_type(std::string_view path, std::string_view head);
// How many first bytes asset_image_type needs at most.
inline constexpr std::size_t kImageHeadBytes = 12;

class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const EmbeddedFile> files) : files_(files) {}

  // The entry stored under exactly `path`, or none.
  const EmbeddedFile* find(std::string_view path) const;
  // The file for a request path: the exact entry, else "/index.html". Fails when neither exists
  // or the stored bytes do not decompress.
  Result<ServedFile> serve(std::string_view path) const;

  std::span<const EmbeddedFile> files() const { return files_; }

 private:
  std::span<const EmbeddedFile> files_;
};

// Decompresses one Brotli stream whose decompressed size is known.
Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data, std::size_t expected_size);

// The page assets generated from the page's build output (linked into the program).
AssetTable page_assets();

}  // namespace vellamorth::shell
