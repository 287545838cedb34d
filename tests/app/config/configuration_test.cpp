/*
 * Exercises the configuration in memory, without real devices: decoding stored images, matching
 * mappings to attached joysticks, index and port rules, key conflicts, undefined controls and the
 * bindings handed to the input side. Most tests encode a ConfigImage, load it through a fake
 * display chooser, call one operation and compare slots and ports. Slots 0 and 1 are the keyboards
 * and joystick slots start at 2, while a port stores slot plus one, with 0 for unused. Joystick
 * slots can be reached only after matchJoysticks has been told which sticks are attached.
 */
#include "app/config/configuration.h"

#include <gtest/gtest.h>

#include <vector>

#include "config_fixtures.h"

// A bad image resets everything to the defaults, while a failed display restore alone keeps the
// controller settings. Both report -1, so the return value does not tell them apart.
TEST(ConfigurationImage, LoadFailures) {
  const ConfigBytes good = encodeConfigImage(userImage());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool restoreFails;
    bool keepsControllers;
  };
  std::vector<uint8_t> foreign(good.begin(), good.end());
  // One changed letter is enough to make the tag foreign, although the rest of the image is good.
  std::memcpy(foreign.data(), "DRIY", 4);
  // Port 3 also on keyboard mapping 1: imposing the defaults must not leave two ports on it.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  // Offset 524 is the first port, so 524 + 8 is the third. The defaults put the first port on
  // keyboard mapping 1, and a leftover 1 here would double it.
  truncated[524 + 8] = 1;
  const Case cases[] = {
      {"nothing read", {}, false, false},
      {"foreign tag", foreign, false, false},
      {"truncated with valid tag", truncated, false, false},
      {"tag only", {'D', 'R', 'I', 'X'}, false, false},
      {"display restore fails", std::vector<uint8_t>(good.begin(), good.end()), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeChooser chooser;
    chooser.restoreFails = c.restoreFails;
    Configuration config;
    EXPECT_EQ(config.loadBytes(c.bytes, chooser), -1);
    EXPECT_FALSE(config.isLoaded());
    // The chooser is asked once in each case, even when no bytes were read at all.
    EXPECT_EQ(chooser.restoreCalls, 1);
    if (c.keepsControllers) {
      EXPECT_EQ(config.image().slots, userImage().slots);
      // The ports stay those of the user and still pass the uniqueness check, even though the load
      // as a whole counts as failed.
      EXPECT_EQ(config.image().ports, userImage().ports);
      EXPECT_EQ(config.useEax(), 1);
      EXPECT_EQ(config.checkPortsUnique(), 0);
    } else {
      expectDefaults(config);
    }
  }
}

// A bad value costs only its own field: the load succeeds and the neighbouring fields keep what
// was stored.
TEST(ConfigurationFile, OutOfRangeValuesLoadAsUndefined) {
  ConfigImage image = userImage();
  // Key numbers end at 105, so 106 is the first one refused.
  image.slots[0][kWordNormal] = 106;
  image.slots[0][kWordLeft] = -7;
  image.slots[1][kWordSpecial] = 0x7FFFFFFF;
  // Joystick buttons run from 0 to 31; 32 falls just outside, and slot 3 below keeps 31 as its
  // special button.
  image.slots[2][kWordNormal] = 32;
  image.slots[2][kWordLob] = -2;
  image.slots[2][kWordPov] = 4;
  // The bad words are axis X at 8, axis Y at -3 and movement kind 3. An unknown kind becomes
  // kMoveNone rather than -1.
  image.slots[3] = {0, 1, 1, 1, 1, 0, 1, 2, 3, 4, 6, 8, -3, 0, 0, 3, 31};
  image.ports = {7, -1, 6, 1};
  const ConfigBytes bytes = encodeConfigImage(image);
  FakeChooser chooser;
  Configuration c;
  ASSERT_EQ(c.loadBytes(bytes, chooser), 0);
  const ConfigImage& got = c.image();
  EXPECT_EQ(got.slots[0][kWordNormal], -1);
  EXPECT_EQ(got.slots[0][kWordLeft], -1);
  EXPECT_EQ(got.slots[0][kWordLob], kKeyX);
  EXPECT_EQ(got.slots[1][kWordSpecial], -1);
  EXPECT_EQ(got.slots[2][kWordNormal], -1);
  EXPECT_EQ(got.slots[2][kWordLob], -1);
  EXPECT_EQ(got.slots[2][kWordPov], -1);
  EXPECT_EQ(got.slots[2][kWordSpecial], 8);
  EXPECT_EQ(got.slots[3][kWordAxisX], -1);
  EXPECT_EQ(got.slots[3][kWordAxisY], -1);
  EXPECT_EQ(got.slots[3][kWordMoveKind], kMoveNone);
  EXPECT_EQ(got.slots[3][kWordSpecial], 31);
  // Ports take 0 to 6. The outliers 7 and -1 become unused, while 6 and 1 stay.
  EXPECT_EQ(got.ports, (std::array<int32_t, 4>{0, 0, 6, 1}));
}

