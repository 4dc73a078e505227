// The two-way plan of a sync, from one synced pair of cards and files changed on either side or
// both: what it writes, removes, alters, deletes and adds, what it reports, and that the state it
// leaves makes the next sync a quiet one.

#include "sync/sync_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "interchange/card_texts.h"
#include "interchange/card_values.h"
#include "interchange/card_vcard.h"
#include "interchange/vcard_document.h"
#include "support/card_files.h"

namespace tf::testing {
namespace {

CardRecord Acme(const std::string& telephone = "0113 1") {
  return TypedCard(1, {{Field::company, "Acme"}, {Field::contact, "Ann"}, {Field::telNo, telephone}});
}
CardRecord Bolt() { return TypedCard(2, {{Field::company, "Bolt"}}); }
CardRecord Other(const std::string& company) { return TypedCard(9, {{Field::company, company}}); }
CardRecord Crane() { return TypedCard(3, {{Field::company, "Crane"}, {Field::notes, "new"}}); }

std::string FileOf(const CardRecord& card, const std::string& uid) {
  return newCardVcard(card, VcardVersion::v3, uid);
}

const std::string kGroup = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:g\r\nKIND:group\r\nFN:Friends\r\nEND:VCARD\r\n";

// Both sides as a sync left them, and the options the next sync runs with. The state's card texts
// are held beside it, as the state's file holds them.
struct Sides {
  std::vector<CardRecord> cards = {Acme(), Bolt()};
  std::map<std::string, std::string> files = {{"a.vcf", FileOf(Acme(), "a")}, {"b.vcf", FileOf(Bolt(), "b")}};
  HeldTexts texts;
  SyncState state{
      {Link("a.vcf", FileOf(Acme(), "a"), Acme(), "a"), Link("b.vcf", FileOf(Bolt(), "b"), Bolt(), "b")},
      {},
      {}};
  SyncOptions options;

  // A link of the state to a file of `content` from `card`.
  SyncLink Link(const std::string& name, const std::string& content, const CardRecord& card,
                const std::string& uid) {
    return {name, contentHash(content), cardHash(card.text), uid, {}, texts.hold(card.text)};
  }

  // The card text a link of the state holds.
  CardText TextOf(const SyncLink& link) const { return texts.text(link.text.at); }

  SyncPlan plan() const {
    std::vector<VdirFile> folder;
    for (const auto& [name, content] : files) {
      folder.emplace_back();
      folder.back().name = name;
      folder.back().content = content;
    }
    int uuids = 0;
    return planSync(state, texts, HeldCards(cards), folder, options,
                    [&] { return "u" + std::to_string(++uuids); });
  }

