// A sample page driven end to end through the game's input chain: key events
// pushed into the game window, or a virtual controller on another port, read
// by the input manager and the port inputs, chosen by the active-port
// selector, turned into edges by the menu input objects and handed to the
// root's dispatchInput at 0.04 s frames. Both devices must give the same log.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/input/input_manager.h"
#include "app/ports/active_port_selector.h"
#include "app/ports/controller_ports.h"
#include "app/ports/port_inputs.h"
#include "engine/core/kernel/stream.h"
#include "frontend/menu_input.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/input_windows.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/tabs.h"

namespace {

constexpr float kFrame = 0.04f;
constexpr int kRows = 5;
constexpr int kDialogRow = 1;

// The texts the page binds, as the text table file holds them.
std::vector<std::uint8_t> TableFile() {
  const std::vector<std::pair<int, std::u16string>> texts = {{21, u"Games per set"}, {22, u"Sets per match"},
                                                             {23, u"Deuce"},         {26, u"Tie-break"},
                                                             {27, u"Line calls"},    {32, u" "},
                                                             {135, u"Yes"},          {136, u"No"},
                                                             {137, u"Save game"},    {157, u"Overwrite?"},
                                                             {158, u"Sure?"}};
  std::vector<std::uint8_t> b;
  auto u16 = [&](unsigned v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
  };
  u16(unsigned(texts.size()));
  for (const auto& [id, text] : texts) {
    u16(unsigned(id));
    u16(1);
    u16(unsigned(text.size()));
    for (char16_t c : text) u16(c);
  }
  return b;
}

std::vector<std::uint32_t>& Cues() {
  static std::vector<std::uint32_t> cues;
  return cues;
}

// A tab's page: a list of option rows; on the first page one row asks a
// question.
class SamplePage : public ui::MenuPage {
 public:
  int build(ui::MenuImage* on, ui::MenuImage* off, ui::DialogBox* dialog) {
    dialog_ = dialog;
    list.setWindow(3);
    list.focusFirst = false;
    const std::int32_t titles[kRows] = {21, 22, 23, 26, 27};
    for (int i = 0; i < kRows; ++i) {
      if (const int r = rows[i].build(on, off, titles[i], 0, 9); r != 0) return r;
      if (const int r = list.addChild(&rows[i]); r != 0) return r;
    }
    return addChild(&list);
  }
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override {
    if (code == ui::kEventRowChosen && sender == &list && dialog_ != nullptr && list.focus() == kDialogRow) {
      list.deactivate();
      dialog_->open(this);
      events.push_back("asked");
    } else if (code == ui::kEventAnswerA || code == ui::kEventAnswerB) {
      events.push_back(code == ui::kEventAnswerA ? "yes" : "no");
      dialog_->close();
      list.activate();
    } else {
      MenuPage::onChildEvent(sender, code);
    }
  }

  ui::ScrollList list;
  ui::OptionRow rows[kRows];
  std::vector<std::string> events;

