// The six career pages drawn from the generated data, each saved as a picture
// of its own; and every picture and model the pages name is in the pack.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/career/event_page.h"
#include "frontend/career/partner_page.h"
#include "frontend/career/shop_page.h"
#include "frontend/career/tournament_page.h"
#include "frontend/career/training_page.h"
#include "tests/frontend/career_pages/career_pages_fixture.h"
#include "tools/makedata/career_menus.h"

namespace {

using careertest::CareerPagesTest;
using test_support::ScriptedMenuInput;

class CareerPictures : public CareerPagesTest {
 protected:
  // Pixels of the last frame in a rectangle that differ from the backdrop's
  // plain blues: the page drew something there.
  int drawnIn(int x0, int y0, int x1, int y1) {
    const std::vector<std::uint32_t> p = frame_.pixels();
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t c = p[std::size_t(y) * test_support::MenuFrame::kWidth + std::size_t(x)];
        n += test_support::Red(c) > 90 || test_support::Green(c) > 110 ? 1 : 0;
      }
    return n;
  }
  careertest::RecordingPreview preview;
};

// A draw screen that is never reached in these pictures.
struct IdleDrawScreen : ui::MenuPanel, career::CareerDrawScreen {
  ui::MenuWidget& screen() override { return *this; }
  void setCareerRounds(int) override {}
};

TEST_F(CareerPictures, EveryPageDrawsItsParts) {
  startCareer();
  // What the front-end root loads for the cards.
  for (int i = 0; i < kStadiumModelCount; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "stad%02d", i + 1);
    ASSERT_EQ(stadiumModels[static_cast<std::size_t>(i)].load(path_, name, true), 0) << name;
  }
  {
    career::PartnerPage page;
    page.setPreview(&preview, &preview);
    mount(page);
    page.focusOwnRank();
    frames(4);
    EXPECT_TRUE(savePicture("career_ranking.png"));
    EXPECT_GT(drawnIn(330, 90, 530, 340), 2000) << "the framed list";
    root_.removeChild(&page);
  }
  {
    career::TournamentPage page;
    IdleDrawScreen screen;
    page.setDrawScreen(&screen);
    mount(page);
    frames(4);
    EXPECT_TRUE(savePicture("career_tournaments.png"));
    EXPECT_GT(drawnIn(60, 121, 561, 326), 10000) << "the cards";
    EXPECT_GT(drawnIn(0, 360, 640, 405), 1000) << "the status bar";
    root_.removeChild(&page);
  }
  {
    career::TrainingPage page;
    mount(page);
    press(&ScriptedMenuInput::right);
    frames(4);
    EXPECT_TRUE(savePicture("career_trainings.png"));
    EXPECT_GT(drawnIn(96, 95, 539, 341), 10000) << "the eight cards";
    root_.removeChild(&page);
  }
  {
    career::EventPage page;
    mount(page);
    frames(2);
    press(&ScriptedMenuInput::down);
    frames(4);
    EXPECT_TRUE(savePicture("career_events.png"));
    EXPECT_GT(drawnIn(60, 121, 561, 326), 10000) << "the cards";
    root_.removeChild(&page);
  }
  {
    reloadWith([](CareerRecord& r) { r.money = 5000000; });
    career::PartnerPage page(true);
    page.setPreview(&preview, &preview);
    mount(page);
    press(&ScriptedMenuInput::down);
    frames(2);
    press(&ScriptedMenuInput::confirm);
    frames(4);
    ASSERT_TRUE(page.dialog().isVisible());
    EXPECT_TRUE(savePicture("career_partners.png"));
    EXPECT_GT(drawnIn(192, 160, 448, 260), 5000) << "the offer dialog";
    root_.removeChild(&page);
  }
  {
    career::ShopPage page;
    page.setPreview(&preview, &preview);
    mount(page);
    press(&ScriptedMenuInput::down);
    press(&ScriptedMenuInput::down);
    press(&ScriptedMenuInput::confirm);
    press(&ScriptedMenuInput::right);
    frames(4);
    EXPECT_TRUE(savePicture("career_shop.png"));
    EXPECT_GT(drawnIn(300, 96, 544, 297), 4000) << "the gear grid";
    EXPECT_GT(drawnIn(297, 303, 543, 396), 3000) << "the item box";
    root_.removeChild(&page);
  }
}

TEST_F(CareerPictures, TheOfferCardsShowTheirStadiumModelsWhole) {
  startCareer();
  career::TournamentPage page;
  IdleDrawScreen screen;
  page.setDrawScreen(&screen);
  mount(page);
  frames(4);
  const std::vector<std::uint32_t> bare = frame_.pixels();
  for (int i = 0; i < kStadiumModelCount; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "stad%02d", i + 1);
    ASSERT_EQ(stadiumModels[static_cast<std::size_t>(i)].load(path_, name, true), 0) << name;
  }
  frames(4);
  EXPECT_TRUE(savePicture("career_tournament_card.png"));
  // The models at the cards' left: each card's 30-unit view well covered,
  // not a pixel or two.
  const std::vector<std::uint32_t> shown = frame_.pixels();
  int changed = 0;
  for (int y = 121; y < 330; ++y)
    for (int x = 60; x < 140; ++x) {
      const std::size_t i = std::size_t(y) * test_support::MenuFrame::kWidth + std::size_t(x);
      const auto apart = [&](int (*channel)(std::uint32_t)) { return std::abs(channel(bare[i]) - channel(shown[i])); };
      changed += apart(test_support::Red) > 24 || apart(test_support::Green) > 24 || apart(test_support::Blue) > 24;
    }
  EXPECT_GT(changed, 4 * 200) << "pixels the stadiums of the four cards shown drew";
  root_.removeChild(&page);
  for (ui::ModelSlot& slot : stadiumModels) slot.release();
}

TEST_F(CareerPictures, ThePagesPicturesAndModelsAreInThePack) {
  for (const std::string& file : makedata::CareerMenuFileNames()) {
    const bool model = file.size() > 4 && file.compare(file.size() - 4, 4, ".dff") == 0;
    std::string name = file.substr(file.rfind('\\') + 1);
    name.resize(name.size() - 4);
    if (model) {
      ui::ModelSlot slot;
      EXPECT_EQ(slot.load(path_, name.c_str(), true), 0) << file;
      EXPECT_TRUE(slot.isLoaded()) << file;
      slot.release();
    } else {
      ui::MenuImage image;
      EXPECT_EQ(image.load(path_, name.c_str(), {0, 0, 8, 8}), 0) << file;
      image.release();
    }
  }
}

}  // namespace

// The tournament and event cards' texts keep clear of each other and stay on
// their cards.
TEST_F(CareerPictures, TheOfferCardsTextsReadWhole) {
  startCareer();
  auto check = [&](auto& page, const char* name) {
    mount(page);
    frames(3);
    renderer_.clear();
    frame();
    EXPECT_TRUE(savePicture(std::string(name) + "_readable.png"));
    const auto faults = test_support::ReadabilityFaults(renderer_.texts(), {});
    EXPECT_TRUE(faults.empty()) << name << ":\n" << test_support::Describe(faults);
    root_.removeChild(&page);
  };
  {
    career::TournamentPage page;
    IdleDrawScreen screen;
    page.setDrawScreen(&screen);
    check(page, "career_tournaments");
  }
  {
    career::EventPage page;
    check(page, "career_events");
  }
}
