/*
 * Turns a whole career into a fixed-size byte image and back, and sets up the shop's table of
 * owned items. Encoding and decoding walk the same fields in the same order, so a change to one
 * side must be made to the other. Decoding fills a local record, then checks it in stages: reader
 * position, rules, calendar, ranking, offers and shop. Only a record that passes every stage
 * reaches the caller. The shop's layout depends on the item catalogue's counts for a character,
 * which decoding recomputes and compares with the stored ones.
 */
#include "career/career_records.h"

#include <cmath>

#include "career/item_catalogue.h"
#include "career/save_manager.h"
#include "le_bytes.h"

namespace {

// The longest a generated competition lasts, and how far ahead one starts:
// a file beyond them would have the ranking simulated for years of days.
constexpr int kLongestEvent = 20;
constexpr int kLongestTournament = 36;
constexpr int kStartWindow = 30;

// The seven words, 28 bytes, go out in the order readEvent takes them in. A tournament passes
// through here as its event base, and the caller writes its rounds and anchor straight after.
void writeEvent(ByteWriter& out, const CareerEvent& e) {
  for (std::int32_t v : {e.cost, e.prize, e.kind, e.courtType, e.stadium, e.startDay, e.duration}) out.i32(v);
}

void readEvent(ByteReader& in, CareerEvent& e) {
  for (std::int32_t* v : {&e.cost, &e.prize, &e.kind, &e.courtType, &e.stadium, &e.startDay, &e.duration})
    *v = in.i32();
}

void writeOffer(ByteWriter& out, const PartnerOffer& o) {
  out.i32(o.identity);
  o.name.writeTo(out);
  out.i32(o.duration);
  out.i32(o.cost);
  out.u8(o.sex);
  // Three zero bytes fill the sex byte up to a four-byte word; readOffer skips the same three.
  out.u8(0);
  out.u8(0);
  out.u8(0);
}

void readOffer(ByteReader& in, PartnerOffer& o) {
  o.identity = in.i32();
  o.name.readFrom(in);
  o.duration = in.i32();
  o.cost = in.i32();
  o.sex = in.u8();
  in.skip(3);
}

// The start day is measured against daysPlayed, so that value has to pass the calendar check
// first. With 100 days played, a start on day 130 passes and one on day 131 fails.
bool validEvent(const CareerEvent& e, int daysPlayed, int longest) {
  return e.kind >= 0 && e.kind <= 2 && e.courtType >= 0 && e.courtType <= 3 && e.stadium >= 0 && e.stadium <= 23 &&
         e.startDay >= 0 && e.startDay <= daysPlayed + kStartWindow && e.duration >= 1 && e.duration <= longest &&
         e.cost >= 0 && e.prize >= 0;
}

// A released offer fails here because its identity is -1, so callers test only the slots that are
// in use.
bool validOffer(const PartnerOffer& o) {
  return o.identity >= 0 && o.identity <= 99 && o.duration >= 30 && o.duration <= 59 && o.cost >= 0 &&
         (o.sex == 0 || o.sex == 1) && o.name.isValid();
}

bool validRules(const GameRules& r) {
  return r.difficulty >= 0 && r.difficulty <= 2 && r.gamesPerSet >= 2 && r.gamesPerSet <= 7 && r.sets >= 1 &&
         r.sets <= 5 && r.deuce <= 1 && r.tiebreak <= 1 && r.ballSize >= 0 && r.ballSize <= 2;
}

}  // namespace

// Drops all ownership as well as setting the counts, since a flag's position means nothing once
// the counts before it change.
void CareerShop::init(int character) {
  for (int c = 0; c < 4; ++c) counts[c] = catalogue::categoryCount(c, character);
  owned.fill(0);
}

// Skips the flags of the earlier categories. With a man's counts of 21, 35, 70 and 10, item 5 of
// category 2 gets flag 21 + 35 + 5 = 61.
int CareerShop::flagIndex(int category, int item) const {
  if (category < 0 || category > 3 || item < 0 || item >= counts[category]) return -1;
  int flag = item;
  for (int c = 0; c < category; ++c) flag += counts[c];
  return flag < kFlags ? flag : -1;
}

