// The wardrobe's loader over the sample pack: everything read with the
// loading screen ticking between the steps, a missing model failing it with
// nothing kept, the two preview models built, re-dressed or rebuilt as the
// request asks, dressed from appearance records, and the textures kept across
// the unload by the appearance's references.
#include "game/scene/player/player_loader.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/extensions/material_name.h"
#include "game/scene/player/wardrobe.h"
#include "game/scene/player_appearance.h"
#include "game/scene/screen/loading_screen.h"
#include "tests/game/scene/player_model_fixture.h"

namespace {

using Part = OutfitTextureNames::Part;

// The names of the textures on the group's materials of that name.
std::set<std::string> TexturesOn(AtomicGroup* group, const char* material) {
  std::set<std::string> out;
  ApplyTextureByMaterialName(
      group, material,
      [](Material* m, void* d) {
        static_cast<std::set<std::string>*>(d)->insert(m->texture != nullptr ? m->texture->name : "(none)");
        return m;
      },
      &out);
  return out;
}

std::set<std::string> GroupTextures(AtomicGroup* group) {
  std::set<std::string> out;
  for (Atomic* a : scene_test::AtomicsOf(group))
    for (std::int32_t i = 0; a->geometry != nullptr && i < a->geometry->materials.count; ++i) {
      const Texture* t = a->geometry->materials.materials[i]->texture;
      out.insert(t != nullptr ? t->name : "(none)");
    }
  return out;
}

class PlayerLoaderTest : public player_test::PlayerModelTest {
 protected:
  void SetUp() override {
    PlayerModelTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
  }
  void TearDown() override {
    screen_.release();
    PlayerModelTest::TearDown();
  }
  TextureDictionary* dictionary() const { return GetCurrentTextureDictionary(); }
  // The loading screen, shown, without a camera to present through.
  void openScreen() {
    ASSERT_EQ(screen_.load(source(), nullptr), 0);
    screen_.setVisible(true);
  }
  LoadingScreen screen_;
};

bool InPack(const std::string& name) {
  BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + name).c_str());
  if (s != nullptr) CloseStream(s, nullptr);
  return s != nullptr;
}

TEST_F(PlayerLoaderTest, EveryNameOfTheWardrobeListsAndModelTablesIsInThePack) {
  int textures = 0;
  for (int list = 0; list < wardrobe::kListCount; ++list)
    for (int i = 0; i < wardrobe::ListSize(list); ++i, ++textures)
      EXPECT_TRUE(InPack(std::string("player\\textures\\") + wardrobe::TextureName(list, i) + ".bmp"))
          << wardrobe::TextureName(list, i);
  EXPECT_EQ(textures, 465);
  EXPECT_EQ(wardrobe::TextureCount(), 465);
  for (bool low : {false, true}) {
    for (int b = 0; b < wardrobe::kBodyCount; ++b)
      EXPECT_TRUE(InPack(std::string("player\\") + wardrobe::BodyName(b, low) + ".chr")) << b << low;
    for (int h = 0; h < wardrobe::kHeadSetCount; ++h)
      EXPECT_TRUE(InPack(std::string("player\\") + wardrobe::HeadSetName(h, low) + ".hds")) << h << low;
  }
  for (int h = 0; h < wardrobe::kHeadSetCount; ++h) {
    if (const char* p = wardrobe::PonytailName(h)) {
      EXPECT_TRUE(InPack(std::string("player\\") + p + ".dff")) << p;
    }
  }
  EXPECT_TRUE(InPack("accessor\\rck01.dff"));
}

