#include "frontend/pages/device_pages.h"

#include <algorithm>
#include <cstdio>

#include "career/option_records.h"
#include "frontend/menu_input.h"
#include "frontend/page_parts.h"
#include "frontend/shared_records.h"
#include "port_selector.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

constexpr float kRowsTop = 167.0f;
constexpr float kRowStep = 40.0f;
constexpr float kValueX = 190.0f;
constexpr float kTextScale = 0.25f;
// The screen's frame in the position field: a tenth of the field each way.
constexpr float kFrameWidth = ScreenPositionPage::kUnit * 7.0f;
constexpr float kFrameHeight = ScreenPositionPage::kUnit * 5.2f;

// The row backs the options pages use.
int LoadBars(ui::MenuImage& normal, ui::MenuImage& selected) {
  int r = pageparts::LoadTexture(normal, "obart01", 500, 30);
  if (r == 0) r = pageparts::LoadTexture(selected, "obart01a", 500, 30);
  return r;
}

// A row of the options pages' look with a title and a value of its own; the
// texts are literals, in the coded font.
int BuildRow(ui::ValueRow& row, ui::MenuImage& selected, ui::MenuImage& normal, ui::OwnedTextLabel& title,
             const char16_t* titleText, ui::OwnedTextLabel& value) {
  if (const int r = row.build(&selected, &normal, -1); r != 0) return r;
  row.setRect(0, 0, 500, 30);
  pageparts::BindLiteral(title, titleText, kTextScale, 0xFFFFFF);
  title.setRect(20.0f, 1.0f, 0.0f, 0.0f);
  pageparts::BindLiteral(value, u"", kTextScale, 0xFFFFFF);
  value.setRect(kValueX, 1.0f, 0.0f, 0.0f);
  if (const int r = row.addChild(&title); r != 0) return r;
  return row.addChild(&value);
}

void SetValue(ui::OwnedTextLabel& label, const char* text) {
  char16_t wide[32] = {};
  for (int i = 0; i < 31 && text[i] != '\0'; ++i) wide[i] = static_cast<char16_t>(text[i]);
  label.setText(wide);
}

// What a port's row shows: its assignment, or that nothing is plugged in.
void SetPortValue(ui::OwnedTextLabel& label, int assignment, bool connected) {
  char text[32];
  if (!connected) {
    std::snprintf(text, sizeof text, "controller DISCONNECTED");
  } else if (assignment >= 0 && assignment <= 3) {
    std::snprintf(text, sizeof text, "Assignment %d", assignment + 1);
  } else {
    // A value read from an edited "controls.dat" is kept as it is, but names
    // none of the four.
    std::snprintf(text, sizeof text, "Assignment ?");
  }
  SetValue(label, text);
}

}  // namespace

// ---- controller page -----------------------------------------------------------------------------

int ControllerPage::build() {
  if (const int r = pageparts::BuildTitle(title_, 47); r != 0) return r;
  static constexpr const char16_t* kTitles[kPorts] = {u"Port 1", u"Port 2", u"Port 3", u"Port 4"};
  for (int p = 0; p < kPorts; ++p) {
    ui::ValueRow& row = rows_[std::size_t(p)];
    if (const int r = BuildRow(row, selected_, normal_, titles_[std::size_t(p)], kTitles[p], values_[std::size_t(p)]);
        r != 0)
      return r;
    row.setRect(70.0f, kRowsTop + kRowStep * float(p), 500.0f, 30.0f);
    if (const int r = addChild(&row); r != 0) return r;
  }
  if (const int r = addChild(&title_); r != 0) return r;
  refreshRows();
  return 0;
}

