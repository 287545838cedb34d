// The six career pages drawn from the generated data, each saved as a picture
// of its own; and every picture and model the pages name is in the pack.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "career/item_catalogue.h"
#include "engine/core/kernel/stream.h"
#include "frontend/career/event_page.h"
#include "frontend/career/partner_page.h"
#include "frontend/career/shop_page.h"
#include "frontend/career/tournament_page.h"
#include "frontend/career/training_page.h"
#include "game/scene/player/wardrobe.h"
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

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string Shown(const ui::OwnedTextLabel& label) {
  return std::u16string(label.characters(), std::size_t(label.count()));
}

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

// The partner page fills its two cards but never shows them: drawn here on
// their own, the status box with the player's standing, the info box with
// the focused offer and the account.
TEST_F(CareerPictures, ThePartnerPagesCardsAreFilledButOnlyATestShowsThem) {
  startCareer();
  reloadWith([](CareerRecord& r) { r.money = 123456; });
  career::PartnerPage ranking;
  ranking.setPreview(&preview, &preview);
  mount(ranking);
  frames(2);
  career::PartnerStatusBox& status = ranking.statusBox();
  EXPECT_EQ(status.parent(), nullptr);
  EXPECT_TRUE(status.isVisible()) << "shown in the ranking, but no child of its page";
  EXPECT_EQ(Shown(status.rank()), u"Rank:" + Wide(std::to_string(profile().worldRank())));
  EXPECT_EQ(Shown(status.name()), u"Alex Reed");
  EXPECT_EQ(Shown(status.partner()), u"Partner:none");
  root_.removeChild(&ranking);

  career::PartnerPage partners(true);
  partners.setPreview(&preview, &preview);
  mount(partners);
  press(&ScriptedMenuInput::down);
  frames(2);
  career::PartnerInfoBox& info = partners.infoBox();
  EXPECT_EQ(info.parent(), nullptr);
  EXPECT_FALSE(partners.statusBox().isVisible());
  const int o = partners.offerAt(partners.list().focus());
  ASSERT_GE(o, 0);
  const WideName* offered = profile().offerName(o);
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(Shown(info.name()), std::u16string(offered->text.data()));
  root_.removeChild(&partners);

  frames(1);
  const std::vector<std::uint32_t> bare = frame_.pixels();
  ASSERT_EQ(root_.addChild(&status), 0);
  ASSERT_EQ(root_.addChild(&info), 0);
  info.setRect(350, 80, 256, 200);
  // The rank is written when the box is shown, and the page shows it before
  // its first fill: shown again, it has the focused offer's.
  info.show();
  EXPECT_EQ(Shown(info.rankValue()), Wide(std::to_string(profile().offerWorldRank(o))));
  frames(2);
  EXPECT_TRUE(savePicture("career_partner_boxes.png"));
  EXPECT_EQ(Shown(info.account()), u"Account :     $123456");
  EXPECT_EQ(Shown(info.duration()), u"Duration : " + Wide(std::to_string(profile().offerDays(o))));
  const std::vector<std::uint32_t> shown = frame_.pixels();
  const auto changed = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::size_t i = std::size_t(y) * test_support::MenuFrame::kWidth + std::size_t(x);
        n += bare[i] != shown[i];
      }
    return n;
  };
  EXPECT_GT(changed(50, 280, 296, 373), 246 * 93 / 2) << "the status card";
  EXPECT_GT(changed(350, 80, 606, 353), 256 * 273 / 2) << "the info card down to its foot";
  // White letters on the dark cards: the status box's rank line and the
  // info box's account line.
  const auto white = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t c = shown[std::size_t(y) * test_support::MenuFrame::kWidth + std::size_t(x)];
        n += test_support::Red(c) + test_support::Green(c) + test_support::Blue(c) > 600;
      }
    return n;
  };
  EXPECT_GT(white(58, 304, 200, 320), 30) << "Rank:";
  EXPECT_GT(white(352, 328, 520, 346), 30) << "Account :";
  root_.removeChild(&status);
  root_.removeChild(&info);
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

// What the shop sells, for every character's sex: each item's texture is a
// clothing texture of the wardrobe's lists and a picture of the pack.
TEST_F(CareerPictures, EveryClothingTextureTheShopNamesIsInThePack) {
  std::set<std::string> wardrobeNames;
  for (int list = 0; list < wardrobe::kListCount; ++list)
    for (int i = 0; i < wardrobe::ListSize(list); ++i) wardrobeNames.insert(wardrobe::TextureName(list, i));
  std::set<std::string> named;
  for (int character = 0; character < 20; ++character)
    for (int category = 0; category < catalogue::kCategories; ++category)
      for (int n = 0; n < catalogue::categoryCount(category, character); ++n) {
        int i = -1;
        const int type = catalogue::resolve(category, n, character, &i);
        const std::string name = catalogue::itemTextureName(type, i, character);
        if (name.empty()) continue;  // a women's top for a character without its variant
        named.insert(name);
        EXPECT_EQ(wardrobeNames.count(name), 1u) << name;
      }
  for (int i = 0; i < 3; ++i) named.insert(catalogue::itemTextureName(catalogue::kSocks, i, 0));
  // the men's and women's lists, the four women's variants each
  EXPECT_GT(named.size(), 50u + 36u + 62u + 3u + 7u + 10u + 21u);
  for (const std::string& name : named) {
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\player\\textures\\" + name + ".bmp").c_str());
    EXPECT_NE(s, nullptr) << name;
    if (s != nullptr) CloseStream(s, nullptr);
  }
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