namespace {

// The GUID is four consecutive numbers, so stick(100) has 100 to 103 and matches a record stored
// with those words. Ids used together must lie at least four apart or be meant to collide.
AttachedJoystick stick(int32_t id, const char* name = "Pad") {
  AttachedJoystick j;
  j.guid = {id, id + 1, id + 2, id + 3};
  j.productName = name;
  j.buttonCount = 10;
  j.povCount = 1;
  j.axisCount = 2;
  return j;
}

// Stored: joystick A (GUID 100) in slot 2 on port 1, joystick B (GUID 200) in slot 3 on port 2.
Configuration twoStoredSticks() {
  ConfigImage image = userImage();
  // The two records differ in their buttons and in how they move, so a mix-up between them cannot
  // pass a comparison.
  image.slots[2] = {0, 100, 101, 102, 103, 0, 1, 2, 3, 4, 5, -1, -1, -1, 0, kMovePov, 9};
  image.slots[3] = {0, 200, 201, 202, 203, 9, 8, 7, 6, 5, 4, 0, 1, -1, -1, kMoveAxes, 3};
  image.ports = {3, 4, 1, 2};
  FakeChooser chooser;
  Configuration c;
  c.loadBytes(encodeConfigImage(image), chooser);
  return c;
}

}  // namespace

TEST(ConfigurationDevices, JoysticksFollowTheirGuid) {
  Configuration c = twoStoredSticks();
  // Copies are taken first because matching rewrites the slots in place.
  const MappingWords a = c.image().slots[2];
  const MappingWords b = c.image().slots[3];
  const AttachedJoystick now[] = {stick(200, "Stick B"), stick(100, "Stick A")};
  EXPECT_EQ(c.matchJoysticks(now), 0);
  EXPECT_EQ(c.mappingCount(), 4);
  EXPECT_EQ(c.image().slots[2], b);
  EXPECT_EQ(c.image().slots[3], a);
  // Stick A moved from slot 2 to slot 3, so port 0 goes from 3 to 4; B goes the other way and port
  // 1 from 4 to 3. The keyboard ports, 1 and 2, do not move.
  EXPECT_EQ(c.image().ports, (std::array<int32_t, 4>{4, 3, 1, 2}));
  EXPECT_STREQ(c.mappingName(2), "Stick B");
  EXPECT_STREQ(c.mappingName(3), "Stick A");
  EXPECT_EQ(c.mappingName(4), nullptr);
}

// With A gone, B moves down to slot 2 and its port from 4 to 3. Port 0, which was A's, becomes 0
// instead of passing silently to B.
TEST(ConfigurationDevices, PortOfADetachedJoystickBecomesUnused) {
  Configuration c = twoStoredSticks();
  const MappingWords b = c.image().slots[3];
  const AttachedJoystick now[] = {stick(200)};
  c.matchJoysticks(now);
  EXPECT_EQ(c.mappingCount(), 3);
  EXPECT_EQ(c.image().slots[2], b);
  EXPECT_EQ(c.image().ports, (std::array<int32_t, 4>{0, 3, 1, 2}));
  // Slot 3 lies past the mapping count now and is no longer handed out.
  EXPECT_EQ(c.mapping(3), nullptr);
}