void EncodeCareer(const CareerRecord& r, CareerImage& image) {
  image.bytes.fill(0);
  ByteWriter out(image.bytes);
  // Four zero words, 16 bytes, which DecodeCareer skips without looking at them.
  for (int i = 0; i < 4; ++i) out.u32(0);
  const auto rules = r.rules.encode();
  out.bytes(rules.data(), rules.size());
  out.i32(r.endState);
  r.startDate.writeTo(out);
  r.today.writeTo(out);
  for (std::int32_t v :
       {r.daysPlayed, r.position, r.money, r.moneySpent, r.moneyEarned, r.pending, r.port, r.character, r.outfit})
    out.i32(v);
  r.name.writeTo(out);
  out.i32(r.saveSlot);
  r.attributes.writeTo(out);
  r.appearance.writeTo(out);
  const CareerStatistics& s = r.statistics;
  for (std::int32_t v : {s.matchesPlayed, s.matchesWon, s.tournamentsWon, s.eventsWon}) out.i32(v);
  out.f32(r.points);
  out.u32(r.seed);
  for (const CareerTraining& t : r.trainings) {
    out.i32(t.level);
    out.i32(t.index);
  }
  out.i32(r.chosenTraining);
  // The whole array is written whatever eventCount says, and the other lists follow suit, so each
  // later field stays at a fixed offset.
  for (const CareerEvent& e : r.events) writeEvent(out, e);
  out.i32(r.eventCount);
  out.i32(r.chosenEvent);
  for (const CareerTournament& t : r.tournaments) {
    writeEvent(out, t);
    out.i32(t.rounds);
    out.i32(t.anchor);
  }
  out.i32(r.tournamentCount);
  out.i32(r.chosenTournament);
  out.u8(r.abandoned);
  out.u8(0);
  out.u8(0);
  out.u8(0);
  for (const PartnerOffer& o : r.offers) writeOffer(out, o);
  out.i32(r.offerCount);
  writeOffer(out, r.partner);
  out.i32(r.hiringDay);
  for (std::int32_t c : r.shop.counts) out.i32(c);
  out.bytes(r.shop.owned.data(), r.shop.owned.size());
  out.i32(r.shopCategory);
}

