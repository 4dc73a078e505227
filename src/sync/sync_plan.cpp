#include "sync/sync_plan.h"

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "interchange/card_texts.h"
#include "interchange/card_values.h"
#include "interchange/vcard.h"
#include "interchange/vcard_document.h"
#include "text/text_ops.h"

namespace tf {

namespace {

CardRecord cardOf(const CardText& text) {
  CardRecord card = blankCard();
  card.text = text;
  return card;
}

// "card 3 (Acme)": the number and the company, or the contact when there is no company.
std::string cardLabel(std::int32_t number, const CardText& text) {
  const CardRecord card = cardOf(text);
  std::string name = exportedText(card, Field::company);
  if (name.find_first_not_of(' ') == std::string::npos) name = exportedText(card, Field::contact);
  return "card " + std::to_string(number) + " (" + name + ")";
}

// The names of the fields two cards hold differently, for a conflict's report.
std::string changedFields(const CardText& a, const CardText& b) {
  const CardRecord x = cardOf(a);
  const CardRecord y = cardOf(b);
  std::string names;
  for (const FieldLayout& layout : kFields) {
    if (x.field(layout.field) == y.field(layout.field) || names.find(layout.name) != std::string::npos)
      continue;
    names += (names.empty() ? "" : ", ") + std::string(layout.name);
  }
  return names.empty() ? "nothing" : names;
}

// A field's text less the fill and blanks at its end: what it holds.
std::string_view heldText(const CardText& text, Field field) {
  const FieldLayout& layout = layoutOf(field);
  std::string_view held(text.data() + layout.offset - kSequenceSize, layout.width);
  while (!held.empty() && (held.back() == '_' || held.back() == ' ')) held.remove_suffix(1);
  return held;
}

// What a file holds as a card, or why it cannot be one.
struct Mapped {
  std::optional<CardText> card;
  std::string reason;
  std::string uid;
  bool group = false;        // a group vCard: no contact, and no refusal
  bool contentOnly = false;  // refused for what it holds, not for what it is: it may be set aside
};

std::string uidOf(const Vcard& vcard) {
  const VcardProperty* uid = vcard.find("UID");
  return uid ? std::string(trimTrailing(vcardUnescape(uid->value))) : std::string();
}

Mapped mapFile(const VdirFile& file) {
  Mapped mapped;
  if (file.problem == VdirProblem::notPlain) {
    mapped.reason = "not a plain file";
    return mapped;
  }
  if (file.problem == VdirProblem::unreadable) {
    mapped.reason = file.problemWords;
    return mapped;
  }
  mapped.contentOnly = true;
  if (file.problem == VdirProblem::tooLarge) {
    mapped.reason = "larger than 16 MiB";
    return mapped;
  }
  const std::vector<Vcard> vcards = parseVcards(file.content);
  if (vcards.size() != 1) {
    mapped.reason =
        vcards.empty() ? "not a vCard" : "holds " + std::to_string(vcards.size()) + " vCards, not one";
    return mapped;
  }
  mapped.uid = uidOf(vcards[0]);
  if (!vcards[0].error.empty()) {
    mapped.reason = vcards[0].error;
  } else if (isGroupVcard(vcards[0])) {
    mapped.group = true;
    mapped.reason = "a group, not a contact";
  } else {
    CardOrReason made = cardFromValues(valuesFromVcard(vcards[0]));
    mapped.reason = std::move(made.reason);
    if (mapped.reason.empty()) mapped.card = made.card.text;
  }
  return mapped;
}

// The UID a file holds; empty when none, or when it cannot be read as one vCard.
std::string uidOfFile(const VdirFile& file) {
  if (file.problem != VdirProblem::none) return {};
  const std::vector<Vcard> vcards = parseVcards(file.content);
  return vcards.size() == 1 ? uidOf(vcards[0]) : std::string();
}

// How a linked file stands against the last sync.
struct FileSide {
  enum { same, changed, refused, removed } how = same;
  std::uint64_t hash = 0;
  CardText card{};  // for changed
  Mapped mapped;    // for refused
  const VdirFile* file = nullptr;
};

// A card's fields as the user sees them: a date is one field of its three parts, which follow
// one another in the card's table.
struct SeenField {
  Field first;
  int parts;
};
constexpr SeenField kSeenFields[] = {
    {Field::address1, 1}, {Field::address2, 1},      {Field::address3, 1},     {Field::address4, 1},
    {Field::address5, 1}, {Field::postCode, 1},      {Field::telNo, 1},        {Field::faxNo, 1},
    {Field::notes, 1},    {Field::lastPhonedDay, 3}, {Field::phoneBackDay, 3},
};

std::string seenText(const CardText& text, const SeenField& seen) {
  std::string held;
  for (int k = 0; k < seen.parts; ++k)
    held += std::string(heldText(text, static_cast<Field>(static_cast<int>(seen.first) + k))) + '/';
  return held.find_first_not_of('/') == std::string::npos ? std::string() : held;
}

// An unlinked card and an unlinked file (a lost state, or a first sync of two full sides) are one
// contact when their company and contact are the same (one of them filled) and at least half of
// the other fields that both fill are the same: two people of one firm are not, and a card with a
// date or a note the file lacks still is. The pair's score is how many fields are the same.
int pairingScore(const CardText& card, const CardText& file) {
  if (heldText(card, Field::company) != heldText(file, Field::company) ||
      heldText(card, Field::contact) != heldText(file, Field::contact))
    return -1;
  if (heldText(card, Field::company).empty() && heldText(card, Field::contact).empty()) return -1;
  int filled = 0;
  int equal = 0;
  for (const auto& parts : kSeenFields) {
    const std::string x = seenText(card, parts);
    const std::string y = seenText(file, parts);
    if (x.empty() || y.empty()) continue;
    ++filled;
    if (x == y) ++equal;
  }
  return 2 * equal >= filled ? equal : -1;
}

std::string pairKey(const CardText& text) {
  return std::string(heldText(text, Field::company)) + '\t' + std::string(heldText(text, Field::contact));
}

class Planner {
 public:
  Planner(const SyncState& last, const std::vector<CardRecord>& cards, const std::vector<VdirFile>& files,
          const SyncOptions& options, const std::function<std::string()>& newUuid, const Reread& reread)
      : last_(last),
        lastCards_(last.cards),
        lastKept_(last.kept),
        cards_(cards),
        files_(files),
        options_(options),
        newUuid_(newUuid),
        reread_(reread),
        links_(cards.size()) {
    byName_.reserve(files.size());
    for (const VdirFile& file : files) byName_[file.name] = &file;
    for (const SyncLink& link : last.setAside) setAsideBefore_[link.file] = link.fileHash;
  }