TEST(ConfigurationDevices, UnknownZeroAndDuplicateGuidsGetUndefinedMappings) {
  Configuration c = twoStoredSticks();
  const MappingWords a = c.image().slots[2];
  AttachedJoystick zero;
  zero.productName = "No id";
  // Two devices claiming one identity: only the first takes the stored mapping.
  const AttachedJoystick now[] = {stick(100), stick(100), zero, stick(500)};
  c.matchJoysticks(now);
  EXPECT_EQ(c.image().slots[2], a);
  for (int s = 3; s < 6; ++s) {
    SCOPED_TRACE(s);
    MappingWords want = kUndefinedMapping;
    // Slot s belongs to attached stick s - 2. Even without a stored mapping, the slot takes on the
    // device's GUID.
    for (int k = 0; k < 4; ++k) want[kWordGuid + k] = now[s - 2].guid[k];
    EXPECT_EQ(c.image().slots[s], want);
  }
  // Port 0 keeps stick A in slot 2. Port 1 pointed at B, which is not attached, so it is cleared.
  EXPECT_EQ(c.image().ports, (std::array<int32_t, 4>{3, 0, 1, 2}));

  // A stored slot with a zero GUID is never an attached device's mapping.
  ConfigImage image = userImage();
  image.slots[2] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, -1, -1, -1, 0, kMovePov, 9};
  image.ports = {3, 0, 0, 0};
  FakeChooser chooser;
  Configuration z;
  z.loadBytes(encodeConfigImage(image), chooser);
  const AttachedJoystick none[] = {zero};
  z.matchJoysticks(none);
  // Both GUIDs are zero, yet they do not count as equal, so the stored buttons are dropped and the
  // port is freed.
  EXPECT_EQ(z.image().slots[2], kUndefinedMapping);
  EXPECT_EQ(z.portMapping(0), 0);
}

// Out-of-range indexes give null or -1 and change nothing. With no joystick matched, just the two
// keyboard mappings exist.
TEST(ConfigurationAccess, IndexChecks) {
  Configuration c;
  EXPECT_EQ(c.mappingCount(), 2);
  EXPECT_EQ(c.mapping(2), nullptr);
  EXPECT_EQ(c.mapping(-1), nullptr);
  EXPECT_NE(c.mapping(1), nullptr);
  EXPECT_EQ(c.mappingName(2), nullptr);
  EXPECT_EQ(c.mappingName(-1), nullptr);
  EXPECT_STREQ(c.mappingName(0), "Keyboard mapping 1");
  EXPECT_STREQ(c.mappingName(1), "Keyboard mapping 2");
  // Slot 2 is refused because no joystick occupies it, even though the image has room for it.
  EXPECT_EQ(c.setMapping(kUndefinedMapping, 2), -1);
  EXPECT_EQ(c.setMapping(kUndefinedMapping, -1), -1);
  EXPECT_EQ(c.setMapping(kDefaultKeyboardMapping, 1), 0);
  EXPECT_EQ(c.image().slots[1], kDefaultKeyboardMapping);

  EXPECT_STREQ(Configuration::keyName(26), "Z");
  EXPECT_STREQ(Configuration::keyName(105), "APPS");
  EXPECT_STREQ(Configuration::keyName(106), "Unknown");
  EXPECT_STREQ(Configuration::keyName(-1), "Unknown");

  // A port accepts any number up to 6, whether or not a joystick is attached there; that differs
  // from setMapping.
  EXPECT_EQ(c.setPortMapping(0, 6), 0);
  EXPECT_EQ(c.portMapping(0), 6);
  EXPECT_EQ(c.setPortMapping(0, 7), -1);
  EXPECT_EQ(c.setPortMapping(0, -1), -1);
  EXPECT_EQ(c.setPortMapping(4, 1), -1);
  EXPECT_EQ(c.setPortMapping(-1, 1), -1);
  // The refused calls above must not have touched the earlier value.
  EXPECT_EQ(c.portMapping(0), 6);
  EXPECT_EQ(c.portMapping(4), -1);
  EXPECT_EQ(c.portMapping(-1), -1);

  EXPECT_EQ(c.checkPortsUnique(), 0);
  c.setPortMapping(1, 0);
  c.setPortMapping(2, 0);
  EXPECT_EQ(c.checkPortsUnique(), 0);  // unused ports may repeat
  c.setPortMapping(3, 6);
  // Ports 0 and 3 both hold 6 now, and sharing a device that is not 0 is the conflict.
  EXPECT_EQ(c.checkPortsUnique(), -1);
  // Any two ports on one device are found, neighbours as well as the ends.
  for (int a = 0; a < kPortCount; ++a) {
    for (int b = a + 1; b < kPortCount; ++b) {
      const int devices[kPortCount] = {1, 3, 4, 5};
      // Refilling with four different devices clears the duplicate of the previous pair, so each
      // round tests one pair alone.
      for (int p = 0; p < kPortCount; ++p) c.setPortMapping(p, devices[p]);
      EXPECT_EQ(c.checkPortsUnique(), 0);
      c.setPortMapping(b, devices[a]);
      EXPECT_EQ(c.checkPortsUnique(), -1) << "ports " << a << " and " << b;
    }
  }
  // Puts back the state the pair loop overwrote, because the backup check below expects 6 on port
  // 3.
  c.setPortMapping(0, 6);
  c.setPortMapping(1, 0);
  c.setPortMapping(2, 0);
  c.setPortMapping(3, 6);

  c.backup();
  c.setUseEax(1);
  c.setPortMapping(3, 2);
  // Restoring must undo both the EAX switch and the port change made since the backup.
  c.restore();
  EXPECT_EQ(c.useEax(), 0);
  EXPECT_EQ(c.portMapping(3), 6);
}

