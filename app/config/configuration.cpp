/*
 * Keeps the controller and display configuration in memory and turns it into what the dialogs and
 * the controller ports need. Loading fills image_ from the file's bytes or from defaults; matching
 * then rearranges the joystick slots to follow the devices attached now, and later lookups and
 * edits work on image_ directly. Slots 0..1 are the keyboard mappings and 2..5 the joysticks,
 * while a port value is one higher than the slot it names, because 0 means unused.
 */
#include "app/config/configuration.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* const kKeyboardMappingNames[kKeyboardSlots] = {"Keyboard mapping 1", "Keyboard mapping 2"};

bool isZeroGuid(const std::array<int32_t, 4>& guid) {
  return guid[0] == 0 && guid[1] == 0 && guid[2] == 0 && guid[3] == 0;
}

bool slotHasGuid(const MappingWords& slot, const std::array<int32_t, 4>& guid) {
  for (int k = 0; k < 4; ++k)
    if (slot[kWordGuid + k] != guid[k]) return false;
  return true;
}

void setGuid(MappingWords& slot, const std::array<int32_t, 4>& guid) {
  for (int k = 0; k < 4; ++k) slot[kWordGuid + k] = guid[k];
}

// An undefined key, -1, becomes 255. That lies outside the key indexes 0..105, for which a key
// source reports "not down", so the control simply never fires.
uint8_t keyByte(int32_t word) { return static_cast<uint8_t>(word & 0xFF); }

// The mapping word of an action binding type 1..7, else -1.
int actionWord(int type) { return type >= kBindNormal && type <= kBindSpecial ? kActionWords[type - kBindNormal] : -1; }

}  // namespace

Configuration::Configuration() {
  // A fresh image has zeroed slots, and 0 is a real button and axis number, so the slots must be
  // set to undefined explicitly.
  for (MappingWords& slot : image_.slots) slot = kUndefinedMapping;
  working_ = image_;
  backup_ = image_;
}

void Configuration::imposeDefaults() {
  image_ = ConfigImage{};
  image_.ports[0] = kPortKeyboard1;
  image_.slots[0] = kDefaultKeyboardMapping;
  for (int s = 1; s < kMappingSlots; ++s) image_.slots[s] = kUndefinedMapping;
}

// Returns 0 only when both the image and the display choice were accepted. After -1 image_ is
// still usable: it holds the defaults, or the file's controller data if only the display choice
// failed.
int Configuration::loadBytes(std::span<const uint8_t> bytes, DisplayChoiceStore& chooser) {
  loaded_ = 0;
  image_ = ConfigImage{};
  for (MappingWords& slot : image_.slots) slot = kUndefinedMapping;
  working_ = ConfigImage{};

  // A short file is treated like a foreign one: half an image is no image.
  bool readFailed = bytes.size() < kConfigFileBytes;
  if (!readFailed) {
    image_ = decodeConfigImage(bytes.first<kConfigFileBytes>());
    if (image_.tag != kConfigTag)
      readFailed = true;
    else
      sanitizeConfigImage(image_);
  }
  if (readFailed) imposeDefaults();

  // This also runs after a failed read; image_.display is then the zeroed default, so the defaults
  // must be in place before this call.
  const int restored = chooser.restoreChoice(image_.display);
  // When only the display choice is gone the controller data stays as the user left it.
  if (restored != 0 || readFailed) return -1;
  loaded_ = 1;
  return 0;
}

// Run this after loading. The result is built in working_ while image_ still supplies the old
// slots and ports; working in place could overwrite a slot that a later device has yet to match.
// For example, a device stored in the second joystick slot (port value 4) but now listed first
// moves to the first slot, and its port becomes 3. A port whose joystick matches no attached
// device ends up unused.
int Configuration::matchJoysticks(std::span<const AttachedJoystick> joysticks) {
  working_ = image_;
  working_.ports.fill(kPortUnused);
  joystickCount_ = static_cast<int>(std::min<std::size_t>(joysticks.size(), kJoystickSlots));

  std::array<bool, kJoystickSlots> claimed{};
  for (int i = 0; i < joystickCount_; ++i) {
    joysticks_[i] = joysticks[i];
    const auto& guid = joysticks_[i].guid;
    int match = -1;
    // A zero GUID identifies nothing, and a stored slot follows one device only.
    if (!isZeroGuid(guid)) {
      for (int j = 0; j < kJoystickSlots; ++j) {
        // The claimed test keeps two devices with equal GUIDs from sharing a slot: the second
        // takes another stored slot with that GUID, or starts undefined.
        if (!claimed[j] && slotHasGuid(image_.slots[kKeyboardSlots + j], guid)) {
          match = j;
          break;
        }
      }
    }
    MappingWords& slot = working_.slots[kKeyboardSlots + i];
    if (match >= 0) {
      claimed[match] = true;
      slot = image_.slots[kKeyboardSlots + match];
      for (int p = 0; p < kPortCount; ++p)
        if (image_.ports[p] == kPortJoystick1 + match) working_.ports[p] = kPortJoystick1 + i;
    } else {
      slot = kUndefinedMapping;
    }
    // New devices get their GUID recorded as well, so that a later match against this image finds
    // their slot.
    setGuid(slot, guid);
  }
  for (int i = joystickCount_; i < kJoystickSlots; ++i) joysticks_[i] = AttachedJoystick{};
  // Unused and keyboard values do not depend on the attached devices and carry over unchanged.
  for (int p = 0; p < kPortCount; ++p)
    if (image_.ports[p] >= kPortUnused && image_.ports[p] <= kPortKeyboard2) working_.ports[p] = image_.ports[p];

  image_ = working_;
  return 0;
}

