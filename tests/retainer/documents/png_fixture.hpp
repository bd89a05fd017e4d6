#pragma once
// A small PNG encoder for test and benchmark logos: one colour, 8-bit RGBA, the pixel rows in
// stored (uncompressed) deflate blocks, so that no compression library is needed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellamorth::test {

// A PNG of w x h pixels of one RGBA colour, its data in stored (uncompressed) deflate blocks.
inline std::string make_png(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  auto crc = [&](std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
  };
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](std::string_view type, const std::string& data) {
    const std::string body = std::string(type) + data;
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc(body));
  };
  std::string raw;
  for (std::uint32_t y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    for (std::uint32_t x = 0; x < w; ++x) raw.append(reinterpret_cast<const char*>(rgba.data()), 4);
  }
  std::string z = "\x78\x01";
  for (std::size_t i = 0; i < raw.size() || i == 0; i += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - i);
    z += static_cast<char>(i + n >= raw.size() ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, i, n);
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  z += be32((b << 16) | a);
  const std::string ihdr = be32(w) + be32(h) + std::string{8, 6, 0, 0, 0};  // 8-bit RGBA
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

}  // namespace vellamorth::test