 private:
  ui::DialogBox* dialog_ = nullptr;
};

struct Root : ui::MenuPanel {
  void onChildEvent(ui::MenuWidget*, std::int32_t code) override { codes.push_back(code); }
  std::vector<std::int32_t> codes;
};

// The sample page: three tabs, a list of option rows on each tab's page, and
// on the first page a row that asks a question.
struct SampleMenu {
  int build() {
    tabs.setRect(40, 40, 560, 30);
    for (auto& t : tab) {
      t.setRect(0, 0, 150, 30);
      if (const int r = tabs.addChild(&t); r != 0) return r;
    }
    if (const int r = container.addChild(&tabs); r != 0) return r;
    if (const int r = dialog.setTextIds(137, 157, 158, -1); r != 0) return r;
    for (int p = 0; p < 3; ++p) {
      if (const int r = pages[p].build(&on, &off, p == 0 ? &dialog : nullptr); r != 0) return r;
      if (const int r = container.addChild(&pages[p]); r != 0) return r;
    }
    if (const int r = root.addChild(&container); r != 0) return r;
    container.activate();
    return 0;
  }
  void clearEvents() {
    for (SamplePage& p : pages) p.events.clear();
    root.codes.clear();
  }
  // Tab, the open page's list focus, first row and values, what happened.
  std::string state() const {
    std::ostringstream s;
    s << "tab " << tabs.index();
    for (int p = 0; p < 3; ++p) {
      const SamplePage& page = pages[p];
      if (!page.isActive()) continue;
      s << " page " << p << (page.list.isActive() ? " list" : "") << " focus " << page.list.focus() << " first "
        << page.list.first() << " values";
      for (const auto& r : page.rows) s << " " << r.value();
      for (const std::string& e : page.events) s << " " << e;
    }
    s << (dialog.isActive() ? " dialog" : "") << (container.isActive() ? "" : " left");
    for (std::int32_t c : root.codes) s << " root " << c;
    for (std::uint32_t c : Cues()) s << " cue " << c;
    return s.str();
  }

  Root root;
  ui::TabContainer container;
  ui::TabSelector tabs;
  ui::ToggleItem tab[3];
  SamplePage pages[3];
  ui::DialogBox dialog;
  ui::MenuImage on, off;
};

// What the player does, whichever device.
enum Act { kUp, kDown, kLeft, kRight, kConfirm, kBack };
struct Step {
  std::set<Act> held;
  int frames;
};

class MenuNavigation : public test_support::InputWindowsTest {
 protected:
  void SetUp() override {
    InputWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(engine_.ok());
    const std::vector<std::uint8_t> bytes = TableFile();
    StreamMemory memory{const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())};
    BinaryStream stream;
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
    ASSERT_EQ(table_.loadFromStream(&stream), 0);
    CloseStream(&stream, nullptr);
    ui::sharedTextRenderer = &renderer_;
    ui::sharedTextTable = &table_;
    Cues().clear();
    ui::SetCueObserver([](std::uint32_t effect) { Cues().push_back(effect); });