  // Does what the plan says, as the sync's run does: files; cards altered, then deleted in one
  // compaction, then added; the state last, each link's text as the card file or the last state
  // gives it. A held guard leaves the state as it was.
  void carryOut(const SyncPlan& plan) {
    SyncState next = plan.state;
    for (const FileWrite& write : plan.writes) {
      const std::optional<std::string> content =
          writtenContent(write, plan, HeldCards(cards), texts, options.format, files[nameOf(plan, write)]);
      ASSERT_TRUE(content) << nameOf(plan, write);
      files[nameOf(plan, write)] = *content;
      linkWritten(next.cards.at(write.stateCard), write, contentHash(*content), {});
    }
    for (const FileRemoval& removal : plan.fileRemovals) files.erase(removal.name);
    for (const CardAlteration& alteration : plan.alterations)
      cards[static_cast<std::size_t>(alteration.number - 1)].text =
          alteredCard(plan, alteration, {}).value().text;
    std::vector<std::int32_t> deleted;
    for (const CardRemoval& removal : plan.cardRemovals) deleted.push_back(removal.number);
    std::sort(deleted.rbegin(), deleted.rend());
    for (const std::int32_t number : deleted) cards.erase(cards.begin() + (number - 1));
    for (std::size_t k = 0; k < plan.additions.size(); ++k) cards.push_back(addedCard(plan, k, {}).value());
    if (plan.guardHeld) return;
    HeldTexts settled;
    for (std::vector<SyncLink>* links : {&next.cards, &next.kept}) {
      for (SyncLink& link : *links) {
        CardText text{};
        if (link.text.from == CardRef::From::card) text = cards.at(link.text.at - 1).text;
        if (link.text.from == CardRef::From::last) text = texts.text(link.text.at);
        if (link.text.from == CardRef::From::held) text = plan.heldTexts.at(link.text.at);
        EXPECT_EQ(cardHash(text), link.cardHash) << link.file << ": the link's text is not the one it names";
        link.text = settled.hold(text);
      }
    }
    texts = std::move(settled);
    state = std::move(next);
  }
};

// What a plan does, in a few words: "write a.vcf, alter 1, conflict", or "nothing".
std::string Summary(const SyncPlan& plan) {
  std::vector<std::string> words;
  for (const FileWrite& write : plan.writes) words.push_back("write " + nameOf(plan, write));
  for (const FileRemoval& removal : plan.fileRemovals) words.push_back("remove " + removal.name);
  for (const CardAlteration& alteration : plan.alterations)
    words.push_back("alter " + std::to_string(alteration.number));
  for (const CardRemoval& removal : plan.cardRemovals)
    words.push_back("delete " + std::to_string(removal.number));
  for (std::size_t k = 0; k < plan.additions.size(); ++k)
    words.push_back("add " + exportedText(addedCard(plan, k, {}).value(), Field::company));
  for (std::size_t k = 0; k < plan.links.size(); ++k) words.push_back("link");
  for (std::size_t k = 0; k < plan.conflicts; ++k) words.push_back("conflict");
  for (std::size_t k = 0; k < plan.refusals; ++k) words.push_back("refuse");
  if (plan.guardHeld) words.push_back("guard");
  std::string summary;
  for (const std::string& word : words) summary += (summary.empty() ? "" : ", ") + word;
  return summary.empty() ? "nothing" : summary;
}

// Whether a plan changes neither side; its reports come again until they are settled.
bool ChangesNothing(const SyncPlan& plan) {
  return plan.writes.empty() && plan.fileRemovals.empty() && plan.alterations.empty() &&
         plan.cardRemovals.empty() && plan.additions.empty() && plan.links.empty();
}

TEST(SyncPlan, EachChangeGoesToTheOtherSideAndTheNextSyncIsQuiet) {
  struct Case {
    const char* what;
    std::function<void(Sides&)> change;
    const char* plan;
  };
  const Case cases[] = {
      {"nothing changed", [](Sides&) {}, "nothing"},
      {"a new card", [](Sides& s) { s.cards.push_back(Crane()); }, "write u1.vcf"},
      {"a card changed here", [](Sides& s) { s.cards[0] = Acme("0113 9"); }, "write a.vcf"},
      {"a card deleted here", [](Sides& s) { s.cards.erase(s.cards.begin() + 1); }, "remove b.vcf"},
      {"a new file", [](Sides& s) { s.files["c.vcf"] = FileOf(Crane(), "c"); }, "add Crane"},
      {"a file changed there", [](Sides& s) { s.files["a.vcf"] = FileOf(Acme("0113 9"), "a"); }, "alter 1"},
      {"a file removed there", [](Sides& s) { s.files.erase("b.vcf"); }, "delete 2"},
      {"both changed, each its own way",
       [](Sides& s) {
         s.cards[0] = Acme("0113 8");
         s.files["a.vcf"] = FileOf(Acme("0113 9"), "a");
       },
       "conflict"},
      {"both changed to the same card",
       [](Sides& s) {
         s.cards[0] = Acme("0113 9");
         s.files["a.vcf"] = FileOf(Acme("0113 9"), "a");
       },
       "nothing"},
      {"a file written again in another form, the same card",
       [](Sides& s) {
         std::string& file = s.files["a.vcf"];
         file.insert(file.find("END:VCARD"), "EMAIL:ann@example.org\r\n");
       },
       "nothing"},
      {"a new file that is no vCard", [](Sides& s) { s.files["c.vcf"] = "hello\n"; }, "refuse"},
      {"a linked file made no vCard", [](Sides& s) { s.files["a.vcf"] = "hello\n"; }, "refuse"},
      {"a new card and a new file that hold it",
       [](Sides& s) {
         s.cards.push_back(Crane());
         s.files["c.vcf"] = FileOf(Crane(), "c");
       },
       "link"},
      {"every file removed there", [](Sides& s) { s.files.clear(); }, "guard"},
      {"every file replaced by other contacts",
       [](Sides& s) {
         s.files = {{"x.vcf", FileOf(Crane(), "x")},
                    {"y.vcf", FileOf(Other("Dune"), "y")},
                    {"z.vcf", FileOf(Other("Elm"), "z")}};
       },
       "guard"},
      {"every card replaced by others (the wrong directory)",
       [](Sides& s) {
         s.cards = {Other("Dune"), Other("Elm")};
       },
       "guard"},
      {"every file renamed",
       [](Sides& s) {
         s.files = {{"renamed-a.vcf", s.files["a.vcf"]}, {"renamed-b.vcf", s.files["b.vcf"]}};
       },
       "link, link"},
      {"a file renamed and changed there",
       [](Sides& s) {
         s.files.erase("a.vcf");
         s.files["z.vcf"] = FileOf(Acme("0113 9"), "a");
       },
       "alter 1, link"},
      {"a group there", [](Sides& s) { s.files["g.vcf"] = kGroup; }, "nothing"},
      {"every card deleted here", [](Sides& s) { s.cards.clear(); }, "guard"},
      {"every file removed there, --force-delete",
       [](Sides& s) {
         s.files.clear();
         s.options.forceDelete = true;
       },
       "delete 1, delete 2"},
      {"every card deleted here, --force-delete",
       [](Sides& s) {
         s.cards.clear();
         s.options.forceDelete = true;
       },
       "remove a.vcf, remove b.vcf"},
      {"both changed, --prefer cards",
       [](Sides& s) {
         s.cards[0] = Acme("0113 8");
         s.files["a.vcf"] = FileOf(Acme("0113 9"), "a");
         s.options.prefer = Prefer::cards;
       },
       "write a.vcf"},
      {"both changed, --prefer folder",
       [](Sides& s) {
         s.cards[0] = Acme("0113 8");
         s.files["a.vcf"] = FileOf(Acme("0113 9"), "a");
         s.options.prefer = Prefer::folder;
       },
       "alter 1"},
      {"a card changed here, its file removed there, --prefer cards",
       [](Sides& s) {
         s.cards[0] = Acme("0113 8");
         s.files.erase("a.vcf");
         s.options.prefer = Prefer::cards;
       },
       "write u1.vcf"},
      {"a card deleted here, its file changed there, --prefer folder",
       [](Sides& s) {
         s.cards.erase(s.cards.begin());
         s.files["a.vcf"] = FileOf(Acme("0113 9"), "a");
         s.options.prefer = Prefer::folder;
       },
       "add Acme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sides sides;
    c.change(sides);
    const SyncPlan plan = sides.plan();
    EXPECT_EQ(Summary(plan), c.plan);
    sides.carryOut(plan);
    const SyncPlan next = sides.plan();
    EXPECT_TRUE(ChangesNothing(next)) << Summary(next);
    // A file that cannot be a card is reported once, then set aside while it stays as it is.
    if (plan.refusals > 0) {
      EXPECT_TRUE(next.problems.empty()) << next.problems.front();
      EXPECT_EQ(next.setAside, plan.refusals);
    } else {
      EXPECT_EQ(next.problems, plan.problems);
    }
  }
}

// Once carried out, each side holds what the other sent: the rewritten file reads as the card, the
// altered card as the file, and the state links every card to its file.
TEST(SyncPlan, WhatIsSentArrivesAndTheStateLinksEachCardToItsFile) {
  Sides sides;
  sides.cards[0] = Acme("0113 9");
  sides.files["b.vcf"] = FileOf(TypedCard(2, {{Field::company, "Bolt"}, {Field::notes, "moved"}}), "b");
  sides.cards.push_back(Crane());
  sides.carryOut(sides.plan());
  ASSERT_EQ(sides.cards.size(), 3u);
  EXPECT_EQ(exportedText(sides.cards[1], Field::notes), "moved");
  EXPECT_EQ(valuesFromVcard(parseVcards(sides.files["a.vcf"]).at(0)).telephone, "0113 9");
  EXPECT_NE(sides.files["u1.vcf"].find("UID:u1\r\n"), std::string::npos);
  ASSERT_EQ(sides.state.cards.size(), 3u);
  const char* names[] = {"a.vcf", "b.vcf", "u1.vcf"};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_EQ(sides.state.cards[k].file, names[k]);
    EXPECT_EQ(sides.TextOf(sides.state.cards[k]), sides.cards[k].text);
    EXPECT_EQ(sides.state.cards[k].fileHash, contentHash(sides.files[names[k]]));
  }
}

// A conflict is reported with both sides left as they are and kept for the next sync; a card
// deleted here whose file changed there keeps its file.
// Each write's line for --verbose and --dry-run, made from the write and its card when printed:
// a file rewritten from its altered card, a new card's new file, and a card added from a file.
TEST(SyncPlan, EachWriteIsToldByItsLine) {
  Sides sides;
  sides.cards[1].setField(Field::notes, "altered here");
  sides.cards.push_back(Crane());
  sides.files["d.vcf"] = FileOf(Other("Dune"), "d");
  const SyncPlan plan = sides.plan();
  ASSERT_EQ(plan.additions.size(), 1u);
  EXPECT_EQ(additionLine(plan, 0), "card 4 (Dune) added from d.vcf");
  std::vector<std::string> lines;
  for (const FileWrite& write : plan.writes) lines.push_back(writeLine(plan, write, HeldCards(sides.cards)));
  EXPECT_EQ(lines, (std::vector<std::string>{"b.vcf rewritten from card 2 (Bolt)",
                                             "u1.vcf written for card 3 (Crane)"}));
  sides.options.describe = false;
  const SyncPlan quiet = sides.plan();
  ASSERT_EQ(quiet.writes.size(), 2u);
  EXPECT_EQ(writeLine(quiet, quiet.writes[0], HeldCards(sides.cards)), "");
  EXPECT_EQ(additionLine(quiet, 0), "");
}

TEST(SyncPlan, AConflictLeavesBothSidesAndKeepsTheirLink) {
  Sides sides;
  sides.cards.erase(sides.cards.begin());
  sides.files["a.vcf"] = FileOf(Acme("0113 9"), "a");
  const SyncPlan plan = sides.plan();
  EXPECT_EQ(Summary(plan), "conflict");
  ASSERT_EQ(plan.problems.size(), 1u);
  EXPECT_NE(plan.problems[0].find("the card deleted here"), std::string::npos) << plan.problems[0];
  EXPECT_NE(plan.problems[0].find("telephone changed there"), std::string::npos) << plan.problems[0];
  ASSERT_EQ(plan.state.kept.size(), 1u);
  EXPECT_EQ(plan.state.kept[0].file, "a.vcf");
}

// A conflict names the fields the card changed, once each in the card's order: the lines of the
// address as one, and the parts of a date as one.
TEST(SyncPlan, AConflictNamesTheFieldsTheCardChanged) {
  const struct {
    std::vector<std::pair<Field, std::string>> changes;
    std::string named;
  } cases[] = {
      {{{Field::notes, "moved"}}, "the card's notes changed"},
      {{{Field::address2, "Leeds"}, {Field::address5, "UK"}, {Field::postCode, "LS1"}},
       "the card's address, post code changed"},
      {{{Field::contact, "Bob"}, {Field::faxNo, "0113 2"}}, "the card's contact, fax changed"},
      {{{Field::lastPhonedDay, "01"}, {Field::lastPhonedMonth, "02"}, {Field::phoneBackYear, "27"}},
       "the card's last phoned, phone back changed"},
      {{{Field::company, "Acme Ltd"}, {Field::telNo, "0113 5"}}, "the card's company, telephone changed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    Sides sides;
    for (const auto& [field, text] : c.changes) sides.cards[0].setField(field, text);
    sides.files["a.vcf"] = FileOf(Acme("0113 9"), "a");
    const SyncPlan plan = sides.plan();
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_NE(plan.problems[0].find(c.named + " here"), std::string::npos) << plan.problems[0];
  }
}

// A guard that holds stops the whole sync, additions and all, and holds again at the next sync,
// however many cards the additions would have made; the side coming back goes on as if nothing
// had happened.
TEST(SyncPlan, AHeldGuardStopsEverythingUntilTheSideComesBack) {
  Sides sides;
  for (const char* company : {"Crane", "Dune", "Elm", "Fir"}) {
    const std::string uid = std::string(1, static_cast<char>(company[0] + 32));
    sides.cards.push_back(Other(company));
    sides.files[uid + ".vcf"] = FileOf(Other(company), uid);
    sides.state.cards.push_back(sides.Link(uid + ".vcf", FileOf(Other(company), uid), Other(company), uid));
  }
  const Sides synced = sides;
  for (const char* name : {"a.vcf", "b.vcf", "c.vcf", "d.vcf"}) sides.files.erase(name);
  for (const char* uid : {"p", "q", "r"}) sides.files[std::string(uid) + ".vcf"] = FileOf(Other(uid), uid);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const SyncPlan plan = sides.plan();
    EXPECT_EQ(Summary(plan), "guard");
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].substr(0, 22), "4 of 6 cards not delet");
    sides.carryOut(plan);
    EXPECT_EQ(sides.state, synced.state);
    EXPECT_EQ(sides.cards.size(), synced.cards.size());
  }
  sides.files = synced.files;
  EXPECT_EQ(Summary(sides.plan()), "nothing");
  sides.cards.clear();  // tfc1 emptied, then put back from its copy
  EXPECT_EQ(Summary(sides.plan()), "guard");
  sides.cards = synced.cards;
  EXPECT_EQ(Summary(sides.plan()), "nothing");
  sides.options.forceDelete = true;
  for (const char* name : {"a.vcf", "b.vcf", "c.vcf", "d.vcf"}) sides.files.erase(name);
  EXPECT_EQ(Summary(sides.plan()), "delete 1, delete 2, delete 3, delete 4");
}

