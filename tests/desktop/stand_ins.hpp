#pragma once
// Stand-ins for the desktop helpers the installer and the dock pin start: small shell scripts in
// a folder of their own that is put first on PATH. Each records its name and arguments, one call
// per line ("name [arg] [arg]"), and then runs the body it was given.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_env.hpp"

namespace vellamorth::test {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void put(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

class StandIns {
 public:
  // Only the stand-ins' folder and the system's own folders are searched.
  explicit StandIns(TempEnv& env) : dir_(env.path() / "stand-ins"), log_(env.path() / "calls.log") {
    std::filesystem::create_directories(dir_);
    env.set("PATH", std::optional<std::string>(dir_.string() + ":/usr/bin:/bin"));
  }

  // A program `name` that records its call and then runs `body` (sh).
  void add(const std::string& name, const std::string& body = "exit 0") const {
    const auto path = dir_ / name;
    put(path, "#!/bin/sh\n{ printf '%s' \"" + name +
                  "\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; } >> '" + log_.string() + "'\n" + body +
                  "\n");
    ::chmod(path.c_str(), 0755);
  }

  // The recorded calls, in order.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::istringstream in(slurp(log_));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path log_;
};

}  // namespace vellamorth::test
