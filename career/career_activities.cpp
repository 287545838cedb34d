// The career's trainings, doubles partners and shop.
#include <algorithm>

#include "career/career_profile.h"
#include "career/item_catalogue.h"
#include "career/ranking_list.h"
#include "engine/plugins/random.h"
#include "game/sim/match_setup.h"

namespace {

// The price and length of one training session, indexed by the training's stored level, 0 to 3.
struct TrainingLevel {
  int cost;
  int days;
};
constexpr TrainingLevel kTrainingLevels[4] = {{3000, 5}, {5000, 10}, {15000, 15}, {35000, 20}};

bool validTraining(int i) { return i >= 0 && i < CareerRecord::kTrainings; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Trainings

int CareerProfile::trainingCost(int i) const {
  return validTraining(i) ? kTrainingLevels[r_.trainings[i].level].cost : -1;
}

// Stored levels count from 0 and shown ones from 1, so the result is 1 to 4, or -1 for a bad
// index.
int CareerProfile::trainingLevel(int i) const { return validTraining(i) ? r_.trainings[i].level + 1 : -1; }

int CareerProfile::trainingDays(int i) const {
  return validTraining(i) ? kTrainingLevels[r_.trainings[i].level].days : -1;
}

// The index is tested first, because a bad one has a cost of -1, which any balance of 0 or more
// would cover.
bool CareerProfile::canAffordTraining(int i) const { return validTraining(i) && r_.money >= trainingCost(i); }

// Takes the money at once and marks the training as pending; its days pass later, in
// finishTraining(). Refused while anything else is pending.
int CareerProfile::enterTraining(int i) {
  if (!canAffordTraining(i) || r_.pending != 0) return -1;
  spend(trainingCost(i));
  r_.chosenTraining = i;
  r_.pending = 1;
  return 0;
}

// Works between enterTraining() and finishTraining(), while pending is 1, and can be called again,
// since it leaves the record as it is.
int CareerProfile::fillTrainingSetup(TrainingSetup& setup) {
  if (r_.pending != 1) return -1;
  const CareerTraining& t = r_.trainings[r_.chosenTraining];
  setup.reset();
  setup.setRules(&r_.rules);
  setup.setMode(t.index);
  setup.setLevel(t.level);
  // Ports above 3 are brought down to 3.
  setup.setPort(std::min(r_.port, 3));
  setup.setAttributes(&r_.attributes);
  setup.setAppearance(&r_.appearance);
  return 0;
}

int CareerProfile::finishTraining(const TrainingSetup& setup) {
  if (r_.pending != 1) return -1;
  r_.pending = 0;
  CareerTraining& t = r_.trainings[r_.chosenTraining];
  // A failed training costs its days all the same.
  const int days = kTrainingLevels[t.level].days;
  // The days were read before the level can rise: passing at level 0 costs 5 days, not the 10 of
  // level 1. The gain is likewise applied at the old level, and the level stops at 3.
  if (setup.passed) {
    catalogue::applyTrainingGain(r_.attributes, t.index, t.level);
    r_.attributes.clampSkills();
    t.level = std::min(t.level + 1, 3);
  }
  advanceDays(days, 0, false, false);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Partners

const PartnerOffer* CareerProfile::offer(int i) const {
  // An index outside the offers gives the hired partner instead, or null when there is none, so
  // the offer getters below can describe the current partner too.
  if (i >= 0 && i < r_.offerCount) return &r_.offers[i];
  return hasPartner() ? &r_.partner : nullptr;
}

int CareerProfile::offerCost(int i) const {
  const PartnerOffer* o = offer(i);
  return o ? o->cost : -1;
}

const PlayerAttributes* CareerProfile::offerAttributes(int i) const {
  const PartnerOffer* o = offer(i);
  // Skills come from the ranking list, looked up by sex and identity, and not from the offer.
  // Without a ranking list there is no answer.
  const RankedPlayer* p = o && ranking_ ? ranking_->recordById(o->sex, o->identity) : nullptr;
  return p ? &p->attributes : nullptr;
}

int CareerProfile::offerWorldRank(int i) const {
  const PartnerOffer* o = offer(i);
  const int position = o && ranking_ ? ranking_->positionOf(o->sex, o->identity) : -1;
  // List positions count from 0 and ranks from 1, so position 0 gives rank 1.
  return position < 0 ? -1 : position + 1;
}

int CareerProfile::offerDays(int i) const {
  const PartnerOffer* o = offer(i);
  return o ? o->duration : -1;
}

const WideName* CareerProfile::offerName(int i) const {
  const PartnerOffer* o = offer(i);
  return o ? &o->name : nullptr;
}

bool CareerProfile::canAffordOffer(int i) const {
  const PartnerOffer* o = offer(i);
  return o && r_.money >= o->cost;
}

int CareerProfile::hirePartner(int i) {
  // The range is tested here as well, because canAffordOffer() would accept an outside index by
  // falling back on the hired partner.
  if (i < 0 || i >= r_.offerCount || !canAffordOffer(i)) return -1;
  r_.partner = r_.offers[i];
  // The start of the contract, from which refreshPartnerOffers() works out its end.
  r_.hiringDay = r_.daysPlayed;
  spend(r_.partner.cost);
  advanceDays(0, 1, false, false);
  return 0;
}

void CareerProfile::refreshPartnerOffers() {
  if (!ranking_) return;
  // Hired on day 100 for 30 days, a partner stays through day 130 and is released at a refresh
  // from day 131 on. The sum is made in 64 bits so that it cannot overflow.
  if (hasPartner() && static_cast<std::int64_t>(r_.hiringDay) + r_.partner.duration < r_.daysPlayed)
    r_.partner.release();
  const int partnerPosition = hasPartner() ? ranking_->positionOf(r_.partner.sex, r_.partner.identity) : -1;
  int drawn[CareerRecord::kOffers];
  for (int i = 0; i < CareerRecord::kOffers; ++i) {
    // Each offer draws from a band of 20 positions: offer 7 has band 2 and sex 0, so positions 40
    // to 59.
    const int band = i % 5;
    const int sex = i < 5 ? 1 : 0;
    int pos = 0;
    // Draws again until the position differs from the player's, the partner's and those already
    // drawn. Positions are compared without regard to sex.
    for (;;) {
      pos = 20 * band + static_cast<int>(NextRandom() % 20);
      if (pos == r_.position || pos == partnerPosition) continue;
      if (std::find(drawn, drawn + i, pos) != drawn + i) continue;
      break;
    }
    drawn[i] = pos;
    PartnerOffer& o = r_.offers[i];
    o.identity = ranking_->idAt(sex, pos);
    o.name.clear();
    ranking_->nameAt(sex, pos, &o.name);
    o.duration = 30 + static_cast<int>(NextRandom() % 30);
    // Better positions and longer contracts cost more: for 30 days, position 0 costs 101 * 30 * 10
    // = 30300 and position 99 costs 600. Durations run from 30 to 59 days.
    o.cost = (101 - pos) * o.duration * 10;
    o.sex = static_cast<std::uint8_t>(sex);
  }
  r_.offerCount = CareerRecord::kOffers;
}

// ---------------------------------------------------------------------------------------------
// Shop

int CareerProfile::setShopCategory(int category) {
  if (category < 0 || category > 3) return -1;
  r_.shopCategory = category;
  return 0;
}

int CareerProfile::shopItemCount() const {
  // With a category outside 0 to 3 the count is -1, so shopItemIndex() rejects every index.
  return r_.shopCategory >= 0 && r_.shopCategory <= 3 ? r_.shop.counts[r_.shopCategory] : -1;
}

int CareerProfile::shopItemIndex(int i) const { return i >= 0 && i < shopItemCount() ? i : -1; }

int CareerProfile::shopItemPrice(int i) const {
  // The index is checked before the catalogue is asked, and the price looked up is the one for the
  // career's character.
  const catalogue::ItemPrice* p =
      shopItemIndex(i) < 0 ? nullptr : catalogue::itemPrice(r_.shopCategory, i, r_.character);
  return p ? p->price : -1;
}

int CareerProfile::shopItemBonusKind(int i) const {
  const catalogue::ItemPrice* p =
      shopItemIndex(i) < 0 ? nullptr : catalogue::itemPrice(r_.shopCategory, i, r_.character);
  return p ? p->bonusKind : 0;
}

int CareerProfile::shopItemBonusValue(int i) const {
  const catalogue::ItemPrice* p =
      shopItemIndex(i) < 0 ? nullptr : catalogue::itemPrice(r_.shopCategory, i, r_.character);
  return p ? p->bonusAmount : -1;
}

bool CareerProfile::isItemOwned(int i) const {
  // The owned flags of all categories share one array; a negative index means there is no such
  // item.
  const int flag = r_.shop.flagIndex(r_.shopCategory, i);
  return flag >= 0 && r_.shop.owned[flag] != 0;
}

bool CareerProfile::canAffordItem(int i) const {
  const int price = shopItemPrice(i);
  // A price of -1 marks a missing item, so it is ruled out before the money is compared.
  return price >= 0 && r_.money >= price;
}

int CareerProfile::buyItem(int i) {
  const int flag = r_.shop.flagIndex(r_.shopCategory, i);
  // All refusals come before the first change, so a failed purchase leaves the money and the flags
  // alone.
  if (flag < 0 || r_.shop.owned[flag] || !canAffordItem(i)) return -1;
  r_.shop.owned[flag] = 1;
  spend(shopItemPrice(i));
  advanceDays(0, 1, false, false);
  return 0;
}

int CareerProfile::wearItem(int i) {
  if (shopItemIndex(i) < 0) return -1;
  // Tried on a copy: a look the item would make invalid never reaches the saves.
  PlayerAppearance worn = r_.appearance;
  if (catalogue::applyItem(r_.character, worn, r_.shopCategory, i) != 0 || !worn.isValid()) return -1;
  r_.appearance = worn;
  // Hands the new look to the ranking list as well, so that its player entry follows the career's.
  if (ranking_) ranking_->setPlayer(r_.name, r_.attributes, r_.appearance, r_.points);
  advanceDays(0, 1, false, false);
  return 0;
}