const AttachedJoystick* Configuration::joystick(int index) const {
  return index >= 0 && index < joystickCount_ ? &joysticks_[index] : nullptr;
}

const char* Configuration::mappingName(int n) const {
  if (n >= 0 && n < kKeyboardSlots) return kKeyboardMappingNames[n];
  const AttachedJoystick* j = joystick(n - kKeyboardSlots);
  // The text belongs to joysticks_, so the pointer must not be kept across another matchJoysticks
  // call.
  return j ? j->productName.c_str() : nullptr;
}

int Configuration::portMapping(int port) const { return port >= 0 && port < kPortCount ? image_.ports[port] : -1; }

int Configuration::setPortMapping(int port, int value) {
  if (port < 0 || port >= kPortCount || value < kPortUnused || value > kPortValueMax) return -1;
  image_.ports[port] = value;
  return 0;
}

// Ports may share only the unused value: 1, 0, 0, 3 passes, while 1, 3, 0, 3 gives -1.
int Configuration::checkPortsUnique() const {
  for (int a = 0; a < kPortCount; ++a)
    for (int b = a + 1; b < kPortCount; ++b)
      if (image_.ports[a] != kPortUnused && image_.ports[a] == image_.ports[b]) return -1;
  return 0;
}

const char* Configuration::keyName(int index) {
  return index >= 0 && index < kKeyIndexCount ? kKeyTable[index].name : "Unknown";
}

// The pointer leads into image_ itself, so a change made through it takes effect at once and
// without a range check.
MappingWords* Configuration::mapping(int n) { return n >= 0 && n < mappingCount() ? &image_.slots[n] : nullptr; }

int Configuration::setMapping(const MappingWords& record, int n) {
  if (n < 0 || n >= mappingCount()) return -1;
  image_.slots[n] = record;
  return 0;
}

int Configuration::clearIfEqual(int32_t value, int32_t& binding) {
  // An undefined value matches only bindings that are undefined already, so passing -1 leaves
  // every binding as it was.
  if (binding != value) return 0;
  binding = kUnbound;
  return 1;
}

// The binding just changed wins, and others holding the same value become undefined. The caller's
// record is edited in place but not stored here, whereas the other keyboard mapping is changed
// directly in image_. Both keyboard mappings are searched because they share one keyboard.
int Configuration::removeConflicts(int type, MappingWords& record, int n) {
  if (n >= 0 && n < kKeyboardSlots) {
    MappingWords& other = image_.slots[kKeyboardSlots - 1 - n];
    if (type == kBindMovement) {
      for (int d : kDirectionWords) {
        const int32_t v = record[d];
        for (int a : kActionWords) {
          clearIfEqual(v, record[a]);
          clearIfEqual(v, other[a]);
        }
      }
      return 0;
    }
    const int word = actionWord(type);
    if (word < 0) return 0;
    const int32_t v = record[word];
    for (int d : kDirectionWords) {
      clearIfEqual(v, record[d]);
      clearIfEqual(v, other[d]);
    }
    for (int a : kActionWords) {
      // Without this skip the new binding would clear itself.
      if (a == word) continue;
      clearIfEqual(v, record[a]);
      clearIfEqual(v, other[a]);
    }
    return 0;
  }
  if (n >= kKeyboardSlots && n < kMappingSlots) {
    // Movement has no action word and ends here, as axis and POV numbers cannot collide with
    // button numbers. Other joysticks are not searched, since each has its own buttons.
    const int word = actionWord(type);
    if (word < 0) return 0;
    const int32_t v = record[word];
    for (int a : kActionWords)
      if (a != word) clearIfEqual(v, record[a]);
  }
  return 0;
}

