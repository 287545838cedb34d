/*
 * Runs the player setup step as a small state machine over SetupEntry records, which live in a
 * fixed pool and are listed in joining order. The one or two panels serve the newest entries, so
 * adding entries moves the panels on to the next players. dispatchInput() sends each served
 * entry's menu input to the grid or to its panel according to the entry's state, and
 * onChildEvent() turns the answers into new states. draw() does the rest each frame: it lets
 * waiting players join, refreshes the panels, adds the next entries, and finally commits and sends
 * the forward event. show() must come first, because it resets the entries and sets the mode flags
 * that the other methods read.
 */
#include "frontend/setup/player_setup_page.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <type_traits>

#include "career/career_profile.h"
#include "career/character_record.h"
#include "career/name_generator.h"
#include "career/tournament_draw.h"
#include "engine/plugins/random.h"
#include "frontend/menu_input.h"
#include "frontend/setup/front_end_links.h"
#include "frontend/shared_records.h"
#include "game/scene/player/player_loader.h"
#include "game/sim/arcade_setup.h"
#include "game/sim/match_settings.h"
#include "game/sim/player_attributes.h"
#include "port_selector.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

namespace {

constexpr char16_t kDefaultName[] = u"Player";

// A partner not there yet, as the rules see him.
const SetupEntry& Unjoined() {
  // Built once and shared. The kind kUnjoined makes the doubles rule return before it reads this
  // entry's sex, so its default character has no influence.
  static SetupEntry e = [] {
    SetupEntry u;
    u.state = SetupEntry::kWaiting;
    u.kind = SetupEntry::kUnjoined;
    return u;
  }();
  return e;
}

// Copies the name, attributes and appearance for targets that take a SavedPlayer by value; the
// tournament draw is given the record pointer instead.
SavedPlayer SavedFrom(const CharacterRecord& r) { return SavedPlayer{r.name, r.attributes, r.appearance}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// SetupEntry

void SetupEntry::init(std::int32_t k, std::int32_t c) {
  // A computer starts without a port, and one is lent to it later if the first player picks for
  // it. A human's port has to be set separately with setPort().
  kind = k;
  setCharacter(c);
  if (k == kComputer) port = -1;
  name.fill(u'\0');
  // Copies the six letters without their terminator; the fill just before supplies it.
  std::copy_n(kDefaultName, 6, name.begin());
  usesRecord = 0;
  record = nullptr;
}

// Out of range values are pulled to the nearest end, so 25 becomes 19. An outfit chosen earlier is
// lost, because the character's predefined one replaces it.
void SetupEntry::setCharacter(std::int32_t c) {
  character = std::clamp(c, 0, 19);
  outfit = GetPredefinedPlayer(character).outfit;
  appearance.set(character, outfit);
}

// Keeps the low four bits, so 16 wraps to 0 and -1 to 15. The appearance is rebuilt from the
// character and outfit together, which is why setCharacter() has to come before this.
void SetupEntry::setOutfit(std::int32_t o) {
  outfit = o & 15;
  appearance.set(character, outfit);
}

// A saved record wins over the star's name, and that over the typed one. The pointer refers to
// storage in the record or in this entry, so it must not outlive them, and a later call for a
// computer rewrites starName.
const char16_t* SetupEntry::displayName(std::int32_t* length) {
  if (usesRecord != 0 && record != nullptr) {
    *length = std::clamp(record->name.length, 0, WideName::kMaxLength);
    return record->name.text.data();
  }
  if (kind == kComputer) {
    NameGenerator::starPlayerName(character, &starName);
    *length = std::clamp(starName.length, 0, WideName::kMaxLength);
    return starName.text.data();
  }
  *length = std::int32_t(std::find(name.begin(), name.end(), u'\0') - name.begin());
  return name.data();
}

// The flag and the pointer must both be set before the record counts; sex(), look() and
// displayName() use the same test, so all four agree on whose data is shown.
std::int32_t SetupEntry::effectiveCharacter() const {
  return usesRecord != 0 && record != nullptr ? record->attributes.character : character;
}

std::int32_t SetupEntry::sex() const {
  return usesRecord != 0 && record != nullptr ? record->attributes.sex : GetPredefinedSex(character);
}

const PlayerAppearance& SetupEntry::look() const {
  return usesRecord != 0 && record != nullptr ? record->appearance : appearance;
}

// True just in the frame of the join, which draw() uses to bring up the cursor and name once. The
// kind test at the top makes later calls return false.
bool SetupEntry::tryJoin() {
  if (kind != kUnjoined || port < 0) return false;
  MenuInput& in = menuInputs[std::size_t(port)];
  if (in.lockedPort() < 0) return false;
  if (in.confirmPressed()) {
    ui::PlayAcceptSound();
    kind = kJoined;
    state = kOnGrid;
    return true;
  }
  // A join returns before this point, so the new player's input keeps the lock on the controller
  // that confirmed.
  in.unlock();
  return false;
}

// ---------------------------------------------------------------------------------------------
// PlayerSetupPage

PlayerSetupPage::PlayerSetupPage() = default;

// Stops at the first nonzero result and hands it back, so the later widgets are then neither built
// nor added.
int PlayerSetupPage::build() {
  if (const int r = title_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 303, 1); r != 0) return r;
  title_.setScale(0.25f);
  title_.setColour(0xFFFFFF);
  title_.setAlignment(1);
  title_.setRect(587.0f, 57.0f, 0.0f, 0.0f);
  for (JoinPanel& p : panels_) {
    p.setRect(70.0f, 60.0f, 237.0f, 240.0f);
    if (const int r = p.build(); r != 0) return r;
  }
  // Separate preview slots let both panels show a model at the same time; with a shared slot they
  // would compete for one.
  panels_[0].preview().setPreviewSlot(0);
  panels_[1].preview().setPreviewSlot(1);
  grid_.setRect(70.0f, 312.0f, 500.0f, 102.0f);
  if (const int r = grid_.build(); r != 0) return r;
  if (const int r = quitBox_.setTexts(u"QUIT PLAYER SETUP", u"Exit to", u"court select?", nullptr); r != 0) return r;
  // The third text is the member array that openDisconnectBox() rewrites later with the actual
  // port number.
  if (const int r =
          disconnectBox_.setTexts(u"controller DISCONNECTED", u"Please reconnect controller", disconnectLine_, nullptr);
      r != 0)
    return r;
  quitBox_.hide(false);
  disconnectBox_.hide(false);
  // The two popups are not added as children here; they are opened on demand with this page as
  // their owner.
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&grid_), static_cast<ui::MenuWidget*>(&title_),
                            static_cast<ui::MenuWidget*>(&panels_[0]), static_cast<ui::MenuWidget*>(&panels_[1])})
    if (const int r = addChild(w); r != 0) return r;
  // Hidden until its hub shows it.
  visible_ = false;
  return 0;
}