bool DecodeCareer(const CareerImage& image, int character, CareerRecord& result) {
  ByteReader in(image.bytes);
  // Everything is read into this local record, so a failure at any later check leaves the caller's
  // record as it was.
  CareerRecord r;
  in.skip(16);
  std::array<std::uint8_t, GameRules::kFileBytes> rules{};
  in.bytes(rules.data(), rules.size());
  // The rules get a reader of their own over a copy of their block. The main reader has then moved
  // on by exactly the block's size, however the fields inside are split up.
  ByteReader rulesIn(rules);
  r.rules.difficulty = rulesIn.i32();
  r.rules.gamesPerSet = rulesIn.i32();
  r.rules.sets = rulesIn.i32();
  r.rules.deuce = rulesIn.u8();
  r.rules.tiebreak = rulesIn.u8();
  rulesIn.bytes(r.rules.padding.data(), r.rules.padding.size());
  r.rules.ballSize = rulesIn.i32();
  r.endState = in.i32();
  r.startDate.readFrom(in);
  r.today.readFrom(in);
  for (std::int32_t* v : {&r.daysPlayed, &r.position, &r.money, &r.moneySpent, &r.moneyEarned, &r.pending, &r.port,
                          &r.character, &r.outfit})
    *v = in.i32();
  r.name.readFrom(in);
  r.saveSlot = in.i32();
  r.attributes.readFrom(in);
  r.appearance.readFrom(in);
  CareerStatistics& s = r.statistics;
  for (std::int32_t* v : {&s.matchesPlayed, &s.matchesWon, &s.tournamentsWon, &s.eventsWon}) *v = in.i32();
  r.points = in.f32();
  r.seed = in.u32();
  for (CareerTraining& t : r.trainings) {
    t.level = in.i32();
    t.index = in.i32();
  }
  r.chosenTraining = in.i32();
  for (CareerEvent& e : r.events) readEvent(in, e);
  r.eventCount = in.i32();
  r.chosenEvent = in.i32();
  for (CareerTournament& t : r.tournaments) {
    readEvent(in, t);
    t.rounds = in.i32();
    t.anchor = in.i32();
  }
  r.tournamentCount = in.i32();
  r.chosenTournament = in.i32();
  r.abandoned = in.u8();
  in.skip(3);
  for (PartnerOffer& o : r.offers) readOffer(in, o);
  r.offerCount = in.i32();
  readOffer(in, r.partner);
  r.hiringDay = in.i32();
  for (std::int32_t& c : r.shop.counts) c = in.i32();
  in.bytes(r.shop.owned.data(), r.shop.owned.size());
  r.shopCategory = in.i32();
  // Checked before any value is used. The offset must land exactly on the image size, which
  // catches a read sequence that has drifted from the layout.
  if (!in.ok() || in.offset() != CareerImage::kFileBytes) return false;

  // state, calendar and ranking
  if (!validRules(r.rules)) return false;
  if (r.endState < 0 || r.endState > 2) return false;
  if (!r.startDate.isValid() || !r.today.isValid()) return false;
  if (r.daysPlayed < 0 || r.position < 0 || r.position > 99) return false;
  // today is the start advanced by the days played, which bounds them
  CalendarDate expected = r.startDate;
  // Works on a copy because advanceDays changes the date it is called on. A non-zero result counts
  // as failure, so a day count that the calendar cannot follow is refused even before the dates
  // are compared.
  if (expected.advanceDays(r.daysPlayed) != 0 || !(expected == r.today)) return false;
  if (s.matchesPlayed < 0 || s.matchesWon < 0 || s.tournamentsWon < 0 || s.eventsWon < 0 ||
      s.matchesWon > s.matchesPlayed)
    return false;
  // A NaN compares false with everything and would slip through a plain range test, hence the
  // explicit check.
  if (!std::isfinite(r.points)) return false;

  // offers
  for (int i = 0; i < CareerRecord::kTrainings; ++i)
    if (r.trainings[i].index != i || r.trainings[i].level < 0 || r.trainings[i].level > 3) return false;
  // A list is either empty or full: 0 or 8 events pass, 3 do not. This also keeps the loops below
  // inside their arrays.
  if (r.eventCount != 0 && r.eventCount != CareerRecord::kEvents) return false;
  if (r.tournamentCount != 0 && r.tournamentCount != CareerRecord::kTournaments) return false;
  if (r.offerCount != 0 && r.offerCount != CareerRecord::kOffers) return false;
  // Only entries below the count are checked, so what the slots hold while the count is 0 does not
  // matter.
  for (int i = 0; i < r.eventCount; ++i)
    if (!validEvent(r.events[i], r.daysPlayed, kLongestEvent)) return false;
  for (int i = 0; i < r.tournamentCount; ++i) {
    const CareerTournament& t = r.tournaments[i];
    if (!validEvent(t, r.daysPlayed, kLongestTournament) || t.rounds < 3 || t.rounds > 5) return false;
    if (t.anchor != 100 && t.anchor != 70 && t.anchor != 40 && t.anchor != 1) return false;
  }
  for (int i = 0; i < r.offerCount; ++i)
    if (!validOffer(r.offers[i])) return false;
  if (r.partner.identity < -1 || r.partner.identity > 99) return false;
  // Identity -1 means no partner, and the remaining partner fields and the hiring day are then
  // left unchecked. A hired partner must meet the same limits as an offer and cannot have been
  // hired after today.
  if (r.partner.identity >= 0 && (!validOffer(r.partner) || r.hiringDay < 0 || r.hiringDay > r.daysPlayed))
    return false;

  // the shop of the saved player's sex, owned flags 0 or 1
  CareerShop shop;
  shop.init(character);
  // The stored counts must equal the catalogue's for this character, because they decide which
  // item each flag belongs to. A man's 21, 35, 70 and 10 are refused for a woman, who has 21, 27,
  // 92 and 10.
  if (shop.counts != r.shop.counts) return false;
  // Runs over the flags in use only, 136 for a man or 150 for a woman out of 200. The fresh shop
  // starts at zero, so bytes beyond them are dropped rather than carried along.
  for (int f = 0; f < shop.totalCount(); ++f) {
    if (r.shop.owned[f] > 1) return false;
    shop.owned[f] = r.shop.owned[f];
  }
  r.shop = shop;
  result = r;
  return true;
}