// Two files of one UID are named; neither becomes a card, and the report comes again until one
// goes.
TEST(SyncPlan, TwoFilesOfOneUidAreNamedAndNeitherBecomesACard) {
  Sides sides;
  sides.files["copy.vcf"] = FileOf(Crane(), "a");
  sides.files["x.vcf"] = FileOf(Other("Dune"), "x");
  sides.files["y.vcf"] = FileOf(Other("Elm"), "x");
  const SyncPlan plan = sides.plan();
  EXPECT_EQ(Summary(plan), "refuse, refuse");
  EXPECT_EQ(plan.problems,
            (std::vector<std::string>{
                "a.vcf and copy.vcf hold one UID (a); none of them is taken as a new card until "
                "one is removed",
                "x.vcf and y.vcf hold one UID (x); none of them is taken as a new card until one "
                "is removed"}));
  sides.carryOut(plan);
  EXPECT_EQ(sides.plan().problems, plan.problems);
  sides.files.erase("copy.vcf");
  sides.files.erase("y.vcf");
  EXPECT_EQ(Summary(sides.plan()), "add Dune");
}

// Without a state (a sync that wrote the files and was killed before its state, or a first sync of
// two full sides), a card and a file of one company and contact alike in the fields both fill are
// one contact, the card's side going across; two people of one firm are two contacts.
TEST(SyncPlan, WithoutAStateACardAndAFileOfOneContactPair) {
  struct Case {
    const char* what;
    CardRecord card;
    CardRecord file;
    const char* plan;
  };
  const CardRecord called = TypedCard(1, {{Field::company, "Acme"},
                                          {Field::contact, "Ann"},
                                          {Field::telNo, "0113 1"},
                                          {Field::lastPhonedDay, "03"},
                                          {Field::lastPhonedMonth, "01"},
                                          {Field::lastPhonedYear, "27"},
                                          {Field::phoneBackDay, "10"},
                                          {Field::phoneBackMonth, "01"},
                                          {Field::phoneBackYear, "27"}});
  const CardRecord colleague =
      TypedCard(1, {{Field::company, "Acme"}, {Field::contact, "Bob"}, {Field::telNo, "0113 1"}});
  const CardRecord otherNumber =
      TypedCard(1, {{Field::company, "Acme"}, {Field::contact, "Ann"}, {Field::telNo, "0800 0"}});
  const Case cases[] = {
      {"the same card", Acme(), Acme(), "link"},
      {"rung since: the dates are the card's alone", called, Acme(), "write a.vcf, link"},
      {"two people of one firm", colleague, Acme(), "write u1.vcf, add Acme"},
      {"one person, the one number both hold unlike", otherNumber, Acme(), "write u1.vcf, add Acme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sides sides;
    sides.state = {};
    sides.cards = {c.card};
    sides.files = {{"a.vcf", FileOf(c.file, "a")}};
    const SyncPlan plan = sides.plan();
    EXPECT_EQ(Summary(plan), c.plan);
    sides.carryOut(plan);
    EXPECT_EQ(Summary(sides.plan()), "nothing");
    if (std::string(c.plan).starts_with("write a.vcf")) {
      EXPECT_EQ(valuesFromVcard(parseVcards(sides.files["a.vcf"]).at(0)).phoneBack, "10/01/27");
    }
  }
}

// The state's links follow the cards one for one, however the links came: kept from the last
// sync, made for a file that holds a new card, made for a new card's new file, or for a card added
// from a file; the folder listed in an order unlike the cards'.
TEST(SyncPlan, TheStateLinksEachCardInOrderWhateverMadeItsLink) {
  const CardRecord n1 = Other("New one");
  const CardRecord n2 = Other("New two");
  const CardRecord n3 = Other("New three");
  const CardRecord x = Other("From the phone");
  Sides sides;  // a.vcf and b.vcf linked with Acme and Bolt
  sides.cards = {n3, Acme(), n2, Bolt(), n1};
  sides.files["m1.vcf"] = FileOf(n1, "m1");
  sides.files["m3.vcf"] = FileOf(n3, "m3");
  sides.files["p.vcf"] = FileOf(x, "p");
  const SyncPlan plan = sides.plan();
  EXPECT_EQ(Summary(plan), "write u1.vcf, add From the phone, link, link");
  sides.carryOut(plan);
  ASSERT_EQ(sides.state.cards.size(), 6u);
  const char* const names[] = {"m3.vcf", "a.vcf", "u1.vcf", "b.vcf", "m1.vcf", "p.vcf"};
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const SyncLink& link = sides.state.cards[k];
    EXPECT_EQ(link.file, names[k]);
    EXPECT_EQ(link.uid, link.file.str().substr(0, link.file.size() - 4));
    EXPECT_EQ(link.cardHash, cardHash(sides.cards[k].text));
    const CardOrReason held = cardFromValues(valuesFromVcard(parseVcards(sides.files.at(link.file)).at(0)));
    EXPECT_EQ(held.card.text, sides.cards[k].text);
  }
  EXPECT_EQ(Summary(sides.plan()), "nothing");
}