// Each step runs only while r is still 0. After a failure everything is released, including parts
// that were not reached, and the first error is returned with loaded_ false.
int PlayerSetupPage::load() {
  int r = grid_.load();
  for (JoinPanel& p : panels_)
    if (r == 0) r = p.load();
  if (r == 0) r = quitBox_.load();
  if (r == 0) r = disconnectBox_.load();
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void PlayerSetupPage::release() {
  grid_.release();
  for (JoinPanel& p : panels_) p.release();
  quitBox_.release();
  disconnectBox_.release();
  loaded_ = false;
}

// Pool slots do not move, so references to earlier entries stay valid when more are added. With
// all eight taken, the last slot is reset and reused and count_ stays at 8.
SetupEntry& PlayerSetupPage::addEntry(std::int32_t kind, std::int32_t character) {
  SetupEntry& e = pool_[std::size_t(std::min(count_, kPool - 1))];
  e = SetupEntry{};
  e.init(kind, character);
  if (count_ < kPool) entries_[std::size_t(count_++)] = &e;
  return e;
}

// Panels map to the tail of the list. With two panels and four entries, panel 0 serves index 4 - 2
// + 0 = 2 and panel 1 index 3; with one panel and three entries, panel 0 serves index 2. The
// result is null when too few entries exist.
SetupEntry* PlayerSetupPage::panelEntry(std::int32_t panel) {
  const int n = panelCount();
  if (panel < 0 || panel >= n) return nullptr;
  const int index = count_ - n + panel;
  return index >= 0 && index < count_ ? entries_[std::size_t(index)] : nullptr;
}

std::int32_t PlayerSetupPage::panelOf(const SetupEntry* e) {
  for (int i = 0; i < panelCount(); ++i)
    if (panelEntry(i) == e) return i;
  return -1;
}

std::int32_t PlayerSetupPage::joinedHumans() const {
  int n = 0;
  for (int i = 0; i < count_; ++i) n += entries_[std::size_t(i)]->kind == SetupEntry::kJoined ? 1 : 0;
  return n;
}

// An entry's port is an index into menuInputs, not a controller position; the input knows which
// controller it currently follows.
std::int32_t PlayerSetupPage::controllerOf(const SetupEntry& e) const {
  if (e.port < 0) return -1;
  return menuInputs[std::size_t(e.port)].currentPort();
}

// Starts from nothing on each showing. The save access opened and the prompt disarmed here are
// undone by hide(), so the two calls must stay paired.
void PlayerSetupPage::show() {
  BeginSaveAccess();
  controllerPromptArmed = 0;
  // the mode
  count_ = 0;
  entries_.fill(nullptr);
  for (SetupEntry& e : pool_) e = SetupEntry{};
  arcade_ = exhibition_ = tournament_ = career_ = twoPanels_ = false;
  const SessionOptions* session = sharedSessionOptions;
  // Game mode 0 is arcade, 1 is tournament or exhibition by the session's options, and any other
  // value is career. Exhibition has two panels even in singles, since the opponent is chosen here
  // too; arcade and tournament need a nonzero modeChoice for that, and career has one.
  if (ui::gameMode == 0) {
    arcade_ = true;
    twoPanels_ = modeChoice != 0;
  } else if (ui::gameMode == 1) {
    tournament_ = session != nullptr && session->isTournament();
    exhibition_ = !tournament_;
    twoPanels_ = exhibition_ || modeChoice != 0;
  } else {
    career_ = true;
  }
  grid_.hideCursor(0);
  grid_.hideCursor(1);
  for (JoinPanel& p : panels_) {
    p.setMode(JoinPanel::kLooks);
    p.hasController = false;
  }
  // the first player
  grid_.resetCursor(0);
  // The first player counts as joined at once on menu input 0, so no confirm press is needed from
  // him.
  SetupEntry& first = addEntry(SetupEntry::kJoined, grid_.cellCharacter(0));
  first.setPort(0);
  first.state = SetupEntry::kOnGrid;
  const int players = session != nullptr ? session->playerCount() : 1;
  if (twoPanels_) {
    // Without a session there is one player, so an exhibition's second place is then a computer.
    // Arcade leaves the place open for a human whatever the session says.
    const bool human = arcade_ || (ui::gameMode == 1 && players > 1);
    SetupEntry& second = addEntry(human ? SetupEntry::kUnjoined : SetupEntry::kComputer, 0);
    if (human) second.setPort(1);
    second.state = SetupEntry::kWaiting;
    panels_[0].setRect(70.0f, 60.0f, 237.0f, 240.0f);
    panels_[1].setRect(330.0f, 60.0f, 237.0f, 240.0f);
    panels_[1].show();
  } else {
    panels_[0].setRect(196.0f, 60.0f, 237.0f, 240.0f);
    panels_[1].hide(false);
  }
  // Outside game mode 1 the panel count sets the limit. In game mode 1 it is the session's player
  // count, which may exceed the number of panels; draw() then adds further entries as the panels
  // finish.
  maxHumans_ = ui::gameMode == 1 ? players : (twoPanels_ ? 2 : 1);
  grid_.setCareerMode(career_);
  updateTitle();
  for (int i = 0; i < panelCount(); ++i) {
    SetupEntry* e = panelEntry(i);
    if (e != nullptr && e->kind == SetupEntry::kJoined) {
      std::int32_t n = 0;
      const char16_t* t = e->displayName(&n);
      panels_[std::size_t(i)].setName(t, n);
    }
  }
  disconnectShown_ = false;
  disconnectInput_ = -1;
  committed_ = false;
  ui::MenuPage::show();
}

void PlayerSetupPage::hide(bool notifyParent) {
  // The access and the claims are the shown page's.
  if (!visible_) {
    ui::MenuPage::hide(notifyParent);
    return;
  }
  EndSaveAccess();
  controllerPromptArmed = 1;
  // dispatchInput() locks all four inputs every frame, so they have to be let go here or they
  // would stay tied to their controllers after the page is gone.
  for (MenuInput& in : menuInputs) in.unlock();
  if (quitBox_.isVisible()) quitBox_.close();
  if (disconnectBox_.isVisible()) disconnectBox_.close();
  disconnectShown_ = false;
  ui::MenuPage::hide(notifyParent);
}

void PlayerSetupPage::updateTitle() {
  std::int32_t id = career_ ? 304 : 303;
  // With a nonzero modeChoice the title follows the pairs: 1 or 2 entries give 316, 3 or 4 give
  // 317, 5 or 6 give 318, and more give 319. draw() calls this every frame, so it changes as
  // entries are added.
  if (modeChoice != 0) id = count_ < 3 ? 316 : count_ < 5 ? 317 : count_ < 7 ? 318 : 319;
  title_.setTextId(id);
}

// Restricts by sex alone, and just in exhibition and tournament. A joined player still on the grid
// counts with the last character his cursor rested on, since draw() copies it into his entry.
bool PlayerSetupPage::canChoose(const SetupEntry& e, std::int32_t character) const {
  if (arcade_ || career_) return true;
  const int sex = GetPredefinedSex(character);
  int index = 0;
  for (int i = 0; i < count_; ++i)
    if (entries_[std::size_t(i)] == &e) index = i;
  auto unjoinedOrWaitingComputer = [](const SetupEntry& o) {
    return o.kind == SetupEntry::kUnjoined || (o.kind == SetupEntry::kComputer && o.state == SetupEntry::kWaiting);
  };
  // the rule of doubles once both partners stand: the opponents keep to them
  auto doublesRule = [&](const SetupEntry& other) {
    // Reads the first two entries, so callers make sure first that more than two exist. If those
    // two share a sex, the opponents must have it as well; if they are mixed, the opponents must
    // differ from each other, and whoever chooses first is free.
    const int s0 = entries_[0]->sex(), s1 = entries_[1]->sex();
    if (s0 == s1 && sex != s0) return false;
    if (unjoinedOrWaitingComputer(other)) return true;
    return s0 == s1 ? sex == other.sex() : sex != other.sex();
  };
  // Singles opponents must be of the same sex. An opponent who has not joined, or a computer
  // nobody is picking for yet, sets no limit.
  if (exhibition_ && modeChoice == 0) {
    const SetupEntry& other = *entries_[index == 0 ? 1 : 0];
    if (count_ < 2) return true;
    return other.kind == SetupEntry::kUnjoined || (other.kind == SetupEntry::kComputer && other.port < 0) ||
           other.sex() == sex;
  }
  if (exhibition_) {
    if (count_ <= 2) return true;
    const int otherIndex = index == 2 ? 3 : 2;
    if (otherIndex >= count_) return doublesRule(Unjoined());
    return doublesRule(*entries_[std::size_t(otherIndex)]);
  }
  if (tournament_ && !twoPanels_) {
    // With one panel every entry must match those before it, so the first player's choice fixes
    // the sex of the whole tournament.
    for (int i = 0; i < index; ++i)
      if (entries_[std::size_t(i)]->sex() != sex) return false;
    return true;
  }
  if (tournament_) {
    if (count_ <= 2) return true;
    // Partners sit at an even index and the odd one after it: index 4 looks at 5, and index 5 at
    // 4.
    const int otherIndex = index % 2 == 0 ? index + 1 : index - 1;
    if (otherIndex < 0 || otherIndex >= count_) return doublesRule(Unjoined());
    return doublesRule(*entries_[std::size_t(otherIndex)]);
  }
  return true;
}

// Gives each of the first two players an opponent of the same sex, so a mixed pair meets a mixed
// pair. Entering them as kFinished makes them ready for commitPlayers(), which follows directly.
void PlayerSetupPage::addOpponents() {
  const SetupEntry& a = *entries_[0];
  const SetupEntry& b = *entries_[1];
  auto used = [&](int c, int also) { return c == a.effectiveCharacter() || c == b.effectiveCharacter() || c == also; };
  auto pick = [&](int sex, int also) {
    // Relies on characters 0 to 9 having sex 1 and 10 to 19 the other.
    const int base = sex == 1 ? 0 : 10;
    int c = base + int(NextRandom() % 10);
    // Steps on from a taken character and wraps within its ten: from 19 it goes to 10 + (9 + 1) %
    // 10 = 10. At most three are taken, so a free one is found well inside the ten steps.
    for (int step = 0; step < 10 && used(c, also); ++step) c = base + (c - base + 1) % 10;
    return c;
  };
  const int first = pick(a.sex(), -1);
  const int second = pick(b.sex(), first);
  for (int c : {first, second}) {
    SetupEntry& e = addEntry(SetupEntry::kComputer, c);
    e.state = SetupEntry::kFinished;
  }
}

int PlayerSetupPage::draw() {
  updateTitle();
  // The panels remain finished after the commit, so without this the players would be written and
  // the forward event sent again every frame.
  if (committed_) return 0;
  const int panels = panelCount();
  // each active panel and its entry
  for (int i = 0; i < panels; ++i) {
    SetupEntry* e = panelEntry(i);
    JoinPanel& p = panels_[std::size_t(i)];
    if (e == nullptr) continue;
    if (e->tryJoin()) {
      grid_.resetCursor(i);
      std::int32_t n = 0;
      const char16_t* t = e->displayName(&n);
      p.setName(t, n);
    }
    p.hasController = e->hasController();
    // controllerOf() gives -1 without a controller, so a joined player then shows 0, the same
    // number as a computer or an open place.
    p.setPlayerNumber(e->kind == SetupEntry::kJoined ? 1 + controllerOf(*e) : 0);
    if (e->kind == SetupEntry::kComputer) {
      if (e->state == SetupEntry::kWaiting) {
        p.setName(u"", 0);
      } else {
        std::int32_t n = 0;
        const char16_t* t = e->displayName(&n);
        p.setName(t, n);
      }
      p.nameEntryAllowed = false;
    } else {
      p.nameEntryAllowed = true;
    }
    grid_.setPulse(i, false);
    grid_.setMarkerShown(i, true);
    if (e->state == SetupEntry::kOnGrid) {
      if (grid_.cellKind(i) == 2) {
        // Repeated every frame while the cursor rests on a character, so the preview follows it.
        // It also means that going back to the grid resets the outfit to the character's own.
        e->setCharacter(grid_.cellCharacter(i));
        p.setOutfit(e->outfit);
        p.setMode(JoinPanel::kLooks);
        grid_.setPulse(i, true);
      } else if (grid_.cellKind(i) == 1) {
        p.setMode(JoinPanel::kOnHardDiskCell);
      } else if (grid_.cursor(i).row >= 0) {
        p.setMode(JoinPanel::kOnMemoryUnitCell);
      }
    }
    p.waitText = 0;
    if (e->state == SetupEntry::kFinished) {
      if (panels == 2) {
        const SetupEntry* other = panelEntry(i ^ 1);
        if (other != nullptr && other->state != SetupEntry::kFinished) p.waitText = modeChoice != 0 ? 2 : 1;
      }
      p.setMode(JoinPanel::kFinished);
    }
    p.joinPrompt = e->kind == SetupEntry::kUnjoined;
    if (e->state == SetupEntry::kMemoryUnit || e->state == SetupEntry::kHardDisk || e->state == SetupEntry::kLooks) {
      p.activate();
    } else {
      p.deactivate();
    }
    if (p.hasController) {
      ModelHolder* racket =
          sharedPlayerLoader != nullptr ? sharedPlayerLoader->racket(e->effectiveCharacter()) : nullptr;
      // Hands over the address of the look rather than a copy; the entry stays in its pool slot,
      // and a saved record has to stay alive as well.
      p.setPreviewLooks(e->effectiveCharacter(), &e->look(), racket);
    }
  }
  // A finished player's marker gives way while the other cursor rests on a
  // character or on the hard disk.
  if (panels == 2) {
    for (int i = 0; i < 2; ++i) {
      SetupEntry* e = panelEntry(i);
      if (e != nullptr && e->state == SetupEntry::kFinished && grid_.cursor(i ^ 1).row >= 0 &&
          grid_.cellKind(i ^ 1) >= 1)
        grid_.setMarkerShown(i, false);
    }
  }
  for (int i = 0; i < 2; ++i) grid_.setMarkerKind(i, panels_[std::size_t(i)].playerNumber());

  // the quick game's last place goes to the computer once the humans are in
  if (ui::gameMode == 1 && panels == 2 && joinedHumans() >= maxHumans_ &&
      entries_[std::size_t(count_ - 1)]->kind == SetupEntry::kUnjoined) {
    SetupEntry& last = *entries_[std::size_t(count_ - 1)];
    last.kind = SetupEntry::kComputer;
    last.state = SetupEntry::kWaiting;
    // A computer with a port is read as one being picked for, by hasController() and by the grid's
    // back event, so the port must go along with the kind.
    last.port = -1;
  }

  bool allDone = true;
  // Tests the panels' modes, which the loop above has just set to kFinished for finished entries,
  // so the last player's finish is acted on in the same frame.
  for (int i = 0; i < panels; ++i) allDone = allDone && panels_[std::size_t(i)].mode() == JoinPanel::kFinished;
  if (allDone) {
    if (ui::gameMode == 1 && joinedHumans() < maxHumans_) {
      std::set<int> ports;
      for (int i = 0; i < count_; ++i)
        if (entries_[std::size_t(i)]->port >= 0) ports.insert(entries_[std::size_t(i)]->port);
      // Inputs are handed out from 0 upwards, so the number of distinct ones in use is the next
      // free one. A computer picked by the first player shares his port and is counted once. With
      // four humans and ports 0 and 1 in use, the new entries get 2 and 3; with three humans the
      // second new entry is a computer.
      const int next = int(ports.size());
      SetupEntry& a = addEntry(SetupEntry::kUnjoined, 0);
      a.setPort(next);
      a.state = SetupEntry::kWaiting;
      if (panels == 2) {
        if (next + 1 < maxHumans_) {
          SetupEntry& b = addEntry(SetupEntry::kUnjoined, 0);
          b.setPort(next + 1);
          b.state = SetupEntry::kWaiting;
        } else {
          SetupEntry& b = addEntry(SetupEntry::kComputer, 0);
          b.state = SetupEntry::kWaiting;
        }
      }
      // The new entries are waiting, and nothing in the loop above changes the mode of a waiting
      // entry's panel. Left at kFinished, the panels would pass the test again next frame and yet
      // more entries would be added.
      for (JoinPanel& p : panels_) p.setMode(JoinPanel::kLooks);
      grid_.hideCursor(0);
      grid_.hideCursor(1);
      return 0;
    }
    // Has to come before the commit, which writes as many of the four slots as there are entries.
    if (exhibition_ && modeChoice != 0 && count_ == 2) addOpponents();
    commitPlayers();
    // Set before the event goes out, so that if the receiver shows this page again, the flag
    // show() clears is not set afterwards.
    committed_ = true;
    notify(ui::kEventForward, listener_ != nullptr ? listener_ : parent_);
    return 0;
  }

  // a second slot nobody else will fill is the first player's to pick
  if (panels == 2) {
    // Tells whether a human is still due for the open place. In doubles with two humans it is
    // false at first, so if the second has not joined when the first finishes, the first picks his
    // own partner; the second human is then offered a place in the next pair.
    bool expected = false;
    if (exhibition_) {
      if (count_ < 3) expected = maxHumans_ == 4 || (modeChoice == 0 && maxHumans_ == 2);
      if (count_ > 2) expected = joinedHumans() < maxHumans_;
    }
    SetupEntry* a = panelEntry(0);
    SetupEntry* b = panelEntry(1);
    if (a != nullptr && b != nullptr && a->state == SetupEntry::kFinished && b->state == SetupEntry::kWaiting &&
        (b->kind == SetupEntry::kComputer || (b->kind == SetupEntry::kUnjoined && !expected))) {
      // The old port and kind are kept so that the back event on the grid can reopen the place
      // exactly as it was. Lending the first player's port routes his input to the second panel
      // and its cursor.
      b->savedPort = b->port;
      b->port = a->port;
      b->savedKind = b->kind;
      b->kind = SetupEntry::kComputer;
      b->state = SetupEntry::kOnGrid;
      grid_.resetCursor(1);
    }
  }
  return 0;
}

void PlayerSetupPage::openDisconnectBox(std::int32_t input, std::int32_t position) {
  char text[40];
  std::snprintf(text, sizeof text, "into controller port %d", position + 1);
  int n = 0;
  // Widens the plain ASCII text one character at a time and stops at 39, leaving room for the
  // terminator in the array of 40. The port is shown counted from 1, so position 2 reads as port
  // 3.
  for (; text[n] != '\0' && n < 39; ++n) disconnectLine_[n] = char16_t(text[n]);
  disconnectLine_[n] = u'\0';
  static_cast<ui::OwnedTextLabel&>(disconnectBox_.line(1)).setText(disconnectLine_);
  disconnectBox_.open(this);
  disconnectShown_ = true;
  disconnectInput_ = input;
}

// Ignores the input passed in and reads all four menu inputs, because several players may act in
// the same frame.
bool PlayerSetupPage::dispatchInput(ui::MenuInput&) {
  // Locks are renewed every frame; draw() releases those of places still open through tryJoin(),
  // which leaves them free for whichever controller confirms.
  for (MenuInput& in : menuInputs) in.lock();
  // controllers pulled out and put back
  const PortSelector* ports = menuInputs[0].selector();
  for (int i = 0; i < 4; ++i) {
    const int position = menuInputs[std::size_t(i)].currentPort();
    if (position < 0 || ports == nullptr) continue;
    const bool gone = ports->isDisconnectedDisabled(position);
    bool serves = false;
    for (int p = 0; p < panelCount(); ++p)
      if (SetupEntry* e = panelEntry(p); e != nullptr && e->port == i) serves = true;
    // Reacts just to inputs that a panel's current entry uses, and to one loss at a time. The box
    // closes when that same input's controller returns, not when another does.
    if (gone && serves && !disconnectShown_) {
      openDisconnectBox(i, position);
    } else if (!gone && disconnectShown_ && disconnectInput_ == i) {
      disconnectBox_.close();
      disconnectShown_ = false;
      disconnectInput_ = -1;
    }
  }
  // An open popup takes all input, the quit box before the disconnect box, so grid and panels
  // stand still behind it.
  if (quitBox_.isVisible()) {
    quitBox_.dispatchInput(menuInputs[std::size_t(quitPort_)]);
    return false;
  }
  if (disconnectShown_) {
    disconnectBox_.dispatchInput(menuInputs[std::size_t(std::max(0, disconnectInput_))]);
    return false;
  }
  for (int i = 0; i < panelCount(); ++i) {
    SetupEntry* e = panelEntry(i);
    if (e == nullptr || e->port < 0) continue;
    MenuInput& in = menuInputs[std::size_t(e->port)];
    JoinPanel& p = panels_[std::size_t(i)];
    switch (e->state) {
      case SetupEntry::kOnGrid: grid_.handleInput(in, i); break;
      case SetupEntry::kMemoryUnit:
        // The chooser is opened in one frame and gets input from the next. If it cannot be opened,
        // the player returns to the grid.
        if (p.mode() != JoinPanel::kMemoryUnitChooser) {
          if (p.setMode(JoinPanel::kMemoryUnitChooser) != 0) e->state = SetupEntry::kOnGrid;
        } else {
          p.dispatchInput(in);
        }
        break;
      case SetupEntry::kHardDisk:
        p.setMode(JoinPanel::kHardDiskChooser);
        p.dispatchInput(in);
        break;
      case SetupEntry::kLooks: p.dispatchInput(in); break;
      default: break;
    }
    // an event may have changed the entries
    if (panelEntry(i) != e) break;
  }
  return false;
}

void PlayerSetupPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &grid_) {
    if (code == ui::kEventRowChosen) {
      // The grid's cursor number is also the panel number, so it leads straight to the entry that
      // made the choice.
      const int c = grid_.lastCursor();
      SetupEntry* e = panelEntry(c);
      if (e == nullptr) return;
      const int kind = grid_.cellKind(c);
      if (kind == 0) {
        e->state = SetupEntry::kMemoryUnit;
      } else if (kind == 1) {
        e->state = SetupEntry::kHardDisk;
      } else if (canChoose(*e, grid_.cellCharacter(c))) {
        e->state = SetupEntry::kLooks;
      }
    } else if (code == ui::kEventBack) {
      SetupEntry& last = *entries_[std::size_t(count_ - 1)];
      // A port on a computer means the first player is picking for it. Back then undoes the
      // handover: he returns to his own looks, and the place waits again with its saved port and
      // kind, so a human may still join there.
      if (last.kind == SetupEntry::kComputer && last.port >= 0 && count_ >= 2) {
        panels_[0].setMode(JoinPanel::kLooks);
        entries_[std::size_t(count_ - 2)]->state = SetupEntry::kLooks;
        last.port = last.savedPort;
        last.kind = last.savedKind;
        last.state = SetupEntry::kWaiting;
        grid_.hideCursor(1);
      } else if (ui::gameMode == 1 && count_ > 1) {
        const int c = grid_.lastCursor();
        SetupEntry* e = panelEntry(c);
        // Remembers who pressed back, so that this player's input answers the question.
        quitPort_ = e != nullptr && e->port >= 0 ? e->port : 0;
        quitBox_.open(this);
      } else {
        notify(ui::kEventBack, listener_ != nullptr ? listener_ : parent_);
      }
    }
    return;
  }
  if (sender == &quitBox_) {
    if (code == ui::kEventAnswerA) {
      quitBox_.close();
      notify(ui::kEventBack, listener_ != nullptr ? listener_ : parent_);
    } else if (code == ui::kEventAnswerB) {
      quitBox_.close();
    }
    return;
  }
  for (int i = 0; i < 2; ++i) {
    if (sender != &panels_[std::size_t(i)]) continue;
    SetupEntry* e = panelEntry(i);
    if (e == nullptr) return;
    JoinPanel& p = panels_[std::size_t(i)];
    switch (code) {
      case ui::kEventValueChanged: e->setOutfit(p.outfit()); break;
      // The limit of 64 is the size of the entry's name array.
      case ui::kEventPageSpecific: p.copyName(e->name.data(), 64); break;
      case ui::kEventBack: e->state = SetupEntry::kOnGrid; break;
      case ui::kEventForward: e->state = SetupEntry::kFinished; break;
      case ui::kEventRowChosen:
        // a saved player of the wrong sex is refused, the chooser staying open
        if (p.record() != nullptr && canChoose(*e, p.record()->attributes.character)) {
          // From here on the name, look, sex and character come from the record. The pointer is
          // kept, not a copy, so the record must stay in place until the commit. The looks step is
          // skipped.
          e->usesRecord = 1;
          e->record = p.record();
          e->state = SetupEntry::kFinished;
          p.setName(p.record()->name.text.data(), std::clamp(p.record()->name.length, 0, 30));
        }
        break;
      default: break;
    }
    return;
  }
}

