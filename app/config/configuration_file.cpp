#include "app/config/configuration.h"

#include <algorithm>
#include <string>

#include "app/file/file.h"
#include "platform/win32/winbase.h"

namespace {

constexpr int kReadFlags = StdLib::File::kOpenExisting | StdLib::File::kSequentialScan | 1;   // 0x49
constexpr int kWriteFlags = StdLib::File::kCreateAlways | StdLib::File::kSequentialScan | 2;  // 0x2A

}  // namespace

int Configuration::load(const char* path, DisplayChoiceStore& chooser) {
  ConfigBytes bytes{};
  std::size_t got = 0;
  try {
    StdLib::File file;
    file.open(path, kReadFlags, 0);
    got = file.read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.close();
  } catch (const StdLib::FileException&) {
    got = 0;
  }
  return loadBytes(std::span<const uint8_t>(bytes.data(), std::min(got, bytes.size())), chooser);
}

int Configuration::save(const char* path, DisplayChoiceStore& chooser) {
  image_.tag = kConfigTag;
  if (chooser.saveChoice(image_.display) != 0) return -1;
  const ConfigBytes bytes = encodeConfigImage(image_);
  // The bytes reach the disk in a partial file that then replaces the old one
  // in one rename: rewritten in place, a write stopped part-way would leave a
  // short file, which loads as the defaults and loses every setting.
  const std::string partial = std::string(path) + ".partial";
  bool ok = false;
  try {
    StdLib::File file;
    file.open(partial.c_str(), kWriteFlags | StdLib::File::kWriteThrough, 0);
    ok = file.write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
    ok = file.close() != 0 && ok;
  } catch (const StdLib::FileException&) {
    ok = false;
  }
  if (ok) ok = MoveFileExA(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileA(partial.c_str());
  return ok ? 0 : -1;
}
