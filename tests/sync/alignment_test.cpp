/*
 * Checks that alignCards, given the cards of the last sync and the cards now, finds for each
 * present card the old card it continues, or kNewCard. A table of small files covers deletions,
 * alterations, additions, copies and moves, one short test weighs filled fields against empty
 * ones, and two large tests build thousands of numbered cards and work out the expected positions
 * from the deletions made. Cards are compared as text alone, so identity has to come from content
 * and order.
 */
#include "sync/alignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/card_files.h"

namespace tf {
namespace {

using testing::TypedCard;

// A card of a company, a contact and a telephone, as typed.
CardText Card(const std::string& company, const std::string& contact = "", const std::string& tel = "") {
  return TypedCard(0, {{Field::company, company}, {Field::contact, contact}, {Field::telNo, tel}}).text;
}

// These five cards share no company, contact or telephone, so a match between two of them can't
// rest on a filled field. X is the card the table repeats when it needs identical copies.
const CardText A = Card("Acme", "Ann Ash", "0113 1");
const CardText B = Card("Bolt", "Bob Birch", "0113 2");
const CardText C = Card("Crane", "Cy Cedar", "0113 3");
const CardText D = Card("Dune", "Di Dale", "0113 4");
const CardText E = Card("Elm", "Ed Eyre", "0113 5");
const CardText X = Card("Same", "Sam", "0113 9");
constexpr std::ptrdiff_t N = kNewCard;

TEST(Alignment, KeepsEachCardsIdentityThroughTheWaysTheCardFileChanges) {
  struct Case {
    const char* what;
    std::vector<CardText> last;
    std::vector<CardText> now;
    // Entry i belongs to now[i] and holds an index into last. A deleted card shows only as an
    // index that is absent: {0, 2, 3} says that last[1] is gone.
    std::vector<std::ptrdiff_t> match;
  };
  const CardText B2 = Card("Bolt", "Bob Birch", "0113 222");    // the telephone altered
  const CardText C2 = Card("Crane Ltd", "Cy Cedar", "0113 3");  // the company altered
  const CardText D2 = Card("Dune", "Di Dale-Smith", "0113 4");  // the contact altered
  // Shares no filled field with the other cards, so it must come out as new even where it stands
  // in a deleted card's place.
  const CardText NewOne = Card("Zenith", "Zoe Zed", "0113 0");  // nothing like any card
  const CardText CLike = Card("Crane", "Cy Cedar", "0800 0");   // two fields of three kept
  // Still expected to match C when it takes C's place at the end, whereas NewOne in that same
  // place is expected to be new.
  const CardText COnlyName = Card("Crane", "Other", "0800 0");  // one of three kept
  // The last card rung (`called --back 7`): its six date parts set, its three fields kept.
  const CardText Rung = TypedCard(0, {{Field::company, "Crane"},
                                      {Field::contact, "Cy Cedar"},
                                      {Field::telNo, "0113 3"},
                                      {Field::lastPhonedDay, "03"},
                                      {Field::lastPhonedMonth, "01"},
                                      {Field::lastPhonedYear, "27"},
                                      {Field::phoneBackDay, "10"},
                                      {Field::phoneBackMonth, "01"},
                                      {Field::phoneBackYear, "27"}})
                            .text;
  // A firm that moved: its address, post code, telephone and fax all new.
  const auto Firm = [](const char* street, const char* post, const char* tel, const char* fax) {
    return TypedCard(0, {{Field::company, "Crane"},
                         {Field::contact, "Cy Cedar"},
                         {Field::address1, street},
                         {Field::address2, "Leeds"},
                         {Field::postCode, post},
                         {Field::telNo, tel},
                         {Field::faxNo, fax}})
        .text;
  };
  const CardText Plain = Firm("1 Old Road", "LS1 1AA", "0113 3", "0113 4");
  // Against Plain only the company, the contact and "Leeds" stay, three of the seven filled
  // fields, and the card must still count as the same one.
  const CardText Moved = Firm("9 New Street", "LS9 9ZZ", "0113 7", "0113 8");
  // Some rows settle what content alone can't. When one of several identical cards is deleted, the
  // earlier copies keep their indices and the last is taken as gone. A card altered into a copy of
  // its neighbour keeps its own index by its place: {B, B, C} gives {0, 1, 2}. Place does not
  // always win, though: Rung in second position is still C, index 2, and cards that swap or move
  // give indices that don't rise.
  const Case cases[] = {
      {"nothing changed", {A, B, C}, {A, B, C}, {0, 1, 2}},
      {"a deletion in the middle", {A, B, C, D}, {A, C, D}, {0, 2, 3}},
      {"the first card deleted", {A, B, C}, {B, C}, {1, 2}},
      {"the last card deleted", {A, B, C}, {A, B}, {0, 1}},
      {"every card deleted", {A, B, C}, {}, {}},
      {"an alteration", {A, B, C}, {A, B2, C}, {0, 1, 2}},
      {"two alterations side by side", {A, B, C, D}, {A, B2, C2, D}, {0, 1, 2, 3}},
      {"appended cards", {A, B}, {A, B, C, D}, {0, 1, N, N}},
      {"a first sync", {}, {A, B}, {N, N}},
      {"a deletion beside an alteration", {A, B, C, D}, {A, C2, D}, {0, 2, 3}},
      {"an alteration beside a deletion", {A, B, C, D}, {A, B2, D}, {0, 1, 3}},
      {"a deletion and an alteration elsewhere", {A, B, C, D, E}, {A, C, D2, E}, {0, 2, 3, 4}},
      {"two deletions round an alteration", {A, B, C, D, E}, {A, C2, E}, {0, 2, 4}},
      {"the last card altered", {A, B, C}, {A, B, CLike}, {0, 1, 2}},
      {"the last card deleted and one unlike it added", {A, B, C}, {A, B, NewOne}, {0, 1, N}},
      {"the last card's contact and telephone altered", {A, B, C}, {A, B, COnlyName}, {0, 1, 2}},
      {"an alteration, a deletion and an append", {A, B, C, D}, {A, B2, D, NewOne}, {0, 1, 3, N}},
      {"every card altered", {A, B, C}, {Card("Acme", "Ann Ash", "0"), B2, C2}, {0, 1, 2}},
      {"of identical cards the last is deleted", {X, X, X}, {X, X}, {0, 1}},
      {"an identical card deleted between others", {A, X, X, B}, {A, X, B}, {0, 1, 3}},
      {"identical cards both kept", {X, A, X}, {X, A, X}, {0, 1, 2}},
      {"a card altered into a copy of the next", {A, B, C}, {B, B, C}, {0, 1, 2}},
      {"a deletion after identical cards", {X, X, A, B}, {X, X, B}, {0, 1, 3}},
      {"the last card rung: both dates set", {A, B, C}, {A, B, Rung}, {0, 1, 2}},
      {"the last card's firm moved", {A, B, Plain}, {A, B, Moved}, {0, 1, 2}},
      {"a card rung, then a new card", {A, B, C}, {A, Rung, NewOne}, {0, 2, N}},
      {"two unchanged cards swap places", {A, B, C}, {A, C, B}, {0, 2, 1}},
      {"a card moved to the end", {A, B, C, D}, {B, C, D, A}, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT lets the remaining rows run after a mismatch, and the trace above names the row that
    // failed.
    EXPECT_EQ(alignCards(c.last, c.now), c.match);
  }
}

TEST(Alignment, FilledFieldsOutweighEmptyOnesBetweenDeletedCards) {
  // One of b1 and b2 is deleted and the other altered; the altered card holds b2's contact and
  // telephone, which outweigh the many empty fields it shares with b1.
  const CardText b1 = Card("Bolt", "", "");
  const CardText b2 = Card("Bolt", "Bob", "0113 2");
  // Shares no filled field with b1, since the company differs from both old cards; only the
  // contact and telephone point to b2. The expected 2 therefore leaves index 1, b1, as the deleted
  // card.
  const CardText altered = Card("Bolt & Co", "Bob", "0113 2");
  const std::vector<CardText> last = {A, b1, b2, C};
  const std::vector<CardText> now = {A, altered, C};
  EXPECT_EQ(alignCards(last, now), (std::vector<std::ptrdiff_t>{0, 2, 3}));
}

TEST(Alignment, ManyCardsWithOneDeletionKeepEveryOtherIdentity) {
  std::vector<CardText> last;
  // The contact is the same on all the cards, so only the company and the telephone tell them
  // apart.
  for (int k = 0; k < 5000; ++k) last.push_back(Card("Company " + std::to_string(k), "C", std::to_string(k)));
  std::vector<CardText> now = last;
  now.erase(now.begin() + 1234);
  // After the erase, now[3000] is the former last[3001]. Keeping telephone "3001" makes this an
  // alteration of that card's company, not a new card.
  now[3000] = Card("Company altered", "C", "3001");
  const std::vector<std::ptrdiff_t> match = alignCards(last, now);
  for (std::size_t k = 0; k < now.size(); ++k) {
    // Cards before the deletion keep their index and later ones are one behind: now[1233] is
    // last[1233], but now[1234] is last[1235].
    ASSERT_EQ(match[k], static_cast<std::ptrdiff_t>(k < 1234 ? k : k + 1)) << "card " << k;
  }
}

// A bulk edit (every card's notes) beside deletions anywhere: each card keeps its own identity,
// however many cards there are.
TEST(Alignment, EveryCardAlteredBesideDeletionsKeepsEachIdentity) {
  for (const std::size_t count : {std::size_t{2'100}, std::size_t{60'000}}) {
    SCOPED_TRACE(count);
    std::vector<CardText> last;
    for (std::size_t k = 0; k < count; ++k)
      last.push_back(Card("Company " + std::to_string(k), "C", std::to_string(k)));
    std::vector<std::size_t> kept;
    std::vector<CardText> now;
    for (std::size_t k = 0; k < count; ++k) {
      // Deletes one card near the start, the middle one and the last. For 2,100 cards these are 9,
      // 1050 and 2099, which leaves 2,097.
      if (k == 9 || k == count / 2 || k == count - 1) continue;
      CardText text = last[k];
      // The layout's offset counts the sequence number at the head of a record, which the card
      // text does not hold, so its size is taken off. Changing this one byte makes each kept card
      // differ from its old text, so no card can be paired by equality.
      text[layoutOf(Field::notes).offset - kSequenceSize] = 'n';
      now.push_back(text);
      kept.push_back(k);
    }
    const std::vector<std::ptrdiff_t> match = alignCards(last, now);
    for (std::size_t k = 0; k < now.size(); ++k) {
      // kept holds the old index of each surviving card. With 2,100 cards, now[9] is last[10] and
      // now[1049] is last[1051], as one and then two deletions lie before them. ASSERT stops at
      // the first mismatch, since one slip could shift thousands of cards after it.
      ASSERT_EQ(match[k], static_cast<std::ptrdiff_t>(kept[k])) << "card " << k;
    }
  }
}

}  // namespace
}  // namespace tf
