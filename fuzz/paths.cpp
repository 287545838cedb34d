// The Windows-path layer: the wildcard matcher against a plain recursive
// statement of its rules, and the path resolver on a small tree of names
// that differ only in case. Byte 0 chooses; the rest is a pattern, a zero
// byte and a name (matcher) or a path below the tree (resolver).
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/support/check.h"
#include "fuzz/support/sandbox.h"
#include "platform/win32/path.h"

namespace platform {
bool WildcardMatch(const char* pattern, const char* name);
}

namespace {

namespace fs = std::filesystem;
using fuzz::Check;

// What a pattern may still hold when the name is used up: stars, then
// nothing, ".*" (a name without an extension) or "." (a trailing dot).
bool AcceptsEmpty(const char* p) {
  while (*p == '*') ++p;
  return *p == '\0' || (p[0] == '.' && p[1] == '*' && p[2] == '\0') || (p[0] == '.' && p[1] == '\0');
}

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The rules as a recursion over (pattern, name) suffixes, remembered so that
// star runs cost no exponential time.
class Reference {
 public:
  Reference(const std::string& pattern, const std::string& name) : p_(pattern), n_(name) {
    std::memset(memo_, -1, sizeof memo_);
  }
  bool matches() { return at(0, 0); }

 private:
  bool at(std::size_t i, std::size_t j) {
    signed char& memo = memo_[i][j];
    if (memo < 0) memo = compute(i, j) ? 1 : 0;
    return memo == 1;
  }
  bool compute(std::size_t i, std::size_t j) {
    if (j == n_.size()) return AcceptsEmpty(p_.c_str() + i);
    if (i == p_.size()) return false;
    if (p_[i] == '*') return at(i + 1, j) || at(i, j + 1);
    return (p_[i] == '?' || SameLetter(p_[i], n_[j])) && at(i + 1, j + 1);
  }
  const std::string& p_;
  const std::string& n_;
  signed char memo_[33][33];
};

// A relative path whose ".." steps, taken in order, go above where it starts.
bool ClimbsAboveStart(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return false;
  int depth = 0;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find_first_of("/\\", at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    at = end + 1;
  }
  return false;
}

const fs::path& Tree() {
  static const fs::path root = [] {
    const fs::path r = fuzz::Sandbox() / "tree";
    for (const char* folder : {"Data", "data", "data/Textures", "DATA/sub"}) fs::create_directories(r / folder);
    for (const char* file : {"Data/x.bin", "data/x.bin", "data/Textures/Ball.bmp", "data/textures.txt"})
      std::ofstream(r / file) << "f";
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 256) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    const std::size_t zero = rest.find('\0');
    const std::string pattern = rest.substr(0, zero);
    const std::string name = zero == std::string::npos ? "" : rest.substr(zero + 1);
    if (name.find('\0') != std::string::npos || name.size() > 32 || pattern.size() > 32) return 0;
    Reference reference(pattern, name);
    Check(platform::WildcardMatch(pattern.c_str(), name.c_str()) == reference.matches(),
          "the wildcard matcher breaks its rules");
    Check(platform::WildcardMatch(name.c_str(), name.c_str()), "a name does not match itself");
    return 0;
  }
  if (rest.find('\0') != std::string::npos) return 0;
  const std::string base = Tree().string();
  const std::string given = base + "\\" + rest;
  const auto host = platform::ResolvePath(given);
  Check(host.has_value(), "a path below the tree was refused");
  Check(!host->empty(), "an empty resolution");
  // Without a step up every name stays below the tree.
  const bool climbs = rest.find("..") != std::string::npos;
  if (!climbs) Check(host->rfind(base, 0) == 0, "a path left the tree");
  // What was found resolves to itself.
  std::error_code ec;
  if (!climbs && fs::exists(*host, ec)) Check(platform::ResolvePath(*host) == host, "a resolution is not stable");
  Check(platform::ResolvePath(rest).has_value() != (platform::HasDriveLetter(rest) || ClimbsAboveStart(rest)),
        "drive letters and climbs above a relative start decide refusal");
  return 0;
}
