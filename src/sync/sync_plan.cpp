#include "sync/sync_plan.h"

#include <deque>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "interchange/card_texts.h"
#include "interchange/card_values.h"
#include "interchange/vcard.h"
#include "interchange/vcard_document.h"
#include "sync/in_order.h"
#include "sync/name_index.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// Wraps bare text in a blank card record, because the field, label and vCard functions take a
// CardRecord while the sync state holds the text alone.
CardRecord cardOf(const CardText& text) {
  CardRecord card = blankCard();
  card.text = text;
  return card;
}

// A card's company, or its contact when there is no company.
std::string cardName(const CardText& text) {
  const CardRecord card = cardOf(text);
  std::string name = exportedText(card, Field::company);
  if (name.find_first_not_of(' ') == std::string::npos) name = exportedText(card, Field::contact);
  return name;
}

// "card 3 (Acme)": the number and the name.
std::string cardLabel(std::int32_t number, std::string_view name) {
  return "card " + std::to_string(number) + " (" + std::string(name) + ")";
}
std::string cardLabel(std::int32_t number, const CardText& text) { return cardLabel(number, cardName(text)); }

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

// What a file holds as a card, or why it cannot be one. The card's text is at hand only while
// the file's bytes are; a digested file's is read again when it is needed.
struct Mapped {
  bool fits = false;             // it gives a card
  std::uint64_t cardHash = 0;    // of that card's text
  std::optional<CardText> card;  // the text, when at hand
  std::string reason;
  std::string uid;
  bool group = false;        // a group vCard: no contact, and no refusal
  bool contentOnly = false;  // refused for what it holds, not for what it is: it may be set aside
};

std::string uidOf(const Vcard& vcard) {
  const VcardProperty* uid = vcard.find("UID");
  return uid ? std::string(trimTrailing(vcardUnescape(uid->value))) : std::string();
}

// Maps bytes that were read whole.
Mapped mapContent(std::string_view content) {
  Mapped mapped;
  mapped.contentOnly = true;
  const std::vector<Vcard> vcards = parseVcards(content);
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
    if (mapped.reason.empty()) {
      mapped.card = made.card.text;
      mapped.fits = true;
      mapped.cardHash = cardHash(made.card.text);
    }
  }
  return mapped;
}

// Whether a file's bytes were let go once it was digested.
bool letGo(const VdirFile& file) { return file.digest && file.content.empty(); }

// A digest, and the reason it gives no card, as the plan maps files; and back.
Mapped mappedOf(const VdirDigest& digest, const std::string& reason) {
  Mapped mapped;
  mapped.fits = digest.fits;
  mapped.cardHash = digest.cardHash;
  mapped.uid = digest.uid;
  mapped.reason = reason;
  mapped.group = digest.group;
  mapped.contentOnly = digest.contentOnly;
  return mapped;
}

VdirDigest digestOf(const Mapped& mapped) {
  return {.cardHash = mapped.cardHash,
          .uid = mapped.uid,
          .fits = mapped.fits,
          .group = mapped.group,
          .contentOnly = mapped.contentOnly};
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
  return letGo(file) ? mappedOf(*file.digest, file.problemWords) : mapContent(file.content);
}

// The UID a file holds; empty when none, or when it cannot be read as one vCard.
std::string uidOfFile(const VdirFile& file) {
  if (file.problem != VdirProblem::none) return {};
  if (file.digest) return file.digest->uid;
  const std::vector<Vcard> vcards = parseVcards(file.content);
  return vcards.size() == 1 ? uidOf(vcards[0]) : std::string();
}

// How a linked file stands against the last sync.
struct FileSide {
  enum { same, changed, refused, removed } how = same;
  std::uint64_t hash = 0;
  CardText card{};                 // for changed
  Mapped mapped;                   // for refused
  const VdirFile* file = nullptr;  // when it was read
  FileStamp stamp{};               // as the sync found it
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

// The hash of a card's company and contact together.
std::uint64_t pairKey(const CardText& text) {
  const std::size_t company = std::hash<std::string_view>{}(heldText(text, Field::company));
  const std::size_t contact = std::hash<std::string_view>{}(heldText(text, Field::contact));
  return (company * 0x9E3779B97F4A7C15ull) ^ contact;
}

class Planner {
 public:
  Planner(SyncState& last, const LastTexts& lastTexts, const CardSource& cards, std::vector<VdirFile>& files,
          const SyncOptions& options, const std::function<std::string()>& newUuid, const Reread& reread)
      : lastCards_(std::move(last.cards)),
        lastKept_(std::move(last.kept)),
        lastSetAside_(std::move(last.setAside)),
        lastTexts_(lastTexts),
        cards_(cards),
        files_(std::move(files)),
        options_(options),
        newUuid_(newUuid),
        reread_(reread),
        byName_(files_.size(), FileName{&files_}),
        linkOf_(cards.size(), kNoLink) {
    for (const SyncLink& link : lastSetAside_) setAsideBefore_[link.file] = link.fileHash;
  }