  SyncPlan plan() {
    fillUids();
    mapUnlinkedFiles();
    relinkRenamed();
    holdSharedUids();
    alignWithLastSync();
    for (std::size_t e = 0; e < lastCards_.size(); ++e) planLink(lastCards_[e], cardOfLink_[e]);
    for (const SyncLink& kept : lastKept_) planDeletedCard(kept, fileSide(kept));
    planUnlinked();
    planRemovals();
    guardTheSides();
    if (plan_.guardHeld) {
      holdEverything();
    } else {
      buildState();
    }
    return std::move(plan_);
  }

 private:
  struct PendingCardRemoval {
    std::size_t card;
    SyncLink link;
    std::string change;
  };
  struct PendingFileRemoval {
    SyncLink link;
    const VdirFile* read;
    std::string change;
  };
  struct UnlinkedFile {
    const VdirFile* file;
    Mapped mapped;
    bool held = false;  // shares its UID with another file: not taken as a card
  };

  std::int32_t numberOf(std::size_t k) const { return static_cast<std::int32_t>(k + 1); }
  bool present(const std::string& name) const { return byName_.count(name) != 0; }

  // A state of an older version knows no UIDs: each linked file that is there gives its own.
  void fillUids() {
    for (std::vector<SyncLink>* links : {&lastCards_, &lastKept_}) {
      for (SyncLink& link : *links) {
        linkedNames_.insert(link.file);
        if (link.uid.empty() && present(link.file)) link.uid = uidOfFile(*byName_.at(link.file));
      }
    }
  }