TEST_F(PlayerLoaderTest, LoadsEveryModelAndTextureWithTheScreenTickingBetweenTheSteps) {
  openScreen();
  const std::size_t before = live();
  {
    PlayerLoader loader;
    EXPECT_EQ(loader.racket(0), nullptr);
    ASSERT_EQ(loader.loadAll(source(), &set(), &screen_), 0);
    EXPECT_TRUE(loader.isLoaded());
    EXPECT_EQ(screen_.dots(), 2);
    EXPECT_EQ(loader.texturesTried(), 465);
    EXPECT_EQ(loader.texturesFailed(), 0);
    for (int list = 0; list < wardrobe::kListCount; ++list)
      for (int i = 0; i < wardrobe::ListSize(list); ++i) {
        const Texture* t = FindTexture(dictionary(), wardrobe::TextureName(list, i));
        ASSERT_NE(t, nullptr) << wardrobe::TextureName(list, i);
        const std::uint32_t a = wardrobe::ListAddressing(list);
        EXPECT_EQ(t->filterAddressing, 4u | a << 8 | a << 12) << t->name;
      }
    for (int r = 0; r < PlayerLoader::kRacketCount; ++r) {
      ASSERT_NE(loader.racket(r), nullptr);
      EXPECT_TRUE(loader.racket(r)->model.isValid()) << r;
    }
    EXPECT_EQ(loader.racket(20), nullptr);
    EXPECT_EQ(loader.racket(-1), nullptr);
    EXPECT_EQ(loader.loadAll(source(), &set(), &screen_), 0);  // loaded: nothing read again
    EXPECT_EQ(screen_.dots(), 2);

    // Both previews, and the appearance's references, then the unload.
    ASSERT_NE(loader.modelForOutfit(3, 0, 0), nullptr);
    ASSERT_NE(loader.modelForOutfit(15, 4, 1), nullptr);
    EXPECT_EQ(loader.unloadAll(), 0);
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_EQ(loader.racket(0), nullptr);
    EXPECT_EQ(loader.modelForOutfit(0, 0, 0), nullptr);
    EXPECT_EQ(FindTexture(dictionary(), "mskina"), nullptr);
    EXPECT_EQ(live(), before);
    EXPECT_EQ(loader.unloadAll(), 0);
  }
  EXPECT_EQ(live(), before);
}

TEST_F(PlayerLoaderTest, MissingClothingTexturesOnlyCountAsFailed) {
  // The textures' folder is empty: every name is tried, none read, and the
  // models load and dress without them.
  class NoClothes : public DataPathSource {
   public:
    explicit NoClothes(DataPathSource& next) : next_(next) {}
    int dataPath(std::string& out, std::string_view name) override {
      if (name == "player\\textures\\") {
        out = "data\\nowhere\\";
        return 0;
      }
      return next_.dataPath(out, name);
    }

   private:
    DataPathSource& next_;
  } noClothes(source());
  const std::size_t before = live();
  PlayerLoader loader;
  ASSERT_EQ(loader.loadAll(noClothes, &set(), nullptr), 0);
  EXPECT_EQ(loader.texturesTried(), 465);
  EXPECT_EQ(loader.texturesFailed(), 465);
  PlayerModel* m = loader.modelForOutfit(3, 2, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TexturesOn(m->body(), "top"), std::set<std::string>{"(none)"});
  loader.unloadAll();
  EXPECT_EQ(live(), before);
}

TEST_F(PlayerLoaderTest, AMissingModelFailsTheLoadAndKeepsNothing) {
  const std::size_t before = live();
  for (const char* name : {"player\\femhb3.chr", "player\\femh07.hds", "player\\pony03.dff", "accessor\\rck01.dff"}) {
    SCOPED_TRACE(name);
    put(name, {1, 2, 3});
    PlayerLoader loader;
    EXPECT_EQ(loader.loadAll(source(), &set(), nullptr), -1);
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_EQ(loader.modelForOutfit(0, 0, 0), nullptr);
    EXPECT_EQ(live(), before);
    // the next case breaks only its own file
    put(name, {});
  }
}

