#pragma once
// Test helpers: a private temporary home with its XDG folders, and a temporary process locale.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vellamorth::test {

// Creates a fresh temporary folder and points HOME and the XDG variables into it:
//   HOME              <root>/home
//   XDG_DATA_HOME     <root>/data
//   XDG_CONFIG_HOME   <root>/config
//   XDG_CACHE_HOME    <root>/cache
//   XDG_DOWNLOAD_DIR  <root>/downloads
//   XDG_DOCUMENTS_DIR <root>/documents
// All six folders exist. The destructor restores the variables and removes the whole folder.
class TempEnv {
 public:
  TempEnv() {
    std::string templ = (std::filesystem::temp_directory_path() / "vellamorth-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
    set("HOME", home());
    set("XDG_DATA_HOME", data_home());
    set("XDG_CONFIG_HOME", config_home());
    set("XDG_CACHE_HOME", cache_home());
    set("XDG_DOWNLOAD_DIR", download_dir());
    set("XDG_DOCUMENTS_DIR", documents_dir());
    for (const auto& d : {home(), data_home(), config_home(), cache_home(), download_dir(), documents_dir()}) {
      std::filesystem::create_directories(d);
    }
  }

  ~TempEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
    // Tests may take permissions away; give them back so that everything can be removed.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
      }
    }
    std::filesystem::remove_all(root_, ec);
  }

  TempEnv(const TempEnv&) = delete;
  TempEnv& operator=(const TempEnv&) = delete;

  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path data_home() const { return root_ / "data"; }
  std::filesystem::path config_home() const { return root_ / "config"; }
  std::filesystem::path cache_home() const { return root_ / "cache"; }
  std::filesystem::path download_dir() const { return root_ / "downloads"; }
  std::filesystem::path documents_dir() const { return root_ / "documents"; }

  // Sets (or, with nullopt, unsets) a variable for the life of this TempEnv.
  void set(const std::string& name, const std::optional<std::string>& value) {
    remember(name);
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const std::filesystem::path& value) {
    set(name, std::optional<std::string>(value.string()));
  }
  void set(const std::string& name, const char* value) {
    set(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  void unset(const std::string& name) { set(name, std::optional<std::string>{}); }

 private:
  void remember(const std::string& name) {
    for (const auto& s : saved_) {
      if (s.first == name) return;
    }
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }

  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Switches the C and C++ global locale (LC_ALL) for the life of the object, e.g. to
// "de_DE.UTF-8", and restores the previous ones. ok() is false when the locale is not installed;
// use VELLAMORTH_WITH_LOCALE to skip the test then.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    old_c_ = old ? old : "C";
    try {
      std::locale loc(name);                // throws when the locale is not installed
      old_cpp_ = std::locale::global(loc);  // also sets the C locale, as the name is known
      ok_ = std::setlocale(LC_ALL, name) != nullptr;
    } catch (const std::runtime_error&) {
      ok_ = false;
    }
  }
  ~ScopedLocale() {
    if (old_cpp_) std::locale::global(*old_cpp_);
    std::setlocale(LC_ALL, old_c_.c_str());
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool ok() const { return ok_; }

 private:
  std::string old_c_;
  std::optional<std::locale> old_cpp_;
  bool ok_ = false;
};

}  // namespace vellamorth::test

namespace vellamorth {
// Tests anywhere inside namespace vellamorth may name the helpers without the prefix.
using test::ScopedLocale;
using test::TempEnv;
}  // namespace vellamorth

// Declares `var` as a ScopedLocale for `name`, or skips the test when the locale is missing
// (the setup script generates de_DE.UTF-8, tr_TR.UTF-8 and en_US.UTF-8).
#define VELLAMORTH_WITH_LOCALE(var, name)     \
  ::vellamorth::test::ScopedLocale var(name); \
  if (!(var).ok()) GTEST_SKIP() << "locale " << (name) << " is not installed"