// A file that cannot be a card is reported, then set aside while it stays as it is, and reported
// again when it changes.
TEST(SyncPlan, AContactThatDoesNotFitIsSetAsideUntilItChanges) {
  Sides sides;
  const std::string tooLong =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c\r\nFN:Lee\r\nORG:" + std::string(46, 'L') + "\r\nEND:VCARD\r\n";
  sides.files["c.vcf"] = tooLong;
  struct Step {
    const char* what;
    std::string file;
    std::size_t refusals;
    std::size_t setAside;
  };
  const Step steps[] = {
      {"first seen", tooLong, 1, 0},
      {"unchanged", tooLong, 0, 1},
      {"unchanged again", tooLong, 0, 1},
      {"changed, still too long", tooLong + "\r\n", 1, 0},
      {"unchanged since", tooLong + "\r\n", 0, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    sides.files["c.vcf"] = step.file;
    const SyncPlan plan = sides.plan();
    EXPECT_EQ(plan.refusals, step.refusals);
    EXPECT_EQ(plan.setAside, step.setAside);
    EXPECT_EQ(plan.setAsideFiles.size(), step.setAside);
    sides.carryOut(plan);
  }
}

// A state of the first version knew no UIDs: each linked file gives its own, so that a later
// rename is followed.
TEST(SyncPlan, AStateWithoutUidsTakesThemFromTheFiles) {
  Sides sides;
  for (SyncLink& link : sides.state.cards) link.uid = Ident();
  const SyncPlan plan = sides.plan();
  EXPECT_EQ(Summary(plan), "nothing");
  ASSERT_EQ(plan.state.cards.size(), 2u);
  EXPECT_EQ(plan.state.cards[0].uid, "a");
  EXPECT_EQ(plan.state.cards[1].uid, "b");
  sides.carryOut(plan);
  sides.files = {{"renamed.vcf", sides.files["a.vcf"]}, {"b.vcf", sides.files["b.vcf"]}};
  EXPECT_EQ(Summary(sides.plan()), "link");
}

}  // namespace
}  // namespace tf::testing