template <typename Target>
void PlayerSetupPage::commitEntry(Target& target, int slot, SetupEntry& e) {
  if (e.usesRecord != 0 && e.record != nullptr) {
    // The targets take different types for the record, so the choice is made at compile time; the
    // branch not taken is not instantiated and need not fit the target.
    if constexpr (std::is_same_v<Target, TournamentDraw>) {
      target.setPlayerRecord(slot, e.record);
    } else {
      target.setPlayerRecord(slot, SavedFrom(*e.record));
    }
  } else {
    std::int32_t n = 0;
    const char16_t* text = e.displayName(&n);
    WideName name;
    // A name longer than a name holds stays empty; the keyboard stops at 30.
    if (name.set(text, n) != 0) name.clear();
    target.setName(slot, &name);
    target.setCharacter(slot, e.character);
    target.setOutfit(slot, e.outfit);
  }
  const bool joined = e.kind == SetupEntry::kJoined;
  // Slot 0 is written as a human whatever its kind. A computer the first player picked for has a
  // port too, but is not joined, so it gets type 1 and no controller.
  if (slot == 0 || joined) {
    const int position = controllerOf(e);
    if (position >= 0) target.setPort(slot, position);
  }
  target.setPlayerType(slot, slot == 0 || joined ? 0 : 1);
}