int Configuration::undefinedMask(int n) const {
  if (n < 0 || n >= kMappingSlots) return 0;
  const MappingWords& m = image_.slots[n];
  int mask = 0;
  bool movementUndefined;
  if (n < kKeyboardSlots) {
    movementUndefined =
        std::any_of(kDirectionWords.begin(), kDirectionWords.end(), [&](int w) { return m[w] == kUnbound; });
  } else if (m[kWordMoveKind] == kMovePov) {
    movementUndefined = m[kWordPov] == kUnbound;
  } else if (m[kWordMoveKind] == kMoveAxes) {
    movementUndefined = m[kWordAxisX] == kUnbound || m[kWordAxisY] == kUnbound;
  } else {
    // A joystick without a movement kind has nothing to steer with, whatever its axis and POV
    // words hold.
    movementUndefined = true;
  }
  if (movementUndefined) mask |= 1;
  // Bit 0 is movement, so action a takes bit a + 1, in step with kControlNames: Special, the last
  // at a = 6, gives 2 << 6 = 128, bit 7.
  for (std::size_t a = 0; a < kActionWords.size(); ++a)
    if (m[kActionWords[a]] == kUnbound) mask |= 2 << a;
  return mask;
}

// The text is built in a member buffer, so each call overwrites what the previous one returned. An
// unknown mapping gives an empty text.
const char* Configuration::describeUndefined(int n) {
  const char* name = mappingName(n);
  text_[0] = '\0';
  if (!name) return text_.data();
  std::size_t used = 0;
  auto append = [&](const char* s) {
    // One byte stays reserved for the terminator; a name that does not fit is cut short.
    const std::size_t room = text_.size() - 1 - used;
    const std::size_t len = std::min(std::strlen(s), room);
    std::memcpy(text_.data() + used, s, len);
    used += len;
    text_[used] = '\0';
  };
  const int written =
      std::snprintf(text_.data(), text_.size(), "The following controls remain undefined for\n%s:\n\n", name);
  // snprintf returns the length it wanted to write, not what it stored, so a long device name
  // could otherwise push used past the buffer. A negative result, an error, counts as nothing
  // written.
  used = std::min<std::size_t>(written < 0 ? 0 : written, text_.size() - 1);
  const int mask = undefinedMask(n);
  int shown = 0;
  for (std::size_t bit = 0; bit < kControlNames.size(); ++bit) {
    if (!(mask & (1 << bit))) continue;
    // The names stand three to a line: the break comes before the fourth and the seventh.
    if (shown > 0) append(shown % 3 == 0 ? "\n" : ", ");
    append(kControlNames[bit]);
    ++shown;
  }
  return text_.data();
}

// The ops and back fields are not set here and keep what the caller put there.
int Configuration::keyboardBinding(int n, KeyboardBinding& binding) const {
  if (n < 0 || n >= kKeyboardSlots) return -1;
  const MappingWords& m = image_.slots[n];
  binding.left = keyByte(m[kWordLeft]);
  binding.right = keyByte(m[kWordRight]);
  binding.up = keyByte(m[kWordUp]);
  binding.down = keyByte(m[kWordDown]);
  binding.normal = keyByte(m[kWordNormal]);
  binding.lob = keyByte(m[kWordLob]);
  binding.curveLeft = keyByte(m[kWordCurveLeft]);
  binding.curveRight = keyByte(m[kWordCurveRight]);
  binding.topSpin = keyByte(m[kWordTopSpin]);
  binding.backSpin = keyByte(m[kWordBackSpin]);
  binding.special = keyByte(m[kWordSpecial]);
  return 0;
}

int Configuration::joystickBinding(int n, JoystickBinding& binding) const {
  // A keyboard slot number gives a negative index here, which joystick() answers with null, so the
  // lookup may come before the range check.
  const AttachedJoystick* j = joystick(n - kKeyboardSlots);
  if (n < kKeyboardSlots || n >= kMappingSlots || !j) return -1;
  const MappingWords& m = image_.slots[n];
  const int32_t kind = m[kWordMoveKind];
  // An axis the device lacks reads -1, a constant push: such a pair is no movement source.
  const auto hasAxis = [j](int32_t axis) { return axis >= 0 && axis < j->axisCount; };
  if (kind == kMovePov) {
    binding.flags = kFlagAllButtons | kFlagPovMove;
    // The POV number needs no check like that of the axes: one the device lacks reads as centred,
    // which is no movement.
    binding.pov = m[kWordPov];
  } else if (kind == kMoveAxes && hasAxis(m[kWordAxisX]) && hasAxis(m[kWordAxisY])) {
    binding.flags = kFlagAllButtons | kFlagAxisMove;
    binding.axisX = m[kWordAxisX];
    binding.axisY = m[kWordAxisY];
  } else {
    // No movement source: read as standing still, not as an axis pair that does not exist.
    binding.flags = kFlagAllButtons;
  }
  // Undefined buttons are handed on as -1, which a joystick source reports as not pressed.
  binding.normal = m[kWordNormal];
  binding.lob = m[kWordLob];
  binding.topSpin = m[kWordTopSpin];
  binding.backSpin = m[kWordBackSpin];
  binding.curveLeft = m[kWordCurveLeft];
  binding.curveRight = m[kWordCurveRight];
  binding.special = m[kWordSpecial];
  binding.buttonCount = j->buttonCount;
  binding.povCount = j->povCount;
  binding.axisCount = j->axisCount;
  return 0;
}
