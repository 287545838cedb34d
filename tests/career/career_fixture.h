// A started engine (the shared random generator) and a career world on an
// in-memory storage device, with a way to change the saved record and load it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "career/career_profile.h"
#include "career/career_records.h"
#include "tests/support/career_play.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_storage.h"

class CareerTest : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { AttachRandomPlugin(); }
  void SetUp() override {
    EngineFixture::SetUp();
    world = std::make_unique<test_support::CareerWorld>(storage);
  }
  void TearDown() override {
    world.reset();
    EngineFixture::TearDown();
  }
  CareerProfile& profile() { return world->profile; }
  RankingList& ranking() { return *world->ranking; }
  test_support::MemoryStorage::Folder& slot() { return storage.folders["1"]; }

  // The saved record changed by `edit`, written into slot "1" and loaded.
  void reloadWith(const std::function<void(CareerRecord&)>& edit) {
    CareerRecord r = profile().record();
    edit(r);
    CareerImage image;
    EncodeCareer(r, image);
    slot()["challenge.dat"].assign(image.bytes.begin(), image.bytes.end());
    ASSERT_EQ(profile().load(), 0);
  }
  // Every offer moved out of reach (far in the future and dear) but for
  // those `keep` leaves open.
  static void closeOffers(CareerRecord& r, const std::function<bool(const CareerEvent&, bool tournament, int)>& keep) {
    for (int i = 0; i < 8; ++i) {
      for (bool t : {false, true}) {
        CareerEvent& e = t ? static_cast<CareerEvent&>(r.tournaments[i]) : r.events[i];
        if (keep(e, t, i)) continue;
        e.cost = 400000000;
        e.startDay = r.daysPlayed + 30;
      }
    }
  }

  test_support::MemoryStorage storage;
  std::unique_ptr<test_support::CareerWorld> world;
};