  void mapUnlinkedFiles() {
    for (const VdirFile& file : files_) {
      if (linkedNames_.count(file.name) == 0) unlinkedFiles_.push_back({&file, mapFile(file)});
    }
  }

  // A linked file gone under its name but there under another, with its UID, was renamed (a
  // server or vdirsyncer may name files as it likes): it stays linked, under its new name.
  void relinkRenamed() {
    std::unordered_map<std::string, std::vector<std::size_t>> byUid;
    for (std::size_t u = 0; u < unlinkedFiles_.size(); ++u)
      if (!unlinkedFiles_[u].mapped.uid.empty()) byUid[unlinkedFiles_[u].mapped.uid].push_back(u);
    std::set<std::size_t> renamed;
    for (std::vector<SyncLink>* links : {&lastCards_, &lastKept_}) {
      for (SyncLink& link : *links) {
        if (link.uid.empty() || present(link.file)) continue;
        const auto found = byUid.find(link.uid);
        if (found == byUid.end() || found->second.size() != 1 || renamed.count(found->second[0])) continue;
        const std::string& name = unlinkedFiles_[found->second[0]].file->name;
        plan_.links.push_back(link.file + " renamed " + name);
        link.file = name;
        linkedNames_.insert(name);
        renamed.insert(found->second[0]);
      }
    }
    std::vector<UnlinkedFile> rest;
    for (std::size_t u = 0; u < unlinkedFiles_.size(); ++u)
      if (!renamed.count(u)) rest.push_back(std::move(unlinkedFiles_[u]));
    unlinkedFiles_ = std::move(rest);
  }

  // Two files that hold one UID are one contact twice: both are named, and neither of them that
  // is not linked already becomes a card.
  void holdSharedUids() {
    std::unordered_map<std::string_view, std::vector<std::string_view>> names;
    for (const std::vector<SyncLink>* links : {&lastCards_, &lastKept_})
      for (const SyncLink& link : *links)
        if (!link.uid.empty() && present(link.file)) names[link.uid].push_back(link.file);
    for (const UnlinkedFile& u : unlinkedFiles_)
      if (!u.mapped.uid.empty()) names[u.mapped.uid].push_back(u.file->name);
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> shared;
    for (auto& [uid, files] : names)
      if (files.size() > 1) shared.emplace_back(uid, std::move(files));
    std::sort(shared.begin(), shared.end());
    for (auto& [uid, files] : shared) {
      std::sort(files.begin(), files.end());
      std::string list;
      for (const std::string_view name : files) list += (list.empty() ? "" : " and ") + std::string(name);
      plan_.problems.push_back(list + " hold one UID (" + std::string(uid) +
                               "); none of them is taken as a new card until one is removed");
      ++plan_.refusals;
      for (UnlinkedFile& u : unlinkedFiles_)
        if (u.mapped.uid == uid) u.held = true;
    }
  }

  bool unlinkedFileHolds(const CardText& text) {
    if (unlinkedCards_.empty())
      for (const UnlinkedFile& u : unlinkedFiles_)
        if (!u.held && u.mapped.card) unlinkedCards_.emplace(u.mapped.card->data(), kTextSize);
    return unlinkedCards_.count(std::string_view(text.data(), kTextSize)) != 0;
  }