// removeConflicts works on the caller's record and on the other stored keyboard mapping. The key
// stays on the action being bound and becomes -1 elsewhere.
TEST(ConfigurationConflicts, SameKeyForAnotherAction) {
  Configuration c;
  c.setMapping(kDefaultKeyboardMapping, 0);
  c.setMapping(kDefaultKeyboardMapping, 1);

  // "Z" to Lob shot in keyboard mapping 1, where "Z" is the Normal shot.
  MappingWords record = *c.mapping(0);
  record[kWordLob] = kKeyZ;
  c.removeConflicts(kBindLob, record, 0);
  EXPECT_EQ(record[kWordNormal], -1);
  EXPECT_EQ(record[kWordLob], kKeyZ);
  // Mapping 2 loses "Z" from its Normal shot too; its Lob shot "X" is untouched.
  EXPECT_EQ(c.mapping(1)->at(kWordNormal), -1);
  EXPECT_EQ(c.mapping(1)->at(kWordLob), kKeyX);

  // In mapping 2, "Z" bound everywhere stays only on the Lob shot of either mapping.
  MappingWords everywhere;
  // Fills the GUID and movement words too, but the checks below look only at the action and
  // direction words.
  everywhere.fill(kKeyZ);
  c.setMapping(everywhere, 0);
  MappingWords second = everywhere;
  c.removeConflicts(kBindLob, second, 1);
  for (int w : kActionWords) {
    EXPECT_EQ(second[w], w == kWordLob ? kKeyZ : -1) << w;
    EXPECT_EQ(c.mapping(0)->at(w), w == kWordLob ? kKeyZ : -1) << w;
  }
  // Binding an action clears its key from the directions of both mappings. Binding a movement,
  // tested next, leaves the other mapping's directions alone.
  for (int w : kDirectionWords) {
    EXPECT_EQ(second[w], -1) << w;
    EXPECT_EQ(c.mapping(0)->at(w), -1) << w;
  }
}

// A movement binding removes its direction keys from the actions of both keyboard mappings. Two
// players may still share a direction key.
TEST(ConfigurationConflicts, MovementKeysAndJoystickButtons) {
  Configuration c;
  c.setMapping(kDefaultKeyboardMapping, 0);
  MappingWords other = kDefaultKeyboardMapping;
  other[kWordSpecial] = kKeyG;
  other[kWordUp] = kKeyZ;  // a direction of the other mapping is not touched
  c.setMapping(other, 1);

  MappingWords record = *c.mapping(0);
  record[kWordLeft] = kKeyG;
  record[kWordRight] = kKeyZ;
  c.removeConflicts(kBindMovement, record, 0);
  // The record's right direction took "Z", so its Normal shot, which held the same key, loses it.
  EXPECT_EQ(record[kWordNormal], -1);  // was "Z"
  EXPECT_EQ(record[kWordRight], kKeyZ);
  EXPECT_EQ(c.mapping(1)->at(kWordSpecial), -1);  // was "G"
  EXPECT_EQ(c.mapping(1)->at(kWordNormal), -1);   // was "Z"
  EXPECT_EQ(c.mapping(1)->at(kWordUp), kKeyZ);

  // Joystick mappings: a button leaves the other actions of the same record only.
  MappingWords pad = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 6, 0, 1, -1, 2, kMovePov, 8};
  // Button 0 is now on both Normal and Special. Axis X also holds 0, but that is an axis number
  // and must survive.
  pad[kWordSpecial] = 0;
  const MappingWords keyboard = *c.mapping(0);
  c.removeConflicts(kBindSpecial, pad, 2);
  EXPECT_EQ(pad[kWordNormal], -1);
  EXPECT_EQ(pad[kWordSpecial], 0);
  EXPECT_EQ(pad[kWordAxisX], 0);
  // Joystick buttons and keyboard keys share a number range, so a joystick binding must not reach
  // into the keyboard mappings.
  EXPECT_EQ(*c.mapping(0), keyboard);
  c.removeConflicts(kBindMovement, pad, 2);
  // The number 9 is no known binding and leaves the record as it is, as does a movement binding on
  // a joystick.
  c.removeConflicts(9, pad, 2);
  EXPECT_EQ(pad[kWordSpecial], 0);
}

