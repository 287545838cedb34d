#include "app/config/configuration.h"

#include <algorithm>

#include "app/file/file.h"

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
  try {
    StdLib::File file;
    file.open(path, kWriteFlags, 0);
    const uint32_t written = file.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.close();
    return written == bytes.size() ? 0 : -1;
  } catch (const StdLib::FileException&) {
    return -1;
  }
}