int ControllerPage::load() {
  if (const int r = LoadBars(normal_, selected_); r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void ControllerPage::release() {
  releaseClaims();
  normal_.release();
  selected_.release();
  for (ui::ValueRow& row : rows_) row.release();
  loaded_ = false;
}

// A claim lasts while the page has the focus: the ports go back to the menus
// that follow whichever controller was used last.
void ControllerPage::releaseClaims() {
  for (int k = 0; k < kPorts; ++k) {
    std::int32_t& claim = claimed_[std::size_t(k)];
    // A port the input holds for someone else stays held.
    if (claim >= 0 && menuInputs[std::size_t(k)].lockedPort() == claim) menuInputs[std::size_t(k)].unlock();
    claim = -1;
  }
}

void ControllerPage::deactivate() {
  releaseClaims();
  refreshRows();
  MenuWidget::deactivate();
}

void ControllerPage::refreshRows() {
  const PortSelector* ports = menuInputs[0].selector();
  for (int p = 0; p < kPorts; ++p) {
    const bool connected = ports != nullptr && ports->isConnected(p);
    const int assignment = sharedControlOptions != nullptr ? sharedControlOptions->assignment(p) : 0;
    SetPortValue(values_[std::size_t(p)], assignment, connected);
    const bool claimed = std::find(claimed_.begin(), claimed_.end(), p) != claimed_.end();
    ui::ValueRow& row = rows_[std::size_t(p)];
    if (claimed && !row.isSelected()) row.select();
    if (!claimed && row.isSelected()) row.deselect();
  }
}

int ControllerPage::draw() {
  refreshRows();
  return 0;
}

bool ControllerPage::handleInput(ui::MenuInput&) {
  // Every controller speaks for itself here: the page reads the four menu
  // inputs rather than the one the tree hands it.
  for (int k = 0; k < kPorts; ++k) {
    MenuInput& in = menuInputs[std::size_t(k)];
    std::int32_t& claim = claimed_[std::size_t(k)];
    if (claim < 0) {
      if (in.confirmPressed() && in.lock() == 0) {
        claim = in.lockedPort();
        ui::PlayAcceptSound();
      } else if (k == 0 && in.backPressed()) {
        ui::PlayBackSound();
        pageparts::SendToOwner(*this, ui::kEventBack);
      }
      continue;
    }
    if (in.backPressed()) {
      ui::PlayBackSound();
      in.unlock();
      claim = -1;
      continue;
    }
    ControlOptions* controls = sharedControlOptions;
    const int step = in.rightPressed() ? 1 : in.leftPressed() ? -1 : 0;
    if (controls == nullptr || step == 0) continue;
    const int a = controls->assignment(claim);
    // From a value outside the four, right gives the first and left the last.
    const int next = a >= 0 && a <= 3 ? (a + step + 4) % 4 : (step > 0 ? 0 : 3);
    if (controls->setAssignment(claim, next) == 0) ui::PlayMoveSound();
  }
  refreshRows();
  return false;
}

// ---- screen position page ------------------------------------------------------------------------

int ScreenPositionPage::build() {
  pageparts::BindLiteral(title_, u"Screen position", 0.25f, 0xFFFFFF);
  title_.setAlignment(1);
  title_.setRect(587.0f, 57.0f, 0.0f, 0.0f);
  field_.setRect(kFieldX, kFieldY, kUnit * kWidth, kUnit * kHeight);
  field_.setColour(0xFF101828);
  field_.blend = true;
  // The part of the field the record's offsets reach, with room for the
  // frame around its centre at the ends.
  reach_.setRect(kFieldX + kUnit * (kCentreX - kRecordReach) - kFrameWidth / 2,
                 kFieldY + kUnit * (kCentreY - kRecordReach) - kFrameHeight / 2, kUnit * 2 * kRecordReach + kFrameWidth,
                 kUnit * 2 * kRecordReach + kFrameHeight);
  reach_.setColour(0xFF303C64);
  reach_.blend = true;
  frame_.setColour(0xFFE0E8FF);
  frame_.blend = true;
  static constexpr const char16_t* kTitles[2] = {u"Horizontal", u"Vertical"};
  for (int axis = 0; axis < 2; ++axis) {
    ui::ValueRow& row = rows_[std::size_t(axis)];
    if (const int r =
            BuildRow(row, selected_, normal_, titles_[std::size_t(axis)], kTitles[axis], values_[std::size_t(axis)]);
        r != 0)
      return r;
    row.setRect(70.0f, 327.0f + kRowStep * float(axis), 500.0f, 30.0f);
  }
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&field_), static_cast<ui::MenuWidget*>(&reach_),
                            static_cast<ui::MenuWidget*>(&frame_), static_cast<ui::MenuWidget*>(&rows_[0]),
                            static_cast<ui::MenuWidget*>(&rows_[1]), static_cast<ui::MenuWidget*>(&title_)})
    if (const int r = addChild(w); r != 0) return r;
  place();
  // Hidden until its owner shows it, which reads the record.
  visible_ = false;
  return 0;
}

int ScreenPositionPage::load() {
  if (const int r = LoadBars(normal_, selected_); r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void ScreenPositionPage::release() {
  normal_.release();
  selected_.release();
  for (ui::ValueRow& row : rows_) row.release();
  loaded_ = false;
}

void ScreenPositionPage::readRecord() {
  const ScreenOffset* offset = sharedScreenOffset;
  const int dx = offset != nullptr ? std::clamp(offset->x, -kRecordReach, kRecordReach) : 0;
  const int dy = offset != nullptr ? std::clamp(offset->y, -kRecordReach, kRecordReach) : 0;
  x_ = kCentreX + dx;
  y_ = kCentreY + dy;
  place();
}

void ScreenPositionPage::show() {
  readRecord();
  MenuWidget::show();
}

void ScreenPositionPage::place() {
  frame_.setRect(kFieldX + kUnit * float(x_) - kFrameWidth / 2, kFieldY + kUnit * float(y_) - kFrameHeight / 2,
                 kFrameWidth, kFrameHeight);
  char text[16];
  std::snprintf(text, sizeof text, "%+d", x_ - kCentreX);
  SetValue(values_[0], text);
  std::snprintf(text, sizeof text, "%+d", y_ - kCentreY);
  SetValue(values_[1], text);
}

void ScreenPositionPage::move(int dx, int dy) {
  // The field spans 0..70 by 0..52, the record's offsets -16..16 each way:
  // the frame stays where both reach.
  const int x = std::clamp(x_ + dx, std::max(0, kCentreX - kRecordReach), std::min(kWidth, kCentreX + kRecordReach));
  const int y = std::clamp(y_ + dy, std::max(0, kCentreY - kRecordReach), std::min(kHeight, kCentreY + kRecordReach));
  if (x == x_ && y == y_) return;
  x_ = x;
  y_ = y;
  ui::PlayMoveSound();
  if (ScreenOffset* offset = sharedScreenOffset) {
    offset->setX(x_ - kCentreX);
    offset->setY(y_ - kCentreY);
  }
  place();
}

bool ScreenPositionPage::handleInput(ui::MenuInput& input) {
  const int dx = (input.rightPressed() ? 1 : 0) - (input.leftPressed() ? 1 : 0);
  const int dy = (input.downPressed() ? 1 : 0) - (input.upPressed() ? 1 : 0);
  if (dx != 0 || dy != 0) move(dx, dy);
  if (input.backPressed()) {
    ui::PlayBackSound();
    pageparts::SendToOwner(*this, ui::kEventBack);
  }
  return false;
}