    // The keyboard on port 0, a controller on port 1.
    const int index = AttachStick("Pad");
    ASSERT_GE(index, 0);
    stick_ = OpenStick(index);
    ASSERT_NE(stick_, nullptr);
    IDirectInput7A* di = nullptr;
    ASSERT_EQ(
        DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput7A, reinterpret_cast<void**>(&di), nullptr),
        DI_OK);
    ASSERT_EQ(manager_.attach(di, gameHwnd_), 0);
    SetForegroundWindow(gameHwnd_);
    Pump();
    ASSERT_EQ(manager_.keyboard()->setCooperation(gameHwnd_, false), 0);
    ASSERT_EQ(manager_.joystick(0)->setCooperation(gameHwnd_, false), 0);
    manager_.acquireDevices();
    ASSERT_EQ(ports_.init(nullptr, &manager_), 0);
    ASSERT_EQ(ports_.bindPort(0, kDeviceKeyboard, 0), 0);
    ASSERT_EQ(ports_.bindPort(1, kDeviceJoystick, 0), 0);
    inputs_.attach(&manager_);
    ASSERT_EQ(ports_.applyTo(inputs_), 0);
    selector_.bind(&inputs_);
  }

  void TearDown() override {
    for (MenuInput& m : menuInputs) m = MenuInput{};
    inputs_.detach();
    manager_.close();
    ui::SetCueObserver(nullptr);
    ui::sharedTextRenderer = nullptr;
    ui::sharedTextTable = nullptr;
    table_.release();
    ui::uiClock = 0.0f;
    InputWindowsTest::TearDown();
  }

  void press(bool keys, Act a, bool down) {
    if (keys) {
      static const SDL_Scancode codes[] = {SDL_SCANCODE_UP,    SDL_SCANCODE_DOWN,   SDL_SCANCODE_LEFT,
                                           SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE};
      Key(codes[a], down);
    } else if (a == kConfirm || a == kBack) {
      // Buttons 0 and 1, bound to "Normal shot" and "Lob shot".
      SDL_JoystickSetVirtualButton(stick_, a == kConfirm ? 0 : 1, down ? 1 : 0);
    }
  }
  void setHat(const std::set<Act>& held) {
    Uint8 hat = SDL_HAT_CENTERED;
    if (held.count(kUp)) hat = SDL_HAT_UP;
    if (held.count(kDown)) hat = SDL_HAT_DOWN;
    if (held.count(kLeft)) hat = SDL_HAT_LEFT;
    if (held.count(kRight)) hat = SDL_HAT_RIGHT;
    SDL_JoystickSetVirtualHat(stick_, 0, hat);
  }

  // One front-end frame: ports, selector, clock, the four menu inputs in
  // order, then the first one down the tree.
  void frame(SampleMenu& menu) {
    Pump();
    inputs_.readAll(clockMs_);
    clockMs_ += 40;
    selector_.update(kFrame);
    ui::uiClock += kFrame;
    for (MenuInput& m : menuInputs) m.update(kFrame);
    if (menuInputs[0].currentPort() != -1) portsSeen.insert(menuInputs[0].currentPort());
    menu.root.dispatchInput(menuInputs[0]);
  }

  // A fresh front end (selector, latches, menu inputs bound as the boot binds
  // them) driven through the steps by one device; a log line for every frame
  // whose state differs from the frame before.
  std::vector<std::string> run(bool keys, const std::vector<Step>& steps) {
    SampleMenu menu;
    EXPECT_EQ(menu.build(), 0);
    selector_.reset();
    menuInputLatches = {};
    for (MenuInput& m : menuInputs) {
      m = MenuInput{};
      m.bind(&selector_, &menuInputLatches);
    }
    ui::uiClock = 0.0f;
    portsSeen.clear();
    std::vector<std::string> log;
    std::set<Act> held;
    Cues().clear();
    std::string last = menu.state();
    int n = 0;
    for (const Step& step : steps) {
      for (Act a : {kUp, kDown, kLeft, kRight, kConfirm, kBack}) {
        const bool want = step.held.count(a) != 0;
        if (want != (held.count(a) != 0)) press(keys, a, want);
      }
      if (!keys) setHat(step.held);
      held = step.held;
      for (int f = 0; f < step.frames; ++f, ++n) {
        menu.clearEvents();
        Cues().clear();
        frame(menu);
        const std::string now = menu.state();
        if (now != last) log.push_back(std::to_string(n) + ": " + now);
        last = now;
      }
    }
    return log;
  }

  test_support::StartedEngine engine_;
  ui::TextTable table_;
  ui::TextRenderer renderer_;
  InputManager manager_;
  ControllerPorts ports_;
  PortInputs inputs_;
  ActivePortSelector selector_;
  SDL_Joystick* stick_ = nullptr;
  int clockMs_ = 0;
  std::set<int> portsSeen;  // by the first menu input in the last run
};