  // Which card each link of the last sync is now. A card paired with a link whose file is gone,
  // that a new file holds exactly, is that file's card (a sync that stopped after adding it).
  void alignWithLastSync() {
    std::vector<CardText> lastTexts;
    for (const SyncLink& link : lastCards_) lastTexts.push_back(link.card);
    std::vector<CardText> nowTexts;
    for (const CardRecord& card : cards_) nowTexts.push_back(card.text);
    const std::vector<std::ptrdiff_t> match = alignCards(lastTexts, nowTexts);
    cardOfLink_.assign(lastCards_.size(), kNewCard);
    for (std::size_t k = 0; k < match.size(); ++k) {
      if (match[k] == kNewCard) continue;
      const SyncLink& link = lastCards_[static_cast<std::size_t>(match[k])];
      if (link.card != cards_[k].text && !present(link.file) && unlinkedFileHolds(cards_[k].text)) continue;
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
    if (side.file->skipped) {
      side.hash = link.fileHash;
      return side;
    }
    if (side.file->problem == VdirProblem::none) {
      side.hash = contentHash(side.file->content);
      if (side.hash == link.fileHash) return side;
    }
    side.mapped = mapFile(*side.file);
    if (!side.mapped.card) {
      side.how = FileSide::refused;
    } else if (*side.mapped.card != link.card) {
      side.how = FileSide::changed;
      side.card = *side.mapped.card;
    }
    return side;  // a file that reads as the same card is no change, whatever its bytes
  }

  // The side of a file passed over as unchanged, once its bytes are needed (its card changed, so
  // it is to be rewritten): read again, and taken as it now is.
  FileSide withBytes(const SyncLink& link, const FileSide& side) {
    if (!side.file || !side.file->skipped || !reread_) return side;
    std::optional<VdirFile> again = reread_(link.file);
    if (!again) {
      FileSide gone;
      gone.how = FileSide::removed;
      return gone;
    }
    plan_.reread.push_back(std::move(*again));
    byName_[link.file] = &plan_.reread.back();
    return fileSide(link);
  }

  std::string uidOfSide(const FileSide& side, const SyncLink& link) const {
    return side.how == FileSide::same && side.hash == link.fileHash ? link.uid : side.mapped.uid;
  }

  // A file that cannot be a card for what it holds is reported the first time and whenever it
  // changes; while it stays as it was it is only counted, set aside. One that cannot be read, or
  // is no plain file, is reported every time.
  void refuse(const VdirFile& file, const Mapped& mapped, const std::string& after = "") {
    if (mapped.contentOnly) {
      const std::uint64_t hash = contentHash(file.content);
      setAside_.push_back({file.name, hash, CardText{}, mapped.uid});
      const auto before = setAsideBefore_.find(file.name);
      if (before != setAsideBefore_.end() && before->second == hash) {
        ++plan_.setAside;
        plan_.setAsideFiles.push_back(file.name + " set aside: " + mapped.reason + after);
        return;
      }
    }
    plan_.problems.push_back(file.name + " refused: " + mapped.reason + after);
    ++plan_.refusals;
  }

  void conflict(const std::string& label, const std::string& file, const std::string& here,
                const std::string& there) {
    plan_.problems.push_back("conflict: " + label + " and " + file + ": " + here + " here, " + there +
                             " there; both left as they are (--prefer cards or --prefer folder settles it)");
    ++plan_.conflicts;
  }

  void write(std::size_t k, FileWrite w) {
    writeCards_.push_back(k);
    plan_.writes.push_back(std::move(w));
  }

  // Rewrites a file from the card: only what the card changed from `from`.
  void rewriteFile(const VdirFile& file, const CardText& from, std::size_t k, std::optional<SyncLink> before,
                   const std::string& uid) {
    const std::string content = rewrittenVcard(file.content, cardOf(from), cards_[k]);
    write(k, {file.name, content, file.name + " rewritten from " + cardLabel(numberOf(k), cards_[k].text),
              &file, 0, std::move(before)});
    links_[k] = SyncLink{file.name, contentHash(content), cards_[k].text, uid};
  }

  void newFile(std::size_t k) {
    std::string uuid = newUuid_();
    while (present(uuid + ".vcf") || linkedNames_.count(uuid + ".vcf")) uuid = newUuid_();
    const std::string name = uuid + ".vcf";
    const std::string content = newCardVcard(cards_[k], options_.format, uuid);
    linkedNames_.insert(name);
    write(k, {name, content, name + " written for " + cardLabel(numberOf(k), cards_[k].text), nullptr, 0,
              std::nullopt});
    links_[k] = SyncLink{name, contentHash(content), cards_[k].text, uuid};
  }

  void alterCard(std::size_t k, const FileSide& side, const SyncLink& link) {
    plan_.alterations.push_back({numberOf(k), cardOf(side.card),
                                 cardLabel(numberOf(k), cards_[k].text) + " altered from " + link.file});
    links_[k] = SyncLink{link.file, side.hash, side.card, side.mapped.uid, side.file->stamp};
  }

  void addCard(const CardText& card, const VdirFile& file, std::uint64_t hash, const std::string& uid) {
    plan_.additions.push_back({cardOf(card), "card added from " + file.name});
    added_.push_back(SyncLink{file.name, hash, card, uid, file.stamp});
  }

  void planLink(const SyncLink& link, std::ptrdiff_t at) {
    const FileSide side = fileSide(link);
    if (at == kNewCard) return planDeletedCard(link, side);
    const auto k = static_cast<std::size_t>(at);
    const std::string label = cardLabel(numberOf(k), cards_[k].text);
    if (cards_[k].text != link.card) return planChangedCard(link, withBytes(link, side), k, label);
    switch (side.how) {
      case FileSide::same:
        links_[k] = SyncLink{link.file, side.hash, link.card, link.uid, side.file->stamp};
        return;
      case FileSide::changed:
        return alterCard(k, side, link);
      case FileSide::refused:
        refuse(*side.file, side.mapped, "; " + label + " stays as it was");
        links_[k] = link;
        return;
      case FileSide::removed:
        pendingCardRemovals_.push_back(
            {k, link, label + " removed: " + link.file + " is gone from the folder"});
        return;
    }
  }

  void planChangedCard(const SyncLink& link, const FileSide& side, std::size_t k, const std::string& label) {
    links_[k] = link;
    const std::string here = "the card's " + changedFields(link.card, cards_[k].text) + " changed";
    switch (side.how) {
      case FileSide::same:
        return rewriteFile(*side.file, link.card, k, link, uidOfSide(side, link));
      case FileSide::changed:
        if (side.card == cards_[k].text) {
          links_[k] = SyncLink{link.file, side.hash, side.card, side.mapped.uid, side.file->stamp};
        } else if (options_.prefer == Prefer::cards) {
          rewriteFile(*side.file, side.card, k, link, side.mapped.uid);
        } else if (options_.prefer == Prefer::folder) {
          alterCard(k, side, link);
        } else {
          conflict(label, link.file, here, "the file's " + changedFields(link.card, side.card) + " changed");
        }
        return;
      case FileSide::refused:
        refuse(*side.file, side.mapped, "; " + label + " stays as it was");
        if (options_.prefer == Prefer::cards && side.mapped.contentOnly && !side.mapped.group)
          rewriteFile(*side.file, link.card, k, link, side.mapped.uid);
        return;
      case FileSide::removed:
        if (options_.prefer == Prefer::cards) {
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
    const std::string name = cardLabel(0, link.card).substr(7);
    const std::string removal = link.file + " removed: its card " + name + " is gone";
    switch (side.how) {
      case FileSide::same:
        return pendingFileRemovals_.push_back({link, side.file, removal});
      case FileSide::changed:
        if (options_.prefer == Prefer::cards)
          return pendingFileRemovals_.push_back({link, side.file, removal});
        if (options_.prefer == Prefer::folder)
          return addCard(side.card, *side.file, side.hash, side.mapped.uid);
        conflict("the deleted card " + name, link.file, "the card deleted",
                 "the file's " + changedFields(link.card, side.card) + " changed");
        return kept_.push_back(link);
      case FileSide::refused:
        refuse(*side.file, side.mapped);
        if (options_.prefer == Prefer::cards && side.mapped.contentOnly)
          return pendingFileRemovals_.push_back({link, side.file, removal});
        return kept_.push_back(link);
      case FileSide::removed:
        return;
    }
  }

  void linkUnlinked(std::size_t k, const UnlinkedFile& u) {
    linkedCards_[k] = true;
    const std::uint64_t hash = contentHash(u.file->content);
    if (*u.mapped.card == cards_[k].text) {
      links_[k] = SyncLink{u.file->name, hash, *u.mapped.card, u.mapped.uid, u.file->stamp};
    } else {
      rewriteFile(*u.file, *u.mapped.card, k, std::nullopt, u.mapped.uid);
    }
    plan_.links.push_back(cardLabel(numberOf(k), cards_[k].text) + " linked with " + u.file->name);
  }

  // New cards and new files: the pairs that hold the same card are one contact, then those of one
  // company and contact alike in most other fields (the card's side goes across); the other files
  // become cards at the end, the other cards new files.
  void planUnlinked() {
    std::unordered_map<std::string_view, std::vector<std::size_t>> exact;
    std::unordered_map<std::string, std::vector<std::size_t>> named;
    for (std::size_t k = cards_.size(); k-- > 0;) {
      if (linkedCards_[k]) continue;
      exact[std::string_view(cards_[k].text.data(), kTextSize)].push_back(k);
      named[pairKey(cards_[k].text)].push_back(k);
    }
    std::vector<const UnlinkedFile*> unpaired;
    for (const UnlinkedFile& u : unlinkedFiles_) {
      if (u.held) continue;
      if (u.mapped.group) {
        ++plan_.groups;
        continue;
      }
      if (!u.mapped.card) {
        refuse(*u.file, u.mapped);
        continue;
      }
      std::vector<std::size_t>& same = exact[std::string_view(u.mapped.card->data(), kTextSize)];
      while (!same.empty() && linkedCards_[same.back()]) same.pop_back();
      if (same.empty()) {
        unpaired.push_back(&u);
        continue;
      }
      linkUnlinked(same.back(), u);
      same.pop_back();
    }
    for (const UnlinkedFile* u : unpaired) {
      const std::optional<std::size_t> k = likeCard(named[pairKey(*u->mapped.card)], *u->mapped.card);
      if (k) {
        linkUnlinked(*k, *u);
      } else {
        addCard(*u->mapped.card, *u->file, contentHash(u->file->content), u->mapped.uid);
      }
    }
    for (std::size_t k = 0; k < cards_.size(); ++k)
      if (!linkedCards_[k]) newFile(k);
  }

  // Of the unlinked cards of one company and contact, the one most like the file's card.
  std::optional<std::size_t> likeCard(const std::vector<std::size_t>& candidates,
                                      const CardText& file) const {
    std::optional<std::size_t> best;
    int top = -1;
    for (const std::size_t k : candidates) {
      if (linkedCards_[k]) continue;
      const int score = pairingScore(cards_[k].text, file);
      if (score > top || (score == top && best && k < *best)) top = score, best = k;
    }
    return top < 0 ? std::nullopt : best;
  }

  void planRemovals() {
    for (const PendingCardRemoval& r : pendingCardRemovals_)
      plan_.cardRemovals.push_back({numberOf(r.card), r.change, r.link});
    removed_.assign(cards_.size(), false);
    for (const PendingCardRemoval& r : pendingCardRemovals_) removed_[r.card] = true;
    for (const PendingFileRemoval& r : pendingFileRemovals_)
      plan_.fileRemovals.push_back({r.link.file, r.change, r.read, r.link});
  }

  // Deleting every card, or more than half of more than five, looks like an emptied folder (or
  // an emptied card file the other way); a card file none of whose cards is one the folder was
  // synced with looks like the wrong directory. Each is measured against what the last sync
  // linked, and stops the whole sync until --force-delete.
  static bool tooMany(std::size_t removing, std::size_t of) {
    return removing > 0 && (removing == of || (of > 5 && 2 * removing > of));
  }

  void guardTheSides() {
    if (options_.forceDelete) return;
    const std::size_t cards = lastCards_.size();
    const std::size_t files = lastCards_.size() + lastKept_.size();
    const std::string stop = "; nothing written on either side (--force-delete goes ahead)";
    if (tooMany(plan_.cardRemovals.size(), cards))
      guard(std::to_string(plan_.cardRemovals.size()) + " of " + std::to_string(cards) +
            " cards not deleted: their files are gone from the folder (a failed server sync?)" + stop);
    if (tooMany(plan_.fileRemovals.size(), files))
      guard(
          std::to_string(plan_.fileRemovals.size()) + " of " + std::to_string(files) +
          " files not removed: their cards are gone from tfc1 (an emptied card file, or the wrong folder?)" +
          stop);
    const bool anyPaired =
        std::any_of(cardOfLink_.begin(), cardOfLink_.end(), [](std::ptrdiff_t k) { return k != kNewCard; });
    if (cards > 0 && !cards_.empty() && !anyPaired)
      guard("none of the " + std::to_string(cards_.size()) + " cards of tfc1 is one of the " +
            std::to_string(cards) + " the folder was synced with (the wrong directory?)" + stop);
  }

  void guard(const std::string& problem) {
    plan_.problems.push_back(problem);
    plan_.guardHeld = true;
  }

  // A held guard stops the whole sync: neither side changes and the last state stays.
  void holdEverything() {
    plan_.writes.clear();
    plan_.fileRemovals.clear();
    plan_.alterations.clear();
    plan_.cardRemovals.clear();
    plan_.additions.clear();
    plan_.links.clear();
    plan_.state = last_;
  }

  void buildState() {
    std::vector<std::size_t> place(cards_.size(), 0);
    for (std::size_t k = 0; k < cards_.size(); ++k) {
      if (removed_[k] || !links_[k]) continue;
      place[k] = plan_.state.cards.size();
      plan_.state.cards.push_back(*links_[k]);
    }
    for (std::size_t w = 0; w < plan_.writes.size(); ++w) plan_.writes[w].stateCard = place[writeCards_[w]];
    for (std::size_t k = 0; k < plan_.additions.size(); ++k) {
      const auto number = static_cast<std::int32_t>(plan_.state.cards.size() + 1);
      plan_.additions[k].change = cardLabel(number, added_[k].card) + " added from " + added_[k].file;
      plan_.state.cards.push_back(added_[k]);
    }
    plan_.state.kept = kept_;
    plan_.state.setAside = setAside_;
  }

  const SyncState& last_;
  std::vector<SyncLink> lastCards_;  // the last sync's links, renamed files followed
  std::vector<SyncLink> lastKept_;
  const std::vector<CardRecord>& cards_;
  const std::vector<VdirFile>& files_;  // by name
  const SyncOptions& options_;
  const std::function<std::string()>& newUuid_;
  const Reread& reread_;
  std::unordered_map<std::string_view, const VdirFile*> byName_;  // names the files' own
  std::map<std::string, std::uint64_t> setAsideBefore_;
  std::unordered_set<std::string> linkedNames_;
  std::vector<UnlinkedFile> unlinkedFiles_;
  std::unordered_set<std::string_view> unlinkedCards_;  // the cards they hold, once asked
  std::vector<std::ptrdiff_t> cardOfLink_;
  std::vector<bool> linkedCards_;
  std::vector<bool> removed_;
  std::vector<std::optional<SyncLink>> links_;  // by card, once the plan is carried out
  std::vector<std::size_t> writeCards_;         // the card of each write
  std::vector<SyncLink> added_;
  std::vector<SyncLink> kept_;
  std::vector<SyncLink> setAside_;
  std::vector<PendingCardRemoval> pendingCardRemovals_;
  std::vector<PendingFileRemoval> pendingFileRemovals_;
  SyncPlan plan_;
};

}  // namespace

SyncPlan planSync(const SyncState& last, const std::vector<CardRecord>& cards,
                  const std::vector<VdirFile>& files, const SyncOptions& options,
                  const std::function<std::string()>& newUuid, const Reread& reread) {
  return Planner(last, cards, files, options, newUuid, reread).plan();
}

}  // namespace tf