// The mask has one bit per control in the order of the text, from Movement at 1 to Curve right at
// 64 and Special at 128; all eight make 255. The text begins a new line after every third name.
TEST(ConfigurationUndefined, MasksAndTexts) {
  Configuration c;
  EXPECT_EQ(c.undefinedMask(0), 255);
  EXPECT_STREQ(c.describeUndefined(0),
               "The following controls remain undefined for\nKeyboard mapping 1:\n\n"
               "Movement, Normal shot, Lob shot\n"
               "Top spin shot, Back spin shot, Curve left\n"
               "Curve right, Special");

  MappingWords partial = kDefaultKeyboardMapping;
  // One missing direction is enough to report Movement as a whole, hence 1 | 64 together with
  // Curve right.
  partial[kWordDown] = -1;
  partial[kWordCurveRight] = -1;
  c.setMapping(partial, 1);
  EXPECT_EQ(c.undefinedMask(1), 1 | 64);
  EXPECT_STREQ(c.describeUndefined(1),
               "The following controls remain undefined for\nKeyboard mapping 2:\n\nMovement, Curve right");

  c.setMapping(kDefaultKeyboardMapping, 0);
  EXPECT_EQ(c.undefinedMask(0), 0);
  // With nothing undefined the heading is still produced, so callers should test the mask to learn
  // whether there is anything to show.
  EXPECT_STREQ(c.describeUndefined(0), "The following controls remain undefined for\nKeyboard mapping 1:\n\n");

  const AttachedJoystick sticks[] = {stick(7, "Gamepad")};
  c.matchJoysticks(sticks);
  MappingWords pad = {0, 7, 8, 9, 10, 0, 1, 2, 3, 4, 6, 0, 1, -1, 0, kMoveNone, 8};
  c.setMapping(pad, 2);
  EXPECT_EQ(c.undefinedMask(2), 1);  // kind 0 never moves
  EXPECT_STREQ(c.describeUndefined(2), "The following controls remain undefined for\nGamepad:\n\nMovement");
  pad[kWordMoveKind] = kMovePov;
  c.setMapping(pad, 2);
  EXPECT_EQ(c.undefinedMask(2), 0);
  // Only the words that the movement kind uses count: a missing hat matters for kMovePov but stops
  // mattering once the kind is kMoveAxes.
  pad[kWordPov] = -1;
  c.setMapping(pad, 2);
  EXPECT_EQ(c.undefinedMask(2), 1);
  pad[kWordMoveKind] = kMoveAxes;
  c.setMapping(pad, 2);
  EXPECT_EQ(c.undefinedMask(2), 0);
  pad[kWordAxisY] = -1;
  pad[kWordSpecial] = -1;
  c.setMapping(pad, 2);
  EXPECT_EQ(c.undefinedMask(2), 1 | 128);

  // A slot without a mapping gives an empty string, not null.
  EXPECT_STREQ(c.describeUndefined(3), "");
}