TEST_F(PlayerLoaderTest, PreviewsAreRebuiltOnlyForAnotherBodyOrHeadSet) {
  PlayerLoader loader;
  ASSERT_EQ(loader.loadAll(source(), &set(), nullptr), 0);
  // A build sets the model up, which stops its animation; a re-dress leaves it.
  auto playing = [](PlayerModel* m) { return m != nullptr && m->currentAnimation() == player_test::kIdle; };
  PlayerModel* m = loader.modelForOutfit(0, 0, 0);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->playAnimation(player_test::kIdle, 0, 1, true, false));
  AtomicGroup* body = m->body();

  EXPECT_EQ(loader.modelForOutfit(0, 0, 0), m);  // the same: nothing rebuilt
  EXPECT_TRUE(playing(m));
  EXPECT_EQ(m->body(), body);

  // Another outfit of the same body: re-dressed (head variant and textures).
  PlayerAppearance second;
  ASSERT_EQ(second.set(0, 1), 0);
  EXPECT_EQ(loader.modelForOutfit(0, 1, 0), m);
  EXPECT_TRUE(playing(m));
  EXPECT_EQ(m->selectedHead(), second.head);
  EXPECT_EQ(TexturesOn(m->body(), "top"), std::set<std::string>{second.textureNames()[Part::kTop]});

  // The other slot is a model of its own; slot 2 is slot 0 again.
  PlayerModel* other = loader.modelForOutfit(0, 1, 1);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, m);
  EXPECT_EQ(loader.modelForOutfit(0, 1, 2), m);
  EXPECT_TRUE(playing(m));

  // Another character of the same body has another head set, another body a
  // model of its own shape: both rebuild.
  EXPECT_EQ(loader.modelForOutfit(1, 1, 0), m);
  EXPECT_FALSE(playing(m));
  ASSERT_TRUE(m->playAnimation(player_test::kIdle, 0, 1, true, false));
  EXPECT_EQ(loader.modelForOutfit(10, 0, 0), m);
  EXPECT_FALSE(playing(m));
  EXPECT_TRUE(m->isBuilt());
}

TEST_F(PlayerLoaderTest, AppearanceTexturesReachTheNamedMaterialsThePonytailAndTheRacket) {
  PlayerLoader loader;
  ASSERT_EQ(loader.loadAll(source(), &set(), nullptr), 0);
  // Character 3 wears a ponytail (pony04); women's outfit 12 has no top.
  for (auto [character, outfit] : {std::pair{3, 0}, std::pair{12, 12}, std::pair{18, 7}, std::pair{10, 2}}) {
    SCOPED_TRACE(std::to_string(character) + "," + std::to_string(outfit));
    PlayerAppearance a;
    ASSERT_EQ(a.set(character, outfit), 0);
    const OutfitTextureNames names = a.textureNames();
    PlayerModel* m = loader.modelForOutfit(character, outfit, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->selectedHead(), a.head);
    const char* materials[8] = {"face", "skin", "shoes", "socks", "top", "bot", "band", "gear"};
    for (int p = 0; p < 8; ++p) {
      const std::set<std::string> on = TexturesOn(m->body(), materials[p]);
      if (names[p] == nullptr) {
        // nothing applied: the material keeps no texture of the wardrobe's
        for (const std::string& t : on) EXPECT_EQ(t, "(none)") << materials[p];
      } else if (!on.empty()) {
        EXPECT_EQ(on, std::set<std::string>{names[p]}) << materials[p];
      }
    }
    EXPECT_FALSE(TexturesOn(m->body(), "face").empty());
    EXPECT_FALSE(TexturesOn(m->body(), "skin").empty());
    EXPECT_EQ(names[Part::kTop] != nullptr,
              !TexturesOn(m->body(), "top").empty() && *TexturesOn(m->body(), "top").begin() != "(none)");
    ASSERT_NE(m->currentRacketHolder(), nullptr);
    EXPECT_EQ(m->currentRacketHolder(), loader.racket(character));
    EXPECT_TRUE(m->hasRacket());
    EXPECT_EQ(GroupTextures(loader.racket(character)->model.group()), std::set<std::string>{names[Part::kRacket]});
    EXPECT_EQ(m->ponytail().model().isValid(), wardrobe::PonytailName(character) != nullptr);
    if (m->ponytail().model().isValid()) {
      EXPECT_EQ(GroupTextures(m->ponytail().model().group()), std::set<std::string>{names[Part::kFace]});
    }
  }
}