std::vector<Step> Script() {
  std::vector<Step> s;
  auto tap = [&](Act a) {
    s.push_back({{a}, 1});
    s.push_back({{}, 2});
  };
  s.push_back({{}, 5});  // no input: nothing moves
  tap(kConfirm);         // the first tab's page; its list takes the input next frame
  tap(kDown);
  tap(kRight);
  s.push_back({{kDown}, 13});  // held 0.52 s: the edge, then one per 0.2 s
  s.push_back({{}, 2});
  tap(kUp);
  tap(kUp);
  tap(kUp);
  s.push_back({{kConfirm}, 8});  // held: the question opens once
  s.push_back({{}, 2});
  tap(kBack);  // no
  tap(kConfirm);
  tap(kConfirm);  // yes
  tap(kDown);
  s.push_back({{kConfirm, kBack}, 1});  // one frame with both: only confirm
  s.push_back({{}, 2});
  tap(kBack);  // out of the list, browsing the tabs
  tap(kRight);
  tap(kConfirm);
  tap(kDown);
  tap(kRight);
  tap(kRight);
  tap(kLeft);
  tap(kBack);
  tap(kRight);
  tap(kRight);  // already the last tab: nothing, no sound
  tap(kLeft);
  tap(kBack);  // out of the container
  s.push_back({{}, 20});
  return s;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST_F(MenuNavigation, KeyboardAndControllerGiveTheSameLog) {
  const std::vector<Step> script = Script();
  const std::vector<std::string> keys = run(true, script);
  EXPECT_EQ(portsSeen, std::set<int>{0});
  const std::vector<std::string> pad = run(false, script);
  EXPECT_EQ(portsSeen, std::set<int>{1});
  EXPECT_EQ(Joined(keys), Joined(pad));

  SCOPED_TRACE(Joined(keys));
  ASSERT_FALSE(keys.empty());
  auto frameOf = [](const std::string& line) { return std::stoi(line.substr(0, line.find(':'))); };
  EXPECT_EQ(frameOf(keys.front()), 5) << "nothing moved before the first press";
  int total = 0;
  for (const Step& st : script) total += st.frames;
  EXPECT_LE(frameOf(keys.back()), total - 20) << "nothing moved after the last press";
  auto count = [&](const std::string& text) {
    int n = 0;
    for (const std::string& l : keys) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  };
  // Every change shows on its frame with its cue; the next frame repeats it
  // without. Right on row 1 steps its value.
  EXPECT_EQ(count("page 0 list focus 1 first 0 values 0 1 0 0 0 cue 182"), 1);
  // Down held 13 frames from row 1: rows 2, 3 and 4, the window following,
  // at the first frame and then every fifth or sixth (more than 0.2 s).
  std::vector<int> held;
  for (const char* step : {"focus 2 first 0 values 0 1 0 0 0 cue 182", "focus 3 first 1 values 0 1 0 0 0 cue 182",
                           "focus 4 first 2 values 0 1 0 0 0 cue 182"}) {
    ASSERT_EQ(count(step), 1) << step;
    for (const std::string& l : keys)
      if (l.find(step) != std::string::npos) held.push_back(frameOf(l));
  }
  EXPECT_TRUE(held[1] - held[0] == 5 || held[1] - held[0] == 6) << held[1] - held[0];
  EXPECT_TRUE(held[2] - held[1] == 5 || held[2] - held[1] == 6) << held[2] - held[1];
  // Confirm held for 8 frames asks once; no, then yes.
  EXPECT_EQ(count("asked"), 2);
  EXPECT_EQ(count("values 0 1 0 0 0 no cue 184"), 1);
  EXPECT_EQ(count("values 0 1 0 0 0 yes cue 183"), 1);
  // Confirm and back together on row 2: the row is chosen, the list stays.
  EXPECT_EQ(count("page 0 list focus 2 first 1 values 0 1 0 0 0 cue 183"), 1);
  // Back leaves the list (the row's cue and the list's); the second tab's page.
  EXPECT_EQ(count("tab 0 cue 184 cue 184"), 1);
  EXPECT_EQ(count("tab 1 page 1 list focus 1 first 0 values 0 2 0 0 0 cue 182"), 1);
  EXPECT_EQ(count("tab 1 page 1 list focus 1 first 0 values 0 1 0 0 0 cue 182"), 2);
  // Right on the last tab changes nothing and is silent: one line for tab 2.
  EXPECT_EQ(count("tab 2"), 2);
  EXPECT_EQ(count("root 4 cue 184"), 1);
  EXPECT_NE(keys.back().find("tab 1 left"), std::string::npos);
}

}  // namespace