  SyncPlan plan() {
    // At most a write, an alteration and a link made a card: room made at once, never grown by
    // steps that hold two copies (room not used is never touched).
    plan_.writes.reserve(cards_.size());
    plan_.alterations.reserve(cards_.size());
    madeLinks_.reserve(cards_.size());
    fillUids();
    mapUnlinkedFiles();
    relinkRenamed();
    holdSharedUids();
    alignWithLastSync();
    for (std::size_t e = 0; e < lastCards_.size(); ++e) planLink(e, cardOfLink_[e]);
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
  // A card's link: one of the last sync's (by its place there), or one made by this sync.
  static constexpr std::uint32_t kNoLink = 0xFFFFFFFF;
  static constexpr std::uint32_t kMadeLink = 0x80000000;

  struct PendingCardRemoval {
    std::size_t card;
    std::size_t link;  // in lastCards_
    std::string change;
  };
  struct PendingFileRemoval {
    SyncLink link;
    FileStamp read;
    std::string change;
  };
  struct UnlinkedFile {
    VdirFile* file;     // digested
    bool held = false;  // shares its UID with another file: not taken as a card
    VdirDigest& digest() const { return *file->digest; }  // what it gives
  };
  // A link made for a file of the folder, which takes the file's name and UID once the plan no
  // longer looks files up by name: a folder's names are held once.
  struct NamedLater {
    std::uint32_t link;  // kMadeLink | its place in madeLinks_, or its place in added_
    std::uint32_t file;  // in files_, with kTakeUid when the link takes the file's UID as well
  };
  static constexpr std::uint32_t kTakeUid = 0x80000000;
  struct FileName {
    const std::vector<VdirFile>* files;
    Spelled operator()(std::size_t k) const { return (*files)[k].name.spelled(); }
  };
  std::int32_t numberOf(std::size_t k) const { return static_cast<std::int32_t>(k + 1); }
  // The hash of a file's bytes: taken as it was read, or (a file made in memory) of what it holds.
  static std::uint64_t hashOf(const VdirFile& file) {
    return file.digest || file.hash != 0 ? file.hash : contentHash(file.content);
  }

  // The card text a file gives: at hand, or read again for a file whose bytes were let go, while it
  // still holds those bytes; nothing when it has changed since.
  std::optional<CardText> textOf(const VdirFile& file, const Mapped& mapped) const {
    if (mapped.card) return mapped.card;
    if (!letGo(file)) return mapContent(file.content).card;
    if (!reread_) return std::nullopt;
    const std::optional<VdirFile> again = reread_(file.name);
    if (!again || again->problem != VdirProblem::none || contentHash(again->content) != file.hash)
      return std::nullopt;
    return mapContent(again->content).card;
  }

  static Mapped changedMeanwhile() {
    Mapped mapped;
    mapped.reason = "changed while the sync ran; left for the next sync";
    return mapped;
  }

  // Whether a name is a link's, the names indexed the first time one is asked about. A link
  // renamed is found under its new name alone.
  bool linked(std::string_view name) {
    if (!linkedNames_) linkedNames_.emplace(lastCards_.size() + lastKept_.size(), LinkName{this});
    return linkedNames_->find(name).has_value() || renamedTo_.count(std::string(name)) != 0;
  }

  // Whether a linked file is in the folder: passed over unread, or read.
  bool present(const SyncLink& l) const { return l.unread || byName_.find(l.file.spelled()).has_value(); }
  const VdirFile* fileNamed(std::string_view name) const {
    const std::optional<std::size_t> found = byName_.find(name);
    return found ? &files_[*found] : nullptr;
  }
  CardText lastText(const SyncLink& link) const { return lastTexts_.text(link.text.at); }
  CardText cardText(std::size_t k) const { return cards_.card(k).text; }

  // A card's label for a line of --verbose, or nothing when the plan gives no such lines.
  std::string describe(const std::function<std::string()>& line) const {
    return options_.describe ? line() : std::string();
  }

  // A link whose text is card k's as the sync leaves it.
  static CardRef ofCard(std::size_t k) { return {CardRef::From::card, k}; }

  void link(std::size_t k, std::size_t e) { linkOf_[k] = static_cast<std::uint32_t>(e); }
  void link(std::size_t k, SyncLink made) {
    linkOf_[k] = kMadeLink | static_cast<std::uint32_t>(madeLinks_.size());
    madeLinks_.push_back(std::move(made));
  }

  // A state of an older version knows no UIDs: each linked file that is there gives its own.
  void fillUids() {
    for (std::vector<SyncLink>* links : {&lastCards_, &lastKept_}) {
      for (SyncLink& l : *links) {
        if (const VdirFile* file = l.uid.empty() ? fileNamed(l.file.spelled()) : nullptr)
          l.uid = uidOfFile(*file);
      }
    }
  }

  void mapUnlinkedFiles() {
    unlinkedFiles_.reserve(files_.size());
    for (VdirFile& file : files_) {
      if (linked(file.name.spelled())) continue;
      if (!file.digest) digestInMemory(file);
      unlinkedFiles_.push_back({&file});
    }
  }

  // What a file not digested gives (a folder made in memory, or a file that could not be read),
  // its bytes kept.
  static void digestInMemory(VdirFile& file) {
    Mapped mapped = mapFile(file);
    file.problemWords = std::move(mapped.reason);
    file.digest = digestOf(mapped);
    if (file.hash == 0) file.hash = contentHash(file.content);  // as hashOf gives it
  }

  // A linked file gone under its name but there under another, with its UID, was renamed (a
  // server or vdirsyncer may name files as it likes): it stays linked, under its new name.
  void relinkRenamed() {
    // The UIDs of the links whose files are gone, each with the one unlinked file that holds it.
    constexpr std::ptrdiff_t kNone = -1;
    constexpr std::ptrdiff_t kMany = -2;
    std::unordered_map<std::string, std::ptrdiff_t> fileOfUid;
    for (const std::vector<SyncLink>* links : {&lastCards_, &lastKept_})
      for (const SyncLink& l : *links)
        if (!l.uid.empty() && !present(l)) fileOfUid.emplace(l.uid.str(), kNone);
    if (fileOfUid.empty()) return;
    for (std::size_t u = 0; u < unlinkedFiles_.size(); ++u) {
      const auto found = fileOfUid.find(unlinkedFiles_[u].digest().uid);
      if (found != fileOfUid.end())
        found->second = found->second == kNone ? static_cast<std::ptrdiff_t>(u) : kMany;
    }
    std::set<std::size_t> renamed;
    for (std::vector<SyncLink>* links : {&lastCards_, &lastKept_}) {
      for (SyncLink& l : *links) {
        if (l.uid.empty() || present(l)) continue;
        const auto found = fileOfUid.find(l.uid.str());
        if (found == fileOfUid.end() || found->second < 0) continue;
        const auto u = static_cast<std::size_t>(found->second);
        if (renamed.count(u)) continue;
        const std::string& name = unlinkedFiles_[u].file->name;
        if (options_.describe) plan_.links.push_back(l.file + " renamed " + name);
        l.file = name;
        renamedTo_.insert(name);
        renamed.insert(u);
      }
    }
    std::size_t kept = 0;
    for (std::size_t u = 0; u < unlinkedFiles_.size(); ++u)
      if (!renamed.count(u)) unlinkedFiles_[kept++] = unlinkedFiles_[u];
    unlinkedFiles_.resize(kept);
  }

  // Two files that hold one UID are one contact twice: both are named, and neither of them that
  // is not linked already becomes a card.
  void holdSharedUids() {
    // Each a link present, or an unlinked file.
    std::vector<std::pair<const SyncLink*, const UnlinkedFile*>> held;
    held.reserve(lastCards_.size() + lastKept_.size() + unlinkedFiles_.size());
    for (const std::vector<SyncLink>* links : {&lastCards_, &lastKept_})
      for (const SyncLink& l : *links)
        if (!l.uid.empty() && present(l)) held.emplace_back(&l, nullptr);
    for (const UnlinkedFile& u : unlinkedFiles_)
      if (!u.digest().uid.empty()) held.emplace_back(nullptr, &u);
    const auto uidOf = [&held](std::size_t k) {
      return held[k].first ? held[k].first->uid.spelled() : Spelled(held[k].second->digest().uid);
    };
    const auto nameOf = [&held](std::size_t k) {
      return held[k].first ? held[k].first->file.str() : held[k].second->file->name.str();
    };
    std::vector<std::pair<std::size_t, std::size_t>> twice;
    { const NameIndex<decltype(uidOf)> uids(held.size(), uidOf, &twice); }
    if (twice.empty()) return;
    std::map<std::string, std::vector<std::string>> shared;
    for (const auto& [first, again] : twice) {
      std::vector<std::string>& files = shared[std::string(uidOf(first).view())];
      if (files.empty()) files.push_back(nameOf(first));
      files.push_back(nameOf(again));
    }
    for (auto& [uid, files] : shared) {
      std::sort(files.begin(), files.end());
      std::string list;
      for (const std::string& name : files) list += (list.empty() ? "" : " and ") + name;
      plan_.problems.push_back(list + " hold one UID (" + uid +
                               "); none of them is taken as a new card until one is removed");
      ++plan_.refusals;
      for (UnlinkedFile& u : unlinkedFiles_)
        if (u.digest().uid == uid) u.held = true;
    }
  }

  bool unlinkedFileHolds(std::uint64_t hash) {
    if (unlinkedCards_.empty())
      for (const UnlinkedFile& u : unlinkedFiles_)
        if (!u.held && u.digest().fits) unlinkedCards_.insert(u.digest().cardHash);
    return unlinkedCards_.count(hash) != 0;
  }

  // Which card each link of the last sync is now. A card paired with a link whose file is gone,
  // that a new file holds exactly, is that file's card (a sync that stopped after adding it).
  void alignWithLastSync() {
    linkedCards_.assign(cards_.size(), false);
    if (lastCards_.empty() || cards_.size() == 0) {  // nothing to align: a lost state, or an empty side
      cardOfLink_.assign(lastCards_.size(), kNewCard);
      return;
    }
    std::vector<std::uint64_t> lastHashes;
    lastHashes.reserve(lastCards_.size());
    for (const SyncLink& l : lastCards_) lastHashes.push_back(l.cardHash);
    std::vector<std::uint64_t> nowHashes;
    nowHashes.reserve(cards_.size());
    for (std::size_t k = 0; k < cards_.size(); ++k) nowHashes.push_back(cards_.hash(k));
    const std::vector<std::ptrdiff_t> match = alignCards(
        lastHashes, nowHashes, [&](std::size_t e) { return lastText(lastCards_[e]); },
        [&](std::size_t k) { return cardText(k); });
    cardOfLink_.assign(lastCards_.size(), kNewCard);
    for (std::size_t k = 0; k < match.size(); ++k) {
      if (match[k] == kNewCard) continue;
      const SyncLink& l = lastCards_[static_cast<std::size_t>(match[k])];
      if (l.cardHash != nowHashes[k] && !present(l) && unlinkedFileHolds(nowHashes[k])) continue;
      cardOfLink_[static_cast<std::size_t>(match[k])] = static_cast<std::ptrdiff_t>(k);
    }
    for (const std::ptrdiff_t k : cardOfLink_)
      if (k != kNewCard) linkedCards_[static_cast<std::size_t>(k)] = true;
  }

  FileSide fileSide(const SyncLink& l) const {
    FileSide side;
    if (l.unread) {  // its figures are those of the last sync
      side.hash = l.fileHash;
      side.stamp = l.stamp;
      return side;
    }
    side.file = fileNamed(l.file.spelled());
    if (!side.file) {
      side.how = FileSide::removed;
      return side;
    }
    side.stamp = side.file->stamp;
    if (side.file->skipped) {
      side.hash = l.fileHash;
      return side;
    }
    if (side.file->problem == VdirProblem::none) {
      side.hash = hashOf(*side.file);
      if (side.hash == l.fileHash) return side;
    }
    side.mapped = mapFile(*side.file);
    if (!side.mapped.fits) {
      side.how = FileSide::refused;
    } else if (side.mapped.cardHash != l.cardHash) {
      const std::optional<CardText> text = textOf(*side.file, side.mapped);
      if (!text) {
        side.how = FileSide::refused;
        side.mapped = changedMeanwhile();
      } else {
        side.how = FileSide::changed;
        side.card = *text;
      }
    }
    return side;  // a file that reads as the same card is no change, whatever its bytes
  }

  std::string uidOfSide(const FileSide& side, const SyncLink& l) const {
    return side.how == FileSide::same && side.hash == l.fileHash ? l.uid.str() : side.mapped.uid;
  }

  // A file that cannot be a card for what it holds is reported the first time and whenever it
  // changes; while it stays as it was it is only counted, set aside. One that cannot be read, or
  // is no plain file, is reported every time.
  void refuse(const VdirFile& file, const Mapped& mapped, const std::string& after = "") {
    if (mapped.contentOnly) {
      const std::uint64_t hash = hashOf(file);
      setAside_.push_back({file.name, hash, 0, mapped.uid});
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

  // Reports changes on both sides that no preference settles. The caller keeps the old link, so
  // the next sync finds the same difference and reports it again.
  void conflict(const std::string& label, const std::string& file, const std::string& here,
                const std::string& there) {
    plan_.problems.push_back("conflict: " + label + " and " + file + ": " + here + " here, " + there +
                             " there; both left as they are (--prefer cards or --prefer folder settles it)");
    ++plan_.conflicts;
  }

  std::string label(std::size_t k) const { return cardLabel(numberOf(k), cardText(k)); }

  void write(FileWrite w) { plan_.writes.push_back(w); }

  // How a write is told for --verbose, when the plan gives lines: made from it as it is printed.
  void describeWrite(FileWrite& w, WriteSaid said) const {
    if (options_.describe) w.said = said;
  }

  // Rewrites a file from card k: only what the card changed from the last sync's text of the link
  // (`from`), or from what the file holds (none). `linked`: the card's link is one of the last
  // sync's, kept until the file is written, and given `uid`; else the caller makes it. Its hash is
  // known once it is written.
  void rewriteFile(const FileStamp& read, CardRef from, std::size_t k, bool linked,
                   const std::string& uid = {}) {
    FileWrite w;
    describeWrite(w, WriteSaid::rewrittenFrom);
    w.replaces = true;
    if (linked) {
      // The link holds the figures of the file as read until it is written. Left unwritten, the file
      // is no longer as read, and so the next sync reads it whatever the link says.
      lastCards_[linkOf_[k]].stamp = read;
    } else {
      plan_.readStamps.push_back(read);
      w.read = static_cast<std::int32_t>(plan_.readStamps.size() - 1);
    }
    w.card = static_cast<std::uint32_t>(k);
    w.from = from;
    w.linked = linked;
    w.cardHash = cards_.hash(k);
    w.text = ofCard(k);
    if (linked) lastCards_[linkOf_[k]].uid = uid;
    write(w);
  }

  void newFile(std::size_t k) {
    std::string uuid = newUuid_();
    while (fileNamed(uuid + ".vcf") || linked(uuid + ".vcf")) uuid = newUuid_();
    std::string name = uuid + ".vcf";
    FileWrite w;
    describeWrite(w, WriteSaid::writtenFor);
    w.card = static_cast<std::uint32_t>(k);
    w.cardHash = cards_.hash(k);
    w.text = ofCard(k);
    write(w);
    link(k, SyncLink{std::move(name), 0, 0, std::move(uuid), {}, {}});
  }

  // A link that follows its file as this sync found it, to card k. Its name stays as it is: the
  // sync's sets of names look at it.
  void follow(SyncLink& l, const FileSide& side, std::uint64_t card, std::size_t k) {
    l.fileHash = side.hash;
    l.cardHash = card;
    l.uid = side.mapped.uid;
    l.stamp = side.stamp;
    l.text = ofCard(k);
  }

  // The card altered from its file: the link follows the file, in place.
  void alterCard(std::size_t k, const FileSide& side, std::size_t e) {
    SyncLink& l = lastCards_[e];
    CardAlteration alteration{numberOf(k), -1, describe([&] { return label(k) + " altered from " + l.file; }),
                              false, static_cast<std::uint32_t>(k)};
    if (!side.file || !letGo(*side.file)) {
      alteration.held = static_cast<std::int32_t>(plan_.alteredCards.size());
      plan_.alteredCards.push_back(cardOf(side.card));
    }
    plan_.alterations.push_back(std::move(alteration));
    follow(l, side, cardHash(side.card), k);
    link(k, e);
  }

  // A card added from a file, of `card` (its text, when at hand). The text is held only while
  // the file's bytes are; else the file is read again when the card is added. Its link takes the
  // file's name later, and its UID as well with `takeUid` (else it has `uid`).
  void addCard(const std::optional<CardText>& text, std::uint64_t card, const VdirFile& file,
               std::uint64_t hash, std::string uid, bool takeUid = false) {
    CardAddition addition;
    if (text && !letGo(file)) {
      addition.held = static_cast<std::int32_t>(plan_.addedTexts.size());
      plan_.addedTexts.push_back(*text);
    }
    if (options_.describe && text) {  // its line made once it is numbered
      plan_.additionNames.emplace_back(cardName(*text));
      addition.line = static_cast<std::int32_t>(plan_.additionNames.size() - 1);
    }
    plan_.additions.push_back(std::move(addition));
    nameLater(static_cast<std::uint32_t>(added_.size()), file, takeUid);
    added_.push_back(SyncLink{{}, hash, card, std::move(uid), file.stamp, {}});
  }

  void nameLater(std::uint32_t link, const VdirFile& file, bool takeUid) {
    namedLater_.push_back(
        {link, static_cast<std::uint32_t>(&file - files_.data()) | (takeUid ? kTakeUid : 0)});
  }

  // Each link made for a file takes its name and UID, once nothing looks a file up by name.
  void nameTheMadeLinks() {
    for (NamedLater& n : namedLater_) {
      SyncLink& l = n.link & kMadeLink ? madeLinks_[n.link & ~kMadeLink] : added_[n.link];
      VdirFile& file = files_[n.file & ~kTakeUid];
      l.file = std::move(file.name);
      if (n.file & kTakeUid) l.uid = std::move(file.digest->uid);
    }
    namedLater_ = {};
  }

  void planLink(std::size_t e, std::ptrdiff_t at) {
    SyncLink& l = lastCards_[e];
    const FileSide side = fileSide(l);
    if (at == kNewCard) return planDeletedCard(l, side);
    const auto k = static_cast<std::size_t>(at);
    if (cards_.hash(k) != l.cardHash) return planChangedCard(e, side, k);
    switch (side.how) {
      case FileSide::same:
        l.fileHash = side.hash;
        l.stamp = side.stamp;
        l.text = ofCard(k);
        return link(k, e);
      case FileSide::changed:
        return alterCard(k, side, e);
      case FileSide::refused:
        refuse(*side.file, side.mapped, "; " + label(k) + " stays as it was");
        return link(k, e);
      case FileSide::removed:
        pendingCardRemovals_.push_back({k, e, label(k) + " removed: " + l.file + " is gone from the folder"});
        return;
    }
  }

  void planChangedCard(std::size_t e, const FileSide& side, std::size_t k) {
    SyncLink& l = lastCards_[e];
    link(k, e);
    const auto here = [&] { return "the card's " + changedFields(lastText(l), cardText(k)) + " changed"; };
    switch (side.how) {
      case FileSide::same:
        return rewriteFile(side.stamp, l.text, k, true, uidOfSide(side, l));
      case FileSide::changed:
        if (cardHash(side.card) == cards_.hash(k)) {
          follow(l, side, cards_.hash(k), k);
        } else if (options_.prefer == Prefer::cards) {
          rewriteFile(side.stamp, CardRef{}, k, true, side.mapped.uid);
        } else if (options_.prefer == Prefer::folder) {
          alterCard(k, side, e);
        } else {
          conflict(label(k), l.file, here(),
                   "the file's " + changedFields(lastText(l), side.card) + " changed");
        }
        return;
      case FileSide::refused:
        refuse(*side.file, side.mapped, "; " + label(k) + " stays as it was");
        if (options_.prefer == Prefer::cards && side.mapped.contentOnly && !side.mapped.group)
          rewriteFile(side.stamp, l.text, k, true, side.mapped.uid);
        return;
      case FileSide::removed:
        if (options_.prefer == Prefer::cards) {
          newFile(k);
        } else if (options_.prefer == Prefer::folder) {
          pendingCardRemovals_.push_back(
              {k, e, label(k) + " removed: " + l.file + " is gone from the folder"});
        } else {
          conflict(label(k), l.file, here(), "the file removed");
        }
        return;
    }
  }

  // A card gone from the card file: its file goes too, unless the file changed meanwhile.
  void planDeletedCard(const SyncLink& l, const FileSide& side) {
    const auto name = [&] { return cardLabel(0, lastText(l)).substr(7); };
    const auto removal = [&] {
      return describe([&] { return l.file + " removed: its card " + name() + " is gone"; });
    };
    switch (side.how) {
      case FileSide::same:
        return pendingFileRemovals_.push_back({l, side.stamp, removal()});
      case FileSide::changed:
        if (options_.prefer == Prefer::cards)
          return pendingFileRemovals_.push_back({l, side.stamp, removal()});
        if (options_.prefer == Prefer::folder)
          return addCard(side.card, cardHash(side.card), *side.file, side.hash, side.mapped.uid);
        conflict("the deleted card " + name(), l.file, "the card deleted",
                 "the file's " + changedFields(lastText(l), side.card) + " changed");
        return kept_.push_back(l);
      case FileSide::refused:
        refuse(*side.file, side.mapped);
        if (options_.prefer == Prefer::cards && side.mapped.contentOnly)
          return pendingFileRemovals_.push_back({l, side.stamp, removal()});
        return kept_.push_back(l);
      case FileSide::removed:
        return;
    }
  }

  // Card k and an unlinked file are one contact: linked, the file rewritten when its card is not
  // the same (its hash and figures are known once it is written).
  void linkUnlinked(std::size_t k, const UnlinkedFile& u) {
    linkedCards_[k] = true;
    if (options_.describe) plan_.links.push_back(label(k) + " linked with " + u.file->name);
    nameLater(kMadeLink | static_cast<std::uint32_t>(madeLinks_.size()), *u.file, true);
    if (u.digest().cardHash == cards_.hash(k)) {
      link(k, SyncLink{{}, hashOf(*u.file), cards_.hash(k), {}, u.file->stamp, ofCard(k)});
    } else {
      rewriteFile(u.file->stamp, CardRef{}, k, false);
      link(k, SyncLink{});
    }
  }

  // New cards and new files: the pairs that hold the same card are one contact, then those of one
  // company and contact alike in most other fields (the card's side goes across); the other files
  // become cards at the end, the other cards new files.
  void planUnlinked() {
    const bool anyFile = std::any_of(unlinkedFiles_.begin(), unlinkedFiles_.end(),
                                     [](const UnlinkedFile& u) { return !u.held && u.digest().fits; });
    CardsByKey exact;
    if (anyFile) exact = unlinkedCardsBy([this](std::size_t k) { return cards_.hash(k); });
    std::vector<const UnlinkedFile*> unpaired;
    for (const UnlinkedFile& u : unlinkedFiles_) {
      if (u.held) continue;
      if (u.digest().group) {
        ++plan_.groups;
        continue;
      }
      if (!u.digest().fits) {
        refuse(*u.file, mappedOf(u.digest(), u.file->problemWords));
        continue;
      }
      const std::optional<std::size_t> same = exact.firstUnlinked(u.digest().cardHash, linkedCards_);
      if (!same) {
        unpaired.push_back(&u);
        continue;
      }
      linkUnlinked(*same, u);
    }
    exact = {};
    // The cards still unlinked by their company and contact, for the files no card holds exactly.
    CardsByKey named;
    if (!unpaired.empty()) named = unlinkedCardsBy([this](std::size_t k) { return pairKey(cardText(k)); });
    plan_.additions.reserve(plan_.additions.size() + unpaired.size());
    added_.reserve(added_.size() + unpaired.size());
    namedLater_.reserve(namedLater_.size() + unpaired.size());
    for (const UnlinkedFile* u : unpaired) {
      // A file whose bytes were let go is read again only when a card may be its contact, or for
      // its line: else its card is read when it is added.
      std::optional<CardText> text;
      if (!named.cards.empty() || !letGo(*u->file) || options_.describe) {
        text = textOf(*u->file, Mapped{});
        if (!text) {
          refuse(*u->file, changedMeanwhile());
          continue;
        }
        if (const std::optional<std::size_t> k = likeCard(named.of(pairKey(*text)), *text)) {
          linkUnlinked(*k, *u);
          continue;
        }
      }
      addCard(text, u->digest().cardHash, *u->file, hashOf(*u->file), {}, true);
    }
    const auto unlinked =
        static_cast<std::size_t>(std::count(linkedCards_.begin(), linkedCards_.end(), false));
    madeLinks_.reserve(madeLinks_.size() + unlinked);
    plan_.writes.reserve(plan_.writes.size() + unlinked);
    for (std::size_t k = 0; k < cards_.size(); ++k)
      if (!linkedCards_[k]) newFile(k);
  }

  // Cards found by a key of each (its hash, its company and contact): a sorted table of 16 bytes a
  // card, where a map of a list for each key would cost ten times as much.
  struct CardsByKey {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> cards;  // key and card, in order
    std::vector<std::uint32_t> taken;  // at the first of each key: how many of its cards are linked

    std::span<const std::pair<std::uint64_t, std::uint32_t>> of(std::uint64_t key) const {
      const auto first = std::lower_bound(cards.begin(), cards.end(), std::pair{key, std::uint32_t{0}});
      auto last = first;
      while (last != cards.end() && last->first == key) ++last;
      return {first, last};
    }

    // The first card of `key` not yet linked (the first in tfc1), taken.
    std::optional<std::size_t> firstUnlinked(std::uint64_t key, const std::vector<bool>& linked) {
      const auto first = std::lower_bound(cards.begin(), cards.end(), std::pair{key, std::uint32_t{0}});
      if (first == cards.end() || first->first != key) return std::nullopt;
      const auto g = static_cast<std::size_t>(first - cards.begin());
      std::size_t at = g + taken[g];
      while (at < cards.size() && cards[at].first == key && linked[cards[at].second]) ++at;
      taken[g] = static_cast<std::uint32_t>(at - g);
      if (at == cards.size() || cards[at].first != key) return std::nullopt;
      ++taken[g];
      return cards[at].second;
    }
  };

  template <class KeyOf>
  CardsByKey unlinkedCardsBy(KeyOf keyOf) const {
    CardsByKey by;
    by.cards.reserve(static_cast<std::size_t>(std::count(linkedCards_.begin(), linkedCards_.end(), false)));
    for (std::size_t k = 0; k < cards_.size(); ++k)
      if (!linkedCards_[k]) by.cards.emplace_back(keyOf(k), static_cast<std::uint32_t>(k));
    std::sort(by.cards.begin(), by.cards.end());
    by.taken.assign(by.cards.size(), 0);
    return by;
  }

  // Of the unlinked cards of one company and contact, the one most like the file's card.
  std::optional<std::size_t> likeCard(std::span<const std::pair<std::uint64_t, std::uint32_t>> candidates,
                                      const CardText& file) const {
    std::optional<std::size_t> best;
    int top = -1;
    for (const auto& [key, k] : candidates) {
      if (linkedCards_[k]) continue;
      const int score = pairingScore(cardText(k), file);
      if (score > top || (score == top && best && k < *best)) top = score, best = k;
    }
    return top < 0 ? std::nullopt : best;
  }

  void planRemovals() {
    for (const PendingCardRemoval& r : pendingCardRemovals_)
      plan_.cardRemovals.push_back({numberOf(r.card), r.change, lastCards_[r.link]});
    removed_.assign(cards_.size(), false);
    for (const PendingCardRemoval& r : pendingCardRemovals_) removed_[r.card] = true;
    for (PendingFileRemoval& r : pendingFileRemovals_)
      plan_.fileRemovals.push_back({r.link.file, std::move(r.change), r.read, std::move(r.link)});
    pendingFileRemovals_.clear();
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
    if (cards > 0 && cards_.size() > 0 && !anyPaired)
      guard("none of the " + std::to_string(cards_.size()) + " cards of tfc1 is one of the " +
            std::to_string(cards) + " the folder was synced with (the wrong directory?)" + stop);
  }

  void guard(const std::string& problem) {
    plan_.problems.push_back(problem);
    plan_.guardHeld = true;
  }

  // A held guard stops the whole sync: neither side changes and the last state stays as it is.
  void holdEverything() {
    plan_.writes.clear();
    plan_.fileRemovals.clear();
    plan_.alterations.clear();
    plan_.cardRemovals.clear();
    plan_.additions.clear();
    plan_.links.clear();
  }

  // The links in card order, each card's text known by the number it then has in tfc1: one past
  // the cards before it that stay; the added cards after them all. The links are moved into
  // place in the vector that holds them when their order allows, since a copy of the state is
  // the largest thing a sync of many cards holds.
  void buildState() {
    nameTheMadeLinks();
    files_ = {};
    std::vector<std::uint32_t> place(cards_.size(), 0);
    std::vector<std::uint32_t> kept;  // the cards that keep a link, in order
    kept.reserve(cards_.size());
    std::uint32_t number = 0;
    for (std::size_t k = 0; k < cards_.size(); ++k) {
      if (removed_[k]) continue;
      ++number;
      place[k] = number;  // for now, its number in tfc1
      if (linkOf_[k] == kNoLink) continue;
      SyncLink& l = linkAt(linkOf_[k]);
      if (l.text.from == CardRef::From::card) l.text.at = number;
      kept.push_back(static_cast<std::uint32_t>(k));
    }
    for (std::size_t w = 0; w < plan_.writes.size(); ++w) {
      FileWrite& write = plan_.writes[w];
      write.text.at = place[plan_.writes[w].card];
    }
    for (std::size_t i = 0; i < kept.size(); ++i) place[kept[i]] = static_cast<std::uint32_t>(i);
    for (std::size_t w = 0; w < plan_.writes.size(); ++w)
      plan_.writes[w].stateCard = place[plan_.writes[w].card];
    for (CardAlteration& a : plan_.alterations) a.stateCard = place[a.card];
    std::vector<SyncLink>& state = plan_.state.cards;
    state = movedInPlace(kept);
    for (std::size_t k = 0; k < plan_.additions.size(); ++k) {
      ++number;
      added_[k].text = {CardRef::From::card, number};
      plan_.additions[k].number = static_cast<std::int32_t>(number);
    }
    if (state.empty()) {
      state = std::move(added_);
    } else {
      state.reserve(state.size() + added_.size());
      for (SyncLink& l : added_) state.push_back(std::move(l));
    }
    plan_.state.kept = std::move(kept_);
    plan_.state.setAside = std::move(setAside_);
  }

  SyncLink& linkAt(std::uint32_t of) { return of & kMadeLink ? madeLinks_[of & ~kMadeLink] : lastCards_[of]; }

  // The links of `kept`'s cards, in order, moved within one vector rather than copied.
  std::vector<SyncLink> movedInPlace(const std::vector<std::uint32_t>& kept) {
    return joinedInOrder(lastCards_, madeLinks_, kept.size(), [&](std::size_t i) {
      const std::uint32_t of = linkOf_[kept[i]];
      return std::pair{(of & kMadeLink) != 0, static_cast<std::size_t>(of & ~kMadeLink)};
    });
  }

  std::vector<SyncLink> lastCards_;  // the last sync's links, renamed files followed; reused in place
  std::vector<SyncLink> lastKept_;
  std::vector<SyncLink> lastSetAside_;
  const LastTexts& lastTexts_;
  const CardSource& cards_;
  std::vector<VdirFile> files_;  // by name
  const SyncOptions& options_;
  const std::function<std::string()>& newUuid_;
  const Reread& reread_;
  NameIndex<FileName> byName_;  // names the files' own
  std::map<std::string, std::uint64_t> setAsideBefore_;
  // The names of the last links, indexed once asked for, and those the links renamed took. A new
  // file's random name is checked against these, not against the other new ones.
  struct LinkName {
    const Planner* planner;
    Spelled operator()(std::size_t k) const {
      const std::size_t cards = planner->lastCards_.size();
      return (k < cards ? planner->lastCards_[k] : planner->lastKept_[k - cards]).file.spelled();
    }
  };
  std::optional<NameIndex<LinkName>> linkedNames_;
  std::unordered_set<std::string> renamedTo_;
  std::vector<UnlinkedFile> unlinkedFiles_;
  std::unordered_set<std::uint64_t> unlinkedCards_;  // the cards they hold, once asked
  std::vector<std::ptrdiff_t> cardOfLink_;
  std::vector<bool> linkedCards_;
  std::vector<bool> removed_;
  std::vector<std::uint32_t> linkOf_;  // by card: its link, once the plan is carried out
  std::vector<SyncLink> madeLinks_;
  std::vector<SyncLink> added_;
  std::vector<NamedLater> namedLater_;  // the links that take a file's name
  std::vector<SyncLink> kept_;
  std::vector<SyncLink> setAside_;
  std::vector<PendingCardRemoval> pendingCardRemovals_;
  std::vector<PendingFileRemoval> pendingFileRemovals_;
  SyncPlan plan_;
};

}  // namespace

SyncPlan planSync(SyncState last, const LastTexts& lastTexts, const CardSource& cards,
                  std::vector<VdirFile> files, const SyncOptions& options,
                  const std::function<std::string()>& newUuid, const Reread& reread) {
  return Planner(last, lastTexts, cards, files, options, newUuid, reread).plan();
}

namespace {

// The card a link's file gives, read again now: nothing when the file is no longer the bytes, or
// the card, the link was made from.
std::optional<CardRecord> cardOfLinkedFile(const SyncLink& link, const Reread& reread) {
  const std::optional<VdirFile> again = reread ? reread(link.file) : std::nullopt;
  if (!again || again->problem != VdirProblem::none || contentHash(again->content) != link.fileHash)
    return std::nullopt;
  const Mapped mapped = mapContent(again->content);
  if (!mapped.card || mapped.cardHash != link.cardHash) return std::nullopt;
  return cardOf(*mapped.card);
}

}  // namespace

std::optional<CardRecord> addedCard(const SyncPlan& plan, std::size_t k, const Reread& reread) {
  const CardAddition& addition = plan.additions.at(k);
  if (addition.held >= 0) return cardOf(plan.addedTexts.at(static_cast<std::size_t>(addition.held)));
  return cardOfLinkedFile(plan.state.cards.at(plan.state.cards.size() - plan.additions.size() + k), reread);
}

void digestVdirFile(VdirFile& file) {
  Mapped mapped = mapContent(file.content);
  file.problemWords = std::move(mapped.reason);
  file.digest = digestOf(mapped);
  std::string().swap(file.content);
}

std::optional<CardRecord> alteredCard(const SyncPlan& plan, const CardAlteration& alteration,
                                      const Reread& reread) {
  if (alteration.held >= 0) return plan.alteredCards.at(static_cast<std::size_t>(alteration.held));
  return cardOfLinkedFile(plan.state.cards.at(alteration.stateCard), reread);
}

std::string additionLine(const SyncPlan& plan, std::size_t k) {
  const CardAddition& addition = plan.additions.at(k);
  if (addition.line < 0) return {};
  // The added cards' links are the state's last, in the order of the additions.
  const SyncLink& link = plan.state.cards.at(plan.state.cards.size() - plan.additions.size() + k);
  return cardLabel(addition.number,
                   plan.additionNames.at(static_cast<std::size_t>(addition.line)).spelled()) +
         " added from " + link.file;
}

std::string writeLine(const SyncPlan& plan, const FileWrite& write, const CardSource& cards) {
  if (write.said == WriteSaid::own)
    return write.line >= 0 ? plan.writeLines.at(static_cast<std::size_t>(write.line)) : std::string();
  const std::string label = cardLabel(static_cast<std::int32_t>(write.card + 1), cards.card(write.card).text);
  return nameOf(plan, write) + (write.said == WriteSaid::writtenFor ? " written for " : " rewritten from ") +
         label;
}

std::optional<std::string> writtenContent(const FileWrite& write, const SyncPlan& plan,
                                          const CardSource& cards, const LastTexts& lastTexts,
                                          VcardVersion format, std::string_view current) {
  const CardRecord card =
      write.to >= 0 ? plan.cards.at(static_cast<std::size_t>(write.to)) : cards.card(write.card);
  if (!write.replaces) return newCardVcard(card, format, plan.state.cards.at(write.stateCard).uid.spelled());
  CardText from{};
  if (write.from.from == CardRef::From::held) {
    from = plan.heldTexts.at(write.from.at);
  } else if (write.from.from == CardRef::From::last) {
    from = lastTexts.text(write.from.at);
  } else {
    VdirFile file;
    file.content = std::string(current);
    const Mapped mapped = mapFile(file);
    if (!mapped.card) return std::nullopt;
    from = *mapped.card;
  }
  return rewrittenVcard(std::string(current), cardOf(from), card);
}

void linkWritten(SyncLink& link, const FileWrite& write, std::uint64_t fileHash, const FileStamp& figures) {
  link.fileHash = fileHash;
  link.cardHash = write.cardHash;
  link.text = write.text;
  link.stamp = figures;
}

}  // namespace tf
