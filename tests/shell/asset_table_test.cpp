/*
 * Checks how embedded files are looked up, decompressed and given a content type, and which local
 * files pass as images. A small builder compresses each content with Brotli and records its served
 * size; the AssetTable made from those entries is then asked for request paths. An exact path gets
 * its own file, an unknown one gets "/index.html", and a stream that does not decode to its
 * recorded size is an error. The entries point into the builder, so it has to outlive the table.
 */
#include "shell/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vellamorth::shell {
namespace {

// Builds a table the way the embedder does: each file Brotli-compressed with its served size.
class Table {
 public:
  // `size` goes in as the room in `out` and comes back as the bytes written, hence the resize
  // before storing. A failed ASSERT leaves only this function, so the test would go on without the
  // entry.
  void add(const char* path, const std::string& content) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 64);
    std::size_t size = out.size();
    ASSERT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                      reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data()));
    out.resize(size);
    add_raw(path, std::move(out), content.size());
  }
  // Takes the stored bytes and the served size separately, so a test can pair them wrongly. The
  // entry keeps raw pointers to the path and the bytes.
  void add_raw(const char* path, std::vector<std::uint8_t> stored, std::size_t served) {
    paths_.emplace_back(path);
    data_.push_back(std::move(stored));
    files_.push_back({paths_.back().c_str(), data_.back().data(), data_.back().size(), served});
  }
  AssetTable table() const { return AssetTable(files_); }

 private:
  // Deques, because push_back on a deque leaves the existing elements where they are. In a vector,
  // growth would move the strings, and a short path kept inside its string object would leave
  // files_ with a dangling pointer.
  std::deque<std::string> paths_;
  std::deque<std::vector<std::uint8_t>> data_;
  std::vector<EmbeddedFile> files_;
};

// Copies the bytes out, so the result may outlive the ServedFile, which is a temporary in the
// calls below.
std::string text(const ServedFile& f) { return {f.bytes.begin(), f.bytes.end()}; }

TEST(AssetTable, ServesTheExactPathDecompressedWithItsType) {
  Table t;
  const std::string html = "<!doctype html><html lang=\"en\"><div id=\"root\"></div></html>";
  // A long run of one letter shrinks to very little, so the decompressed size is far above the
  // stored one.
  const std::string script(50000, 'a');
  t.add("/index.html", html);
  t.add("/assets/index-1a2b3c4d.js", script);
  t.add("/assets/index-1a2b3c4d.css", "body{}");
  t.add("/assets/app_icon-1a2b3c4d.png", std::string("\x89PNG\r\n\x1a\n", 8));
  const AssetTable table = t.table();

  struct Case {
    const char* request;
    const char* answered_by;
    const char* type;
  };
  // Paths are compared as plain text: another case, a missing first slash or a ".." part makes a
  // path unknown, and nothing is normalised. answered_by shows whether the file itself or the
  // document replied.
  const Case cases[] = {
      {"/index.html", "/index.html", "text/html"},
      {"/assets/index-1a2b3c4d.js", "/assets/index-1a2b3c4d.js", "text/javascript"},
      {"/assets/index-1a2b3c4d.css", "/assets/index-1a2b3c4d.css", "text/css"},
      {"/assets/app_icon-1a2b3c4d.png", "/assets/app_icon-1a2b3c4d.png", "image/png"},
      // Anything else is the document.
      {"/", "/index.html", "text/html"},
      {"/billing", "/index.html", "text/html"},
      {"/assets/index-1a2b3c4d.JS", "/index.html", "text/html"},
      {"assets/index-1a2b3c4d.js", "/index.html", "text/html"},
      {"/assets/../index.html", "/index.html", "text/html"},
  };
  for (const Case& c : cases) {
    auto served = table.serve(c.request);
    ASSERT_TRUE(served.ok()) << c.request << ": " << served.error();
    EXPECT_EQ(served->path, c.answered_by) << c.request;
    EXPECT_EQ(served->content_type, c.type) << c.request;
  }
  EXPECT_EQ(text(*table.serve("/index.html")), html);
  EXPECT_EQ(text(*table.serve("/assets/index-1a2b3c4d.js")), script);
}

