/*
 * Decides what one sync does to the cards and to the folder's files, and returns it all as a plan;
 * nothing is written here. Last-synced links are first matched to today's cards, then each link's
 * card and file are compared with the text and hash that were stored, which separates a change on
 * one side from a change on both. Cards and files without a link come next, paired when they hold
 * the same text and otherwise copied to the other side. Removals wait until the end, where their
 * total number decides whether they go ahead. The new state is built last, from the links gathered
 * on the way.
 */
#include "sync/sync_plan.h"

#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "interchange/card_texts.h"
#include "interchange/card_values.h"
#include "interchange/vcard.h"
#include "interchange/vcard_document.h"

namespace tf {

namespace {

// Wraps bare text in a blank card record, because the field, label and vCard functions take a
// CardRecord while the sync state holds the text alone.
CardRecord cardOf(const CardText& text) {
  CardRecord card = blankCard();
  card.text = text;
  return card;
}

// "card 3 (Acme)": the number and the company, or the contact when there is no company.
std::string cardLabel(std::int32_t number, const CardText& text) {
  const CardRecord card = cardOf(text);
  std::string name = exportedText(card, Field::company);
  // An empty field may come back as spaces, so the test is for a character other than a space and
  // not for an empty string.
  if (name.find_first_not_of(' ') == std::string::npos) name = exportedText(card, Field::contact);
  return "card " + std::to_string(number) + " (" + name + ")";
}

// The names of the fields two cards hold differently, for a conflict's report.
std::string changedFields(const CardText& a, const CardText& b) {
  static const std::pair<Field, const char*> kNames[] = {
      {Field::company, "company"},
      {Field::address1, "address"},
      {Field::address2, "address"},
      {Field::address3, "address"},
      {Field::address4, "address"},
      {Field::address5, "address"},
      {Field::postCode, "post code"},
      {Field::contact, "contact"},
      {Field::telNo, "telephone"},
      {Field::faxNo, "fax"},
      {Field::lastPhonedDay, "last phoned"},
      {Field::lastPhonedMonth, "last phoned"},
      {Field::lastPhonedYear, "last phoned"},
      {Field::phoneBackDay, "phone back"},
      {Field::phoneBackMonth, "phone back"},
      {Field::phoneBackYear, "phone back"},
      {Field::notes, "notes"},
  };
  const CardRecord x = cardOf(a);
  const CardRecord y = cardOf(b);
  std::string names;
  for (const auto& [field, name] : kNames) {
    // Several fields share one name, so a name already in the list is skipped: changes to address1
    // and address3 give "address" once.
    if (x.field(field) == y.field(field) || names.find(name) != std::string::npos) continue;
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  return names.empty() ? "nothing" : names;
}

// What a file holds as a card, or why it cannot be one.
struct Mapped {
  std::optional<CardText> card;
  std::string reason;
};

// Gives either a card or a reason, never both. The size is tested before parsing, and a file must
// hold exactly one vCard, since one link stands for one card and one file.
Mapped mapFile(const VdirFile& file) {
  if (file.tooLarge) return {std::nullopt, "larger than 16 MiB"};
  const std::vector<Vcard> vcards = parseVcards(file.content);
  if (vcards.empty()) return {std::nullopt, "not a vCard"};
  if (vcards.size() > 1) return {std::nullopt, "holds " + std::to_string(vcards.size()) + " vCards, not one"};
  if (!vcards[0].error.empty()) return {std::nullopt, vcards[0].error};
  const CardOrReason made = cardFromValues(valuesFromVcard(vcards[0]));
  if (!made.reason.empty()) return {std::nullopt, made.reason};
  return {made.card.text, {}};
}

// How a linked file stands against the last sync.
struct FileSide {
  enum { same, changed, refused, removed } how = same;
  std::uint64_t hash = 0;
  CardText card{};  // for changed
  std::string reason;
  const VdirFile* file = nullptr;
};

// Plans a single sync. It keeps references to the caller's arguments and pointers into `files`, so
// these must outlive it and stay unchanged while it works.
class Planner {
 public:
  Planner(const SyncState& last, const std::vector<CardRecord>& cards, const std::vector<VdirFile>& files,
          const SyncOptions& options, const std::function<std::string()>& newUuid)
      : last_(last), cards_(cards), options_(options), newUuid_(newUuid), links_(cards.size()) {
    for (const VdirFile& file : files) byName_[file.name] = &file;
    // The names of kept links count as linked too; otherwise the file of a card already deleted
    // would be taken for a new one and come back as a card.
    for (const SyncLink& link : last.cards) linkedNames_.insert(link.file);
    for (const SyncLink& link : last.kept) linkedNames_.insert(link.file);
  }

  SyncPlan plan() {
    // The order matters: alignment looks at the unlinked files, planLink needs the alignment,
    // removals can be counted only once each link has been planned, and the state needs to know
    // which removals were held. The plan is moved out at the end, so this runs once per Planner.
    mapUnlinkedFiles();
    alignWithLastSync();
    for (std::size_t e = 0; e < last_.cards.size(); ++e) planLink(last_.cards[e], cardOfLink_[e]);
    for (const SyncLink& kept : last_.kept) planKept(kept);
    planUnlinked();
    holdMassRemovals();
    buildState();
    return std::move(plan_);
  }

 private:
  // A card whose file is gone. The old link is kept with it, so that it can be put back if the
  // removals are held.
  struct PendingCardRemoval {
    std::size_t card;
    SyncLink link;
    std::string change;
  };
  struct PendingFileRemoval {
    SyncLink link;
    std::string change;
  };
  struct UnlinkedFile {
    const VdirFile* file;
    Mapped mapped;
  };

  // Cards are numbered from 1 and indexed from 0: index 2 is card 3.
  std::int32_t numberOf(std::size_t k) const { return static_cast<std::int32_t>(k + 1); }

  void mapUnlinkedFiles() {
    for (const auto& [name, file] : byName_) {
      if (linkedNames_.count(name) == 0) unlinkedFiles_.push_back({file, mapFile(*file)});
    }
  }

  bool unlinkedFileHolds(const CardText& text) const {
    for (const UnlinkedFile& u : unlinkedFiles_)
      if (u.mapped.card && *u.mapped.card == text) return true;
    return false;
  }

  // Which card each link of the last sync is now. A card paired with a link whose file is gone,
  // that a new file holds exactly, is that file's card (a sync that stopped after adding it).
  void alignWithLastSync() {
    std::vector<CardText> lastTexts;
    for (const SyncLink& link : last_.cards) lastTexts.push_back(link.card);
    std::vector<CardText> nowTexts;
    for (const CardRecord& card : cards_) nowTexts.push_back(card.text);
    const std::vector<std::ptrdiff_t> match = alignCards(lastTexts, nowTexts);
    cardOfLink_.assign(last_.cards.size(), kNewCard);
    for (std::size_t k = 0; k < match.size(); ++k) {
      if (match[k] == kNewCard) continue;
      const SyncLink& link = last_.cards[static_cast<std::size_t>(match[k])];
      // The link skipped here has neither card nor file left, so planDeletedCard drops it without
      // a word, and planUnlinked then links the card with the new file. Otherwise the pair would
      // look like a changed card whose file was removed, which is a conflict.
      if (link.card != cards_[k].text && byName_.count(link.file) == 0 && unlinkedFileHolds(cards_[k].text))
        continue;
      cardOfLink_[static_cast<std::size_t>(match[k])] = static_cast<std::ptrdiff_t>(k);
    }
    linkedCards_.assign(cards_.size(), false);
    for (const std::ptrdiff_t k : cardOfLink_)
      if (k != kNewCard) linkedCards_[static_cast<std::size_t>(k)] = true;
  }

  FileSide fileSide(const SyncLink& link) const {
    FileSide side;
    const auto found = byName_.find(link.file);
    if (found == byName_.end()) {
      side.how = FileSide::removed;
      return side;
    }
    side.file = found->second;
    side.hash = contentHash(side.file->content);
    // Equal hashes settle it without parsing. When they differ, side.hash already holds the new
    // value, so a file that still reads as the same card gets its stored hash brought up to date
    // by planLink.
    if (side.hash == link.fileHash) return side;
    const Mapped mapped = mapFile(*side.file);
    if (!mapped.card) {
      side.how = FileSide::refused;
      side.reason = mapped.reason;
    } else if (*mapped.card != link.card) {
      side.how = FileSide::changed;
      side.card = *mapped.card;
    }
    return side;  // a file that reads as the same card is no change, whatever its bytes
  }

  // Reports a file that cannot be read as a card. It only reports and counts; the caller decides
  // what becomes of the link.
  void refuse(const std::string& file, const std::string& reason, const std::string& after = "") {
    plan_.problems.push_back(file + " refused: " + reason + after);
    ++plan_.refusals;
  }

  // Reports changes on both sides that no preference settles. The caller keeps the old link, so
  // the next sync finds the same difference and reports it again.
  void conflict(const std::string& label, const std::string& file, const std::string& here,
                const std::string& there) {
    plan_.problems.push_back("conflict: " + label + " and " + file + ": " + here + " here, " + there +
                             " there; both left as they are (--prefer cards or --prefer folder settles it)");
    ++plan_.conflicts;
  }

  // Rewrites a file from the card: only what the card changed from `from`.
  void rewriteFile(const FileSide& side, const std::string& name, const CardText& from, std::size_t k) {
    // Starts from the file's present content, so `from` has to be the card that content stands
    // for: the last-synced card when the file is unchanged, the file's own card when it changed as
    // well.
    const std::string content = rewrittenVcard(side.file->content, cardOf(from), cards_[k]);
    plan_.writes.push_back(
        {name, content, name + " rewritten from " + cardLabel(numberOf(k), cards_[k].text)});
    // The hash is that of the content about to be written, so the next sync sees this file as
    // unchanged.
    links_[k] = SyncLink{name, contentHash(content), cards_[k].text};
  }

  void newFile(std::size_t k) {
    // A new name must be free in the folder and among the linked names. Linked names include those
    // of files now gone and those given out earlier in this plan.
    std::string uuid = newUuid_();
    while (byName_.count(uuid + ".vcf") || linkedNames_.count(uuid + ".vcf")) uuid = newUuid_();
    const std::string name = uuid + ".vcf";
    const std::string content = newCardVcard(cards_[k], options_.format, uuid);
    linkedNames_.insert(name);
    plan_.writes.push_back({name, content, name + " written for " + cardLabel(numberOf(k), cards_[k].text)});
    links_[k] = SyncLink{name, contentHash(content), cards_[k].text};
  }

  // Takes the file's card into card k. The file itself is not written, so the link stores the hash
  // it has now.
  void alterCard(std::size_t k, const FileSide& side, const std::string& name) {
    plan_.alterations.push_back(
        {numberOf(k), cardOf(side.card), cardLabel(numberOf(k), cards_[k].text) + " altered from " + name});
    links_[k] = SyncLink{name, side.hash, side.card};
  }

  void addCard(const CardText& card, const std::string& name, std::uint64_t hash) {
    plan_.additions.push_back({cardOf(card), "card added from " + name});
    // Goes in step with plan_.additions: buildState matches the two lists by index.
    added_.push_back(SyncLink{name, hash, card});
  }

  void planLink(const SyncLink& link, std::ptrdiff_t at) {
    const FileSide side = fileSide(link);
    // No card is left for this link, so only the state of the file decides.
    if (at == kNewCard) return planDeletedCard(link, side);
    const auto k = static_cast<std::size_t>(at);
    const std::string label = cardLabel(numberOf(k), cards_[k].text);
    const bool cardChanged = cards_[k].text != link.card;
    if (!cardChanged) {
      if (side.how == FileSide::same) links_[k] = SyncLink{link.file, side.hash, link.card};
      if (side.how == FileSide::changed) alterCard(k, side, link.file);
      if (side.how == FileSide::refused) {
        refuse(link.file, side.reason, "; " + label + " stays as it was");
        // The old link stays with its old hash, so the file is looked at again at the next sync
        // and is accepted once it reads as a card.
        links_[k] = link;
      }
      // links_[k] stays empty here; holdMassRemovals either removes the card or puts the link
      // back.
      if (side.how == FileSide::removed)
        pendingCardRemovals_.push_back(
            {k, link, label + " removed: " + link.file + " is gone from the folder"});
      return;
    }
    planChangedCard(link, side, k, label);
  }

  void planChangedCard(const SyncLink& link, const FileSide& side, std::size_t k, const std::string& label) {
    // The default is the old link, which leaves the difference open for the next sync. The
    // branches that settle it through rewriteFile, alterCard or newFile replace it.
    links_[k] = link;
    const std::string here = "the card's " + changedFields(link.card, cards_[k].text) + " changed";
    switch (side.how) {
      case FileSide::same:
        return rewriteFile(side, link.file, link.card, k);
      case FileSide::changed:
        // Both sides made the same change, so there is nothing to write and only the link moves
        // on.
        if (side.card == cards_[k].text) {
          links_[k] = SyncLink{link.file, side.hash, side.card};
        } else if (options_.prefer == Prefer::cards) {
          rewriteFile(side, link.file, side.card, k);
        } else if (options_.prefer == Prefer::folder) {
          alterCard(k, side, link.file);
        } else {
          conflict(label, link.file, here, "the file's " + changedFields(link.card, side.card) + " changed");
        }
        return;
      case FileSide::refused:
        refuse(link.file, side.reason, "; " + label + " stays as it was");
        if (options_.prefer == Prefer::cards) rewriteFile(side, link.file, link.card, k);
        return;
      case FileSide::removed:
        if (options_.prefer == Prefer::cards) {
          // The card outlives its file and gets a file under a new name; the new link takes the
          // place of the old one.
          newFile(k);
        } else if (options_.prefer == Prefer::folder) {
          pendingCardRemovals_.push_back(
              {k, link, label + " removed: " + link.file + " is gone from the folder"});
        } else {
          conflict(label, link.file, here, "the file removed");
        }
        return;
    }
  }

  // A card gone from the card file: its file goes too, unless the file changed meanwhile.
  void planDeletedCard(const SyncLink& link, const FileSide& side) {
    // The card has no number any more, so a label made with 0 is cut after "card 0 ", which is
    // seven characters, leaving the name in its brackets.
    const std::string label = "the deleted card " + cardLabel(0, link.card).substr(7);
    const std::string removal =
        link.file + " removed: its card " + cardLabel(0, link.card).substr(7) + " is gone";
    switch (side.how) {
      case FileSide::same:
        return pendingFileRemovals_.push_back({link, removal});
      case FileSide::changed:
        if (options_.prefer == Prefer::cards) return pendingFileRemovals_.push_back({link, removal});
        // The file's change wins over the deletion, so the card returns as an addition at the end
        // of the card file.
        if (options_.prefer == Prefer::folder) return addCard(side.card, link.file, side.hash);
        conflict(label, link.file, "the card deleted",
                 "the file's " + changedFields(link.card, side.card) + " changed");
        // A kept link stands for a file whose card is gone. It enters the new state under `kept`,
        // so that the next sync decides about the file again.
        return kept_.push_back(link);
      case FileSide::refused:
        refuse(link.file, side.reason);
        if (options_.prefer == Prefer::cards) return pendingFileRemovals_.push_back({link, removal});
        return kept_.push_back(link);
      case FileSide::removed:
        // Card and file are both gone, so the link is simply left out of the new state.
        return;
    }
  }

  // A kept link has no card to compare, so it takes the same path as a fresh deletion: the file is
  // removed if it is back to its last-synced content, and the link is dropped if the file is gone.
  void planKept(const SyncLink& link) { planDeletedCard(link, fileSide(link)); }

  // New cards and new files: the pairs that hold the same card are one contact; the other files
  // become cards at the end, the other cards new files.
  void planUnlinked() {
    std::map<std::string_view, std::vector<std::size_t>> waiting;
    // Counts down so that back() gives the lowest card first: with identical cards 2 and 5 the
    // list is {4, 1}, and the first matching file gets index 1, card 2. The map's keys point into
    // the cards' own texts.
    for (std::size_t k = cards_.size(); k-- > 0;)
      if (!linkedCards_[k]) waiting[std::string_view(cards_[k].text.data(), kTextSize)].push_back(k);
    for (const UnlinkedFile& u : unlinkedFiles_) {
      if (!u.mapped.card) {
        refuse(u.file->name, u.mapped.reason);
        continue;
      }
      const std::uint64_t hash = contentHash(u.file->content);
      auto found = waiting.find(std::string_view(u.mapped.card->data(), kTextSize));
      if (found != waiting.end() && !found->second.empty()) {
        const std::size_t k = found->second.back();
        found->second.pop_back();
        // Marks the card as taken, or the loop at the end would write a second file for it.
        linkedCards_[k] = true;
        links_[k] = SyncLink{u.file->name, hash, *u.mapped.card};
        plan_.links.push_back(cardLabel(numberOf(k), cards_[k].text) + " linked with " + u.file->name);
      } else {
        addCard(*u.mapped.card, u.file->name, hash);
      }
    }
    for (std::size_t k = 0; k < cards_.size(); ++k)
      if (!linkedCards_[k]) newFile(k);
  }

  // Deleting every card, or more than half of more than five, looks like an emptied folder (or
  // an emptied card file the other way): nothing is deleted without --force-delete.
  bool tooMany(std::size_t removing, std::size_t of) const {
    if (options_.forceDelete || removing == 0) return false;
    // With five or fewer, only removing all of them is held: 4 of 5 pass, 5 of 5 do not. Above
    // five the limit is half: 3 of 6 pass, 4 of 6 are held.
    return removing == of || (of > 5 && 2 * removing > of);
  }

  void holdMassRemovals() {
    if (tooMany(pendingCardRemovals_.size(), cards_.size())) {
      plan_.problems.push_back(std::to_string(pendingCardRemovals_.size()) + " of " +
                               std::to_string(cards_.size()) +
                               " cards not deleted: their files are gone from the folder (a failed server "
                               "sync?); --force-delete deletes them");
      plan_.guardHeld = true;
      // Without its link the card would be missing from the state, and the next sync would take it
      // for a new card and write it a new file.
      for (const PendingCardRemoval& r : pendingCardRemovals_) links_[r.card] = r.link;
    } else {
      for (const PendingCardRemoval& r : pendingCardRemovals_)
        plan_.cardRemovals.push_back({numberOf(r.card), r.change});
    }
    // Filled from the removals that were really planned, so it stays all false when the guard
    // holds them.
    removed_.assign(cards_.size(), false);
    for (const CardRemoval& r : plan_.cardRemovals) removed_[static_cast<std::size_t>(r.number - 1)] = true;
    // Kept links count as well, since their files can be among those to remove. This guard works
    // apart from the one for cards: one side can be held while the other goes ahead.
    const std::size_t files = last_.cards.size() + last_.kept.size();
    if (tooMany(pendingFileRemovals_.size(), files)) {
      plan_.problems.push_back(std::to_string(pendingFileRemovals_.size()) + " of " + std::to_string(files) +
                               " files not removed: their cards are gone from tfc1 (an emptied card file, or "
                               "the wrong folder?); --force-delete removes them");
      plan_.guardHeld = true;
      // Held files are remembered as kept links, so their removal comes up again at the next sync.
      for (const PendingFileRemoval& r : pendingFileRemovals_) kept_.push_back(r.link);
    } else {
      for (const PendingFileRemoval& r : pendingFileRemovals_)
        plan_.fileRemovals.push_back({r.link.file, r.change});
    }
  }

  void buildState() {
    // The state's order must be that of the card file after the sync: the remaining cards move up,
    // then the additions follow. By now each remaining card has a link, so the list's size gives
    // the next number: with 10 cards and 2 removed, the first addition is card 9.
    for (std::size_t k = 0; k < cards_.size(); ++k)
      if (!removed_[k] && links_[k]) plan_.state.cards.push_back(*links_[k]);
    for (std::size_t k = 0; k < plan_.additions.size(); ++k) {
      const auto number = static_cast<std::int32_t>(plan_.state.cards.size() + 1);
      // Replaces the text set by addCard, which could not name a number before the removals were
      // settled.
      plan_.additions[k].change = cardLabel(number, added_[k].card) + " added from " + added_[k].file;
      plan_.state.cards.push_back(added_[k]);
    }
    plan_.state.kept = kept_;
  }

  const SyncState& last_;
  const std::vector<CardRecord>& cards_;
  const SyncOptions& options_;
  const std::function<std::string()>& newUuid_;
  std::map<std::string, const VdirFile*> byName_;
  std::set<std::string> linkedNames_;
  std::vector<UnlinkedFile> unlinkedFiles_;
  // By link of the last sync: the index of its card today, or kNewCard when the card is gone.
  std::vector<std::ptrdiff_t> cardOfLink_;
  std::vector<bool> linkedCards_;
  std::vector<bool> removed_;
  std::vector<std::optional<SyncLink>> links_;  // by card, once the plan is carried out
  std::vector<SyncLink> added_;
  std::vector<SyncLink> kept_;
  std::vector<PendingCardRemoval> pendingCardRemovals_;
  std::vector<PendingFileRemoval> pendingFileRemovals_;
  SyncPlan plan_;
};

}  // namespace

SyncPlan planSync(const SyncState& last, const std::vector<CardRecord>& cards,
                  const std::vector<VdirFile>& files, const SyncOptions& options,
                  const std::function<std::string()>& newUuid) {
  return Planner(last, cards, files, options, newUuid).plan();
}

}  // namespace tf