TEST_F(PlayerLoaderTest, TwoPreviewsOfOneBodyKeepTheirOwnClothes) {
  // Two men side by side, as the set-up pages show them, the same character
  // too: each wears his own outfit and holds his own racket.
  PlayerLoader loader;
  ASSERT_EQ(loader.loadAll(source(), &set(), nullptr), 0);
  for (auto [second, outfit] : {std::pair{4, 5}, std::pair{0, 9}}) {
    SCOPED_TRACE(second);
    PlayerAppearance a, b;
    ASSERT_EQ(a.set(0, 0), 0);
    ASSERT_EQ(b.set(second, outfit), 0);
    PlayerModel* left = loader.modelForOutfit(0, 0, 0);
    PlayerModel* right = loader.modelForOutfit(second, outfit, 1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    for (auto [model, look] : {std::pair{left, &a}, std::pair{right, &b}}) {
      EXPECT_EQ(TexturesOn(model->body(), "top"), std::set<std::string>{look->textureNames()[Part::kTop]});
      EXPECT_EQ(TexturesOn(model->body(), "bot"), std::set<std::string>{look->textureNames()[Part::kShorts]});
      ASSERT_NE(model->currentRacketHolder(), nullptr);
      EXPECT_EQ(GroupTextures(model->currentRacketHolder()->model.group()),
                std::set<std::string>{look->textureNames()[Part::kRacket]});
    }
    EXPECT_NE(left->currentRacketHolder(), right->currentRacketHolder());
    EXPECT_NE(left->racketFrame(), right->racketFrame());
  }
}

TEST_F(PlayerLoaderTest, EachRacketHolderAndEachRedressKeepsItsOwnTextures) {
  PlayerLoader loader;
  ASSERT_EQ(loader.loadAll(source(), &set(), nullptr), 0);
  // Four characters' rackets, each given its own texture, keep them.
  const char* rackets[4] = {"racket01", "racket04", "racket07", "racket10"};
  for (int r = 0; r < 4; ++r) {
    Texture* t = FindTexture(GetCurrentTextureDictionary(), rackets[r]);
    ASSERT_NE(t, nullptr) << rackets[r];
    loader.racket(r)->model.setTexture(t);
  }
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(GroupTextures(loader.racket(r)->model.group()), std::set<std::string>{rackets[r]}) << r;

  // A woman re-dressed from an outfit with a top into outfit 12 (none) keeps
  // no top of the dress before.
  PlayerAppearance none;
  ASSERT_EQ(none.set(12, 12), 0);
  int withTop = -1;
  for (int o = 0; o < 16 && withTop < 0; ++o) {
    PlayerAppearance a;
    if (a.set(12, o) == 0 && a.body == none.body && a.textureNames()[Part::kTop] != nullptr) withTop = o;
  }
  ASSERT_GE(withTop, 0);
  ASSERT_NE(loader.modelForOutfit(12, withTop, 0), nullptr);
  PlayerModel* m = loader.modelForOutfit(12, 12, 0);
  ASSERT_NE(m, nullptr);
  for (const std::string& t : TexturesOn(m->body(), "top")) EXPECT_EQ(t, "(none)");
}

TEST_F(PlayerLoaderTest, RequestsOutsideTheTablesOrRefusedRecordsGetNoModel) {
  PlayerLoader loader;
  PlayerAppearance a;
  ASSERT_EQ(a.set(4, 4), 0);
  EXPECT_EQ(loader.modelForAppearance(&a, 4, 0), nullptr);  // not loaded
  ASSERT_EQ(loader.loadAll(source(), &set(), nullptr), 0);
  EXPECT_NE(loader.modelForAppearance(&a, 4, 0), nullptr);
  EXPECT_EQ(loader.modelForAppearance(nullptr, 4, 0), nullptr);
  for (int c : {-1, 20}) EXPECT_EQ(loader.modelForAppearance(&a, c, 0), nullptr) << c;
  for (auto [c, o] : {std::pair{20, 0}, std::pair{-1, 0}, std::pair{0, 16}, std::pair{0, -1}})
    EXPECT_EQ(loader.modelForOutfit(c, o, 1), nullptr) << c << "," << o;
  // A record made in memory with an index outside its list is refused
  // rather than indexed with.
  const std::pair<std::int32_t PlayerAppearance::*, std::int32_t> bad[] = {{&PlayerAppearance::body, 6},
                                                                           {&PlayerAppearance::head, 12},
                                                                           {&PlayerAppearance::skin, -1},
                                                                           {&PlayerAppearance::topVariant, 7},
                                                                           {&PlayerAppearance::shorts, -2}};
  for (auto [field, value] : bad) {
    PlayerAppearance b = a;
    b.*field = value;
    ASSERT_FALSE(b.isValid());
    EXPECT_EQ(loader.modelForAppearance(&b, 4, 1), nullptr) << value;
    PlayerModel* m = loader.modelForAppearance(&a, 4, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(b.applyTo(dictionary(), m), -1);
  }
  EXPECT_EQ(a.applyTo(nullptr, loader.modelForAppearance(&a, 4, 0)), -1);
  EXPECT_EQ(a.applyTo(dictionary(), nullptr), -1);
}

TEST_F(PlayerLoaderTest, AppearanceReferencesKeepTheTexturesAcrossTheUnload) {
  const std::size_t before = live();
  PlayerAppearance players[2];
  ASSERT_EQ(players[0].set(7, 3), 0);
  ASSERT_EQ(players[1].set(17, 12), 0);  // without a top
  {
    PlayerLoader loader;
    ASSERT_EQ(loader.loadAll(source(), &set(), nullptr), 0);
    for (const PlayerAppearance& p : players) EXPECT_EQ(p.addRefTextures(dictionary()), 0);
    ASSERT_EQ(loader.unloadAll(), 0);
  }
  EXPECT_EQ(FindTexture(dictionary(), "mskina"), nullptr);  // nobody's
  // A match's models take them from the dictionary as the loader left it.
  PlayerModel model;
  ASSERT_TRUE(build(model, "femhb3", "femh08"));
  for (const PlayerAppearance& p : players) {
    for (const char* name : p.textureNames().names) {
      if (name != nullptr) {
        EXPECT_NE(FindTexture(dictionary(), name), nullptr) << name;
      }
    }
  }
  EXPECT_EQ(players[1].applyTo(dictionary(), &model), 0);
  EXPECT_EQ(TexturesOn(model.body(), "skin"), std::set<std::string>{players[1].textureNames()[Part::kSkin]});
  model.destroy();
  // The references alone still hold them, until they are dropped.
  EXPECT_NE(FindTexture(dictionary(), players[1].textureNames()[Part::kSkin]), nullptr);
  for (const PlayerAppearance& p : players) EXPECT_EQ(p.releaseTextures(dictionary()), 0);
  for (const PlayerAppearance& p : players) {
    for (const char* name : p.textureNames().names) {
      if (name != nullptr) {
        EXPECT_EQ(FindTexture(dictionary(), name), nullptr) << name;
      }
    }
  }
  EXPECT_EQ(live(), before);
  EXPECT_EQ(players[0].addRefTextures(nullptr), -1);
  EXPECT_EQ(players[0].releaseTextures(nullptr), -1);
}

}  // namespace