TEST(AssetTable, ReportsBrokenOrMissingEntries) {
  Table t;
  t.add("/a.js", "console.log(1)");
  // Four bytes that are no Brotli stream, with a claimed size of 10.
  t.add_raw("/broken.js", {1, 2, 3, 4}, 10);
  t.add("/short.js", "abc");
  const AssetTable table = t.table();
  EXPECT_FALSE(table.serve("/broken.js").ok());
  // No document to fall back to.
  EXPECT_FALSE(table.serve("/nothing").ok());

  Table wrong_size;
  wrong_size.add("/index.html", "12345");
  // The stored size claims more than the stream holds.
  std::vector<std::uint8_t> copy(wrong_size.table().files()[0].data,
                                 wrong_size.table().files()[0].data + wrong_size.table().files()[0].size);
  Table lying;
  // The stream holds five bytes. Claims of 4 and, further down, of 6 are both refused: the
  // decompressed length must equal the served size exactly.
  lying.add_raw("/index.html", copy, 4);
  EXPECT_FALSE(lying.table().serve("/index.html").ok());
  lying.add_raw("/more.html", copy, 6);
  EXPECT_FALSE(lying.table().serve("/more.html").ok());
}

// Extensions match in any case, unlike the paths of the table. The dot has to be in the last part
// of the path: in "/dir.d/noext" it belongs to the folder, so the type is the general one.
TEST(ContentTypes, FollowTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/a.mjs", "text/javascript"},
      {"/a.CSS", "text/css"},
      {"/x/logo.JPG", "image/jpeg"},
      {"/l.webp", "image/webp"},
      {"/i.svg", "image/svg+xml"},
      {"/f.woff2", "font/woff2"},
      {"/noext", "application/octet-stream"},
      {"/dir.d/noext", "application/octet-stream"},
  };
  for (const auto& [p, type] : cases) EXPECT_EQ(content_type_for(p), type) << p;
}

// The asset scheme serves images only: the extension names an image format and the file begins
// as that format does. The data file, a document renamed to ".png" and an SVG are refused.
TEST(ContentTypes, LocalFilesAreServedOnlyAsImages) {
  // The lengths are given because these heads contain zero bytes, at which a plain literal would
  // end. For the PNG that is 8 bytes of signature, 4 of chunk length and 4 of "IHDR".
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const std::string jpeg("\xff\xd8\xff\xe0\0\x10JFIF", 10);
  const std::string webp("RIFF\x10\0\0\0WEBPVP8 ", 16);
  const std::string ico("\0\0\1\0\1\0", 6);
  struct Case {
    const char* path;
    std::string head;
    const char* type;  // nullptr: refused
  };
  // The head must fit the format the extension names, not just some image format: PNG bytes under
  // ".jpg" are refused. "RIFF" alone does not make a WebP either, since WAVE files start with it
  // too. "/d/png" has no dot and so no extension.
  const Case cases[] = {
      {"/d/branding/consultant-icon.png", png, "image/png"},
      {"/d/LOGO.PNG", png, "image/png"},
      {"/d/photo.jpg", jpeg, "image/jpeg"},
      {"/d/photo.jpeg", jpeg, "image/jpeg"},
      {"/d/a.gif", std::string("GIF89a\x01\0", 8), "image/gif"},
      {"/d/a.gif", "GIF87a", "image/gif"},
      {"/d/a.webp", webp, "image/webp"},
      {"/d/a.ico", ico, "image/x-icon"},
      {"/d/a.bmp", std::string("BM\x36\0", 4), "image/bmp"},
      {"/d/vellamorth_data.json", "{\n  \"clients\"", nullptr},
      {"/d/data.png", "{\n  \"clients\"", nullptr},  // not what the name says
      {"/d/a.jpg", png, nullptr},
      {"/d/a.webp", std::string("RIFF\x10\0\0\0WAVE", 12), nullptr},
      {"/d/a.png", "", nullptr},
      {"/d/a.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", nullptr},
      {"/d/a.html", "<!doctype html>", nullptr},
      {"/d/png", png, nullptr},
  };
  for (const auto& c : cases) {
    const auto type = asset_image_type(c.path, c.head);
    if (c.type != nullptr) {
      // A refused file puts its error text into the comparison, so the failure message says why.
      EXPECT_EQ(type.ok() ? *type : type.error(), c.type) << c.path;
    } else {
      ASSERT_FALSE(type.ok()) << c.path;
      EXPECT_EQ(type.error(), std::string("Not an image: ") + c.path);
    }
  }
  // 16 - 4 = 12 bytes reach through the "WEBP" tag: "RIFF", a 4-byte size, then the tag. A shorter
  // head could not tell WebP from other RIFF files.
  EXPECT_GE(kImageHeadBytes, webp.size() - 4);
}

}  // namespace
}  // namespace vellamorth::shell
