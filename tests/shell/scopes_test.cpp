/*
 * These tests pin down which URLs and files may be opened or served: URL schemes, asset addresses,
 * folder containment, and files noted as written during the run. Cases that touch the disk build
 * their files inside a TempEnv, so the data folder under test is a temporary one. Containment is
 * checked first on path names alone and then on real files with symbolic links, because a name
 * inside a folder can lead to a target outside it.
 */
#include "shell/scopes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/written_files.hpp"
#include "core/dirs.hpp"
#include "retainer/folders.hpp"
#include "test_env.hpp"

namespace vellamorth::shell {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders first, since an ofstream does not. The stream is a temporary that
// closes at the end of its statement, so the file is complete on return.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

TEST(UrlScope, OpensOnlyMailTelAndWebUrls) {
  // Letter case in the scheme is ignored. The web schemes need their two slashes, so
  // "https:example.com" is refused, while mailto and tel take none.
  const std::pair<const char*, bool> cases[] = {
      {"mailto:help@example.com?subject=Hi", true},
      {"tel:+4930123456", true},
      {"http://example.com/", true},
      {"https://example.com/path?q=1", true},
      {"HTTPS://example.com/", true},
      {"MailTo:someone@example.com", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
      {"ftp://example.com/", false},
      {"vellamorth://localhost/index.html", false},
      {"https:example.com", false},
      {"example.com", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(url_in_open_scope(url), allowed) << url;
}

TEST(AssetAddress, DecodesThePathOfEitherForm) {
  // Here the absolute path's own slash is encoded as %2F after the separating slash; the next
  // address lets one slash serve as both.
  EXPECT_EQ(*asset_request_path("/%2Fhome%2Fu%2F.local%2Fshare%2Fvellamorth%2Fa%20b.png"),
            fs::path("/home/u/.local/share/vellamorth/a b.png"));
  EXPECT_EQ(*asset_request_path("/home/u/x.png"), fs::path("/home/u/x.png"));
  // Escapes are decoded byte by byte: %C3%A9 becomes the two UTF-8 bytes of one accented letter.
  EXPECT_EQ(*asset_request_path("/%C3%A9t%C3%A9.png"), fs::path("/\xC3\xA9t\xC3\xA9.png"));
  // An encoded NUL, a cut-off escape and non-hex digits each give an error, not a partly decoded
  // path.
  EXPECT_FALSE(asset_request_path("/%2Fa%00b").ok());
  EXPECT_FALSE(asset_request_path("/%2").ok());
  EXPECT_FALSE(asset_request_path("/%zz").ok());
}

TEST(AssetAddress, AnswersOnlyTheHostLocalhost) {
  for (const char* uri :
       {"asset://localhost/%2Fa.png", "asset://LocalHost/x", "asset://localhost", "asset://localhost?x"}) {
    EXPECT_TRUE(asset_host_allowed(uri)) << uri;
  }
  // The whole authority has to match, so a port, a user name, a longer host, the loopback number
  // or an absent host is refused.
  for (const char* uri : {"asset://evil.example/%2Fa.png", "asset:///a.png", "asset://localhost.evil/a",
                          "asset://localhost:80/a", "asset://user@localhost/a", "asset://127.0.0.1/a", "asset:a"}) {
    EXPECT_FALSE(asset_host_allowed(uri)) << uri;
  }
}

TEST(PathScope, ComparesWholeComponents) {
  const fs::path folder = "/home/u/.local/share/vellamorth";
  // "vellamorth2" begins with the folder's full text yet is a different component, so a string
  // prefix test would wrongly accept it. The folder counts as inside itself.
  const std::pair<const char*, bool> cases[] = {
      {"/home/u/.local/share/vellamorth", true},
      {"/home/u/.local/share/vellamorth/vellamorth_data.json", true},
      {"/home/u/.local/share/vellamorth/branding/logo.png", true},
      {"/home/u/.local/share/vellamorth2/logo.png", false},
      {"/home/u/.local/share/vellamort", false},
      {"/home/u/.local/share", false},
      {"/home/u/Pictures/logo.png", false},
  };
  for (const auto& [p, inside] : cases) EXPECT_EQ(path_within(p, folder), inside) << p;
  // A trailing slash gives a std::filesystem path an empty last component, which must not be
  // compared with "c".
  EXPECT_TRUE(path_within("/a/b/c", "/a/b/"));
}

TEST(PathScope, ServesOnlyRegularFilesInsideTheResolvedFolder) {
  TempEnv env;
  const fs::path folder = retainer::data_dir();
  // Stops the test before it writes anything if the data folder is not the temporary one.
  ASSERT_EQ(folder, env.data_home() / "vellamorth");
  touch(folder / "branding" / "consultant-icon.png");
  touch(env.data_home() / "vellamorth2" / "logo.png");
  touch(env.home() / "Pictures" / "logo.png");
  // The two links are mirror images: out.png is named inside but leads outside, in.png the
  // reverse.
  fs::create_symlink(env.home() / "Pictures" / "logo.png", folder / "branding" / "out.png");
  fs::create_symlink(folder / "branding" / "consultant-icon.png", env.home() / "Pictures" / "in.png");

  auto ok = resolve_in_folder(folder / "branding" / "consultant-icon.png", folder);
  ASSERT_TRUE(ok.ok()) << ok.error();
  // A link whose target lies inside is its target; one that leads outside is refused.
  EXPECT_TRUE(resolve_in_folder(env.home() / "Pictures" / "in.png", folder).ok());
  // The path with ".." starts with the folder's components but resolves to the existing
  // vellamorth2/logo.png, so its refusal comes from where it leads, not from a missing file.
  const fs::path refused[] = {
      folder / "branding" / "out.png",
      env.data_home() / "vellamorth2" / "logo.png",
      env.home() / "Pictures" / "logo.png",
      folder / "branding" / ".." / ".." / "vellamorth2" / "logo.png",
      folder / "branding",             // a folder, not a file
      folder / "missing.png",          // nothing there
      "branding/consultant-icon.png",  // relative
      "/dev/null",
  };
  for (const auto& p : refused) EXPECT_FALSE(resolve_in_folder(p, folder).ok()) << p;
  // Seen through a link to the folder itself, the folder is still resolved first.
  fs::create_symlink(folder, env.home() / "data-link");
  EXPECT_TRUE(resolve_in_folder(folder / "branding" / "consultant-icon.png", env.home() / "data-link").ok());
}

TEST(WrittenFiles, OnlyFilesWrittenThisRunMayBeOpened) {
  TempEnv env;
  // The record of written files outlives a TempEnv, so it is emptied here and again at the end to
  // keep tests independent.
  app::forget_written_files();
  const fs::path written = env.documents_dir() / "vellamorth-invoice-INV-001.pdf";
  const fs::path other = env.documents_dir() / "other.pdf";
  touch(written);
  touch(other);
  // The file already exists at this point; existence alone does not make it openable.
  EXPECT_FALSE(resolve_written_file(written).ok());
  app::note_written_file(written);
  auto ok = resolve_written_file(written);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_FALSE(resolve_written_file(other).ok());
  EXPECT_EQ(resolve_written_file(other).error(), "Not allowed to open path " + other.string());
  // The same file under another spelling is the same file.
  EXPECT_TRUE(resolve_written_file(env.documents_dir() / "." / written.filename()).ok());
  fs::create_symlink(written, env.home() / "link.pdf");
  EXPECT_TRUE(resolve_written_file(env.home() / "link.pdf").ok());
  // A name with a NUL in it names no file, however a written one's name starts.
  const std::string nul_name = written.string() + std::string("\0.sh", 4);
  // The explicit length 4 keeps the NUL and ".sh" in the string; without it the suffix would end
  // at the NUL and be empty, leaving the written file's own name.
  EXPECT_EQ(resolve_written_file(nul_name).error(), "Not allowed to open path " + nul_name);
  // A written file that was replaced by a folder is no longer a file to open.
  fs::remove(written);
  fs::create_directory(written);
  EXPECT_FALSE(resolve_written_file(written).ok());
  app::forget_written_files();
}

TEST(WebviewFolders, LieOutsideTheLocalDataFolder) {
  TempEnv env;
  // The names share a text prefix with the data folder, but they are siblings by component.
  EXPECT_FALSE(path_within(webview_data_folder(), retainer::data_dir()));
  EXPECT_FALSE(path_within(webview_cache_folder(), retainer::data_dir()));
  EXPECT_EQ(webview_cache_folder(), env.cache_home() / "vellamorth-webview");
}

TEST(WebviewFolders, ShareTheirBaseWithTheDataFolderWithoutHome) {
  TempEnv env;
  // TempEnv puts these variables back when it is destroyed. Until then the paths fall under the
  // account's real home, so the test only compares them.
  env.unset("HOME");
  env.unset("XDG_DATA_HOME");
  env.unset("XDG_CACHE_HOME");
  const auto home = core::home_dir();  // the password entry's
  ASSERT_TRUE(home.has_value());
  EXPECT_EQ(retainer::data_dir(), *home / ".local/share/vellamorth");
  EXPECT_EQ(webview_data_folder(), *home / ".local/share/vellamorth-webview");
  EXPECT_EQ(webview_cache_folder(), *home / ".cache/vellamorth-webview");
  EXPECT_EQ(webview_data_folder().parent_path(), retainer::data_dir().parent_path());
}

}  // namespace
}  // namespace vellamorth::shell