// The binding holds one byte per key, and the back key is not part of a mapping, so the caller has
// to set it beforehand.
TEST(ConfigurationBindings, DefaultKeyboardMappingBytes) {
  Configuration c;
  c.setMapping(kDefaultKeyboardMapping, 0);
  KeyboardBinding b;
  b.back = 68;
  ASSERT_EQ(c.keyboardBinding(0, b), 0);
  // The order is that of `got` below, not necessarily the order of the struct's fields.
  const uint8_t want[12] = {78, 79, 76, 77, 26, 24, 70, 67, 1, 19, 68, 68};
  const uint8_t got[12] = {b.left,      b.right,      b.up,      b.down,     b.normal, b.lob,
                           b.curveLeft, b.curveRight, b.topSpin, b.backSpin, b.back,   b.special};
  EXPECT_EQ(std::vector<uint8_t>(got, got + 12), std::vector<uint8_t>(want, want + 12));

  b.back = 5;
  ASSERT_EQ(c.keyboardBinding(1, b), 0);  // undefined mapping
  // An undefined key, -1, turns into 255 when stored in a byte.
  EXPECT_EQ(b.left, 255);
  EXPECT_EQ(b.special, 255);
  EXPECT_EQ(b.back, 5);  // the back key is left as it is
  EXPECT_EQ(c.keyboardBinding(2, b), -1);
  EXPECT_EQ(c.keyboardBinding(-1, b), -1);
}

// The flags tell how the stick moves: 30 for no movement, 31 with a hat (30 + 1) and 286 with axes
// (30 + 256). Kinds that cannot be used fall back to 30.
TEST(ConfigurationBindings, JoystickForms) {
  Configuration c;
  JoystickBinding b;
  EXPECT_EQ(c.joystickBinding(2, b), -1);  // no joystick attached
  AttachedJoystick j = stick(1);
  j.buttonCount = 12;
  j.povCount = 2;
  j.axisCount = 4;
  const AttachedJoystick sticks[] = {j};
  c.matchJoysticks(sticks);
  EXPECT_EQ(c.joystickBinding(3, b), -1);
  // Slot 1 exists but is a keyboard, so it has no joystick binding.
  EXPECT_EQ(c.joystickBinding(1, b), -1);

  struct Case {
    const char* what;
    int kind, axisX, axisY, pov;
    int32_t flags;
    int wantAxisX, wantAxisY, wantPov;
  };
  // The device reports 4 axes, numbered 0 to 3, so axis 4 in the last row is one too many and
  // makes the whole pair unusable.
  const Case cases[] = {
      {"pov", kMovePov, 2, 3, 1, 31, 0, 1, 1},
      {"axes", kMoveAxes, 2, 3, 1, 286, 2, 3, 0},
      {"no movement", kMoveNone, 2, 3, 1, 30, 0, 1, 0},
      {"axes undefined", kMoveAxes, -1, 3, 1, 30, 0, 1, 0},
      {"axis the device lacks", kMoveAxes, 2, 4, 1, 30, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The buttons count down from 11, so two fields exchanged in the binding would show.
    MappingWords pad = {0, 1, 2, 3, 4, 11, 10, 9, 8, 7, 6, k.axisX, k.axisY, -1, k.pov, k.kind, 5};
    c.setMapping(pad, 2);
    JoystickBinding r;
    // Preset values reveal what the call leaves alone: axes 0 and 1 and hat 0 must survive unless
    // the movement kind replaces them, and `extra` stays 7 in each case.
    r.axisX = 0;
    r.axisY = 1;
    r.pov = 0;
    r.extra = 7;
    ASSERT_EQ(c.joystickBinding(2, r), 0);
    EXPECT_EQ(r.flags, k.flags);
    EXPECT_EQ(r.axisX, k.wantAxisX);
    EXPECT_EQ(r.axisY, k.wantAxisY);
    EXPECT_EQ(r.pov, k.wantPov);
    EXPECT_EQ(r.normal, 11);
    EXPECT_EQ(r.lob, 10);
    EXPECT_EQ(r.topSpin, 9);
    EXPECT_EQ(r.backSpin, 8);
    EXPECT_EQ(r.curveLeft, 7);
    EXPECT_EQ(r.curveRight, 6);
    EXPECT_EQ(r.special, 5);
    EXPECT_EQ(r.extra, 7);
    EXPECT_EQ(r.buttonCount, 12);
    EXPECT_EQ(r.povCount, 2);
    EXPECT_EQ(r.axisCount, 4);
  }
}