// Writes into the one record that belongs to the mode, and nothing at all if that record does not
// exist. Mode 2 is set when the first two players of a pair differ in sex.
void PlayerSetupPage::commitPlayers() {
  if (arcade_ && sharedArcadeSetup != nullptr) {
    ArcadeSetup& a = *sharedArcadeSetup;
    if (twoPanels_ && count_ >= 2 && entries_[0]->sex() != entries_[1]->sex()) a.setMode(2);
    for (int s = 0; s < (twoPanels_ ? 2 : 1) && s < count_; ++s) {
      commitEntry(a, s, *entries_[std::size_t(s)]);
      a.setSide(s, s);
    }
  } else if (exhibition_ && sharedMatchSettings != nullptr) {
    MatchSettings& m = *sharedMatchSettings;
    if (modeChoice != 0 && count_ >= 2 && entries_[0]->sex() != entries_[1]->sex()) m.setMode(2);
    // Singles fill two slots and doubles four; the test on count_ keeps the loop inside the
    // entries present.
    const int slots = modeChoice == 0 ? 2 : 4;
    for (int s = 0; s < slots && s < count_; ++s) {
      commitEntry(m, s, *entries_[std::size_t(s)]);
      m.setSide(s, s);
    }
  } else if (tournament_ && sharedTournamentDraw != nullptr) {
    TournamentDraw& d = *sharedTournamentDraw;
    if (twoPanels_ && count_ >= 2 && entries_[0]->sex() != entries_[1]->sex()) d.setMode(2);
    for (int s = 0; s < count_; ++s) commitEntry(d, s, *entries_[std::size_t(s)]);
  } else if (career_ && sharedCareerProfile != nullptr) {
    CareerProfile& c = *sharedCareerProfile;
    // A career has one player, and its setters take single values, so a saved player's character
    // and outfit are read out of the record here instead of being passed on whole.
    SetupEntry& e = *entries_[0];
    std::int32_t n = 0;
    const char16_t* text = e.displayName(&n);
    WideName name;
    if (name.set(text, n) != 0) name.clear();
    c.setName(&name);
    c.setCharacter(e.effectiveCharacter());
    c.setOutfit(e.usesRecord != 0 && e.record != nullptr ? e.record->attributes.outfit : e.outfit);
    if (const int position = controllerOf(e); position >= 0) c.setPort(position);
  }
}
