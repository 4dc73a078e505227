#include "sync/alignment.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tf {

namespace {

// A gap larger than this many pairs is paired in order instead of by the best choice, so that a
// card file changed all over cannot make the sync take minutes.
constexpr std::size_t kMostGapPairs = std::size_t{1} << 22;

// A field that counts in a comparison: equal when both hold the same, empty when it holds nothing.
constexpr int kFilledWeight = 32;

// A field's text less the fill and blanks at its end: what it holds.
std::string_view heldText(const CardText& text, const FieldLayout& layout) {
  std::string_view field(text.data() + layout.offset - kSequenceSize, layout.width);
  while (!field.empty() && (field.back() == '_' || field.back() == ' ')) field.remove_suffix(1);
  return field;
}

struct Likeness {
  int filled = 0;       // fields that hold something in either card
  int filledEqual = 0;  // of those, the ones that hold the same in both
  int emptyBoth = 0;    // fields empty in both
};

Likeness likenessOf(const CardText& a, const CardText& b) {
  Likeness likeness;
  for (const FieldLayout& layout : kFields) {
    const std::string_view x = heldText(a, layout);
    const std::string_view y = heldText(b, layout);
    if (x.empty() && y.empty()) {
      ++likeness.emptyBoth;
    } else {
      ++likeness.filled;
      if (x == y) ++likeness.filledEqual;
    }
  }
  return likeness;
}

int scoreOf(const Likeness& likeness) { return likeness.filledEqual * kFilledWeight + likeness.emptyBoth; }

// A card is who it names: one whose company or contact (not empty) is unchanged is the same
// contact whatever else changed; one whose company and contact both changed is the same only when
// at least half its filled fields are.
bool alikeEnough(const CardText& a, const CardText& b, const Likeness& likeness) {
  for (const Field field : {Field::company, Field::contact}) {
    const std::string_view x = heldText(a, layoutOf(field));
    if (!x.empty() && x == heldText(b, layoutOf(field))) return true;
  }
  return 2 * likeness.filledEqual >= likeness.filled;
}

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// The longest run of `unique` (pairs of places, in the order of the first) whose second places
// rise too (patience sorting: n log n).
Pairs longestRising(const Pairs& unique) {
  std::vector<std::size_t> tails;  // of the runs of each length, the index in `unique` of the best end
  std::vector<std::size_t> before(unique.size(), 0);
  for (std::size_t k = 0; k < unique.size(); ++k) {
    const auto at = std::lower_bound(tails.begin(), tails.end(), unique[k].second,
                                     [&](std::size_t t, std::size_t j) { return unique[t].second < j; });
    if (at != tails.begin()) before[k] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(k);
    } else {
      *at = k;
    }
  }
  Pairs run(tails.size());
  for (std::size_t k = tails.size(), t = tails.empty() ? 0 : tails.back(); k-- > 0; t = before[t])
    run[k] = unique[t];
  return run;
}

// Places of a and b that hold the same id, in order of both, found as a patience diff finds them:
// equal ends taken first, then the ids found once in each part, of which the longest rising run is
// kept, and the parts between those taken again the same way. An id below 0 never matches. The
// work grows as n log n, however much the two lists differ.
Pairs commonRun(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
  struct Part {
    std::size_t a0, a1, b0, b1;
  };
  Pairs found;
  std::vector<Part> parts{{0, a.size(), 0, b.size()}};
  std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> counts;  // per id: in a, in b
  std::unordered_map<std::int64_t, std::size_t> placeInB;
  while (!parts.empty()) {
    Part p = parts.back();
    parts.pop_back();
    while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a0] >= 0 && a[p.a0] == b[p.b0])
      found.emplace_back(p.a0++, p.b0++);
    while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a1 - 1] >= 0 && a[p.a1 - 1] == b[p.b1 - 1])
      found.emplace_back(--p.a1, --p.b1);
    if (p.a0 == p.a1 || p.b0 == p.b1) continue;
    counts.clear();
    placeInB.clear();
    for (std::size_t i = p.a0; i < p.a1; ++i)
      if (a[i] >= 0) ++counts[a[i]].first;
    for (std::size_t j = p.b0; j < p.b1; ++j) {
      const auto at = counts.find(b[j]);
      if (at == counts.end()) continue;
      ++at->second.second;
      placeInB[b[j]] = j;
    }
    Pairs unique;
    for (std::size_t i = p.a0; i < p.a1; ++i) {
      const auto at = a[i] >= 0 ? counts.find(a[i]) : counts.end();
      if (at != counts.end() && at->second.first == 1 && at->second.second == 1)
        unique.emplace_back(i, placeInB[a[i]]);
    }
    const Pairs run = longestRising(unique);
    std::size_t i = p.a0;
    std::size_t j = p.b0;
    for (const auto& [x, y] : run) {
      parts.push_back({i, x, j, y});
      found.emplace_back(x, y);
      i = x + 1;
      j = y + 1;
    }
    if (!run.empty()) parts.push_back({i, p.a1, j, p.b1});
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Each distinct text gets one number (its first place), so the common cards are found on numbers
// no hash can make negative.
void numberTexts(std::span<const std::uint64_t> last, std::span<const std::uint64_t> now,
                 std::vector<std::int64_t>& a, std::vector<std::int64_t>& b) {
  std::unordered_map<std::uint64_t, std::int64_t> ids;
  ids.reserve(last.size());
  const auto id = [&ids](std::uint64_t hash) {
    return ids.emplace(hash, static_cast<std::int64_t>(ids.size())).first->second;
  };
  a.reserve(last.size());
  b.reserve(now.size());
  for (const std::uint64_t hash : last) a.push_back(id(hash));
  for (const std::uint64_t hash : now) b.push_back(id(hash));
}

// Of a run of identical old cards, the first ones are the ones kept: a match moves to the
// earliest identical card that no match before it holds.
void keepFirstOfIdentical(const std::vector<std::int64_t>& a,
                          std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  std::size_t floor = 0;
  for (auto& [i, j] : pairs) {
    while (i > floor && a[i - 1] == a[i]) --i;
    floor = i + 1;
  }
}

// Of identical new cards, the later one is taken as the unchanged one when the card before it can
// then be an alteration: a card altered into a copy of the card after it is still that card.
void keepLastOfIdenticalNew(const std::vector<std::int64_t>& b,
                            std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  for (std::size_t k = pairs.size(); k-- > 0;) {
    const std::size_t limit = k + 1 < pairs.size() ? pairs[k + 1].second : b.size();
    const std::size_t oldBefore = pairs[k].first - (k > 0 ? pairs[k - 1].first + 1 : 0);
    const std::size_t newFloor = k > 0 ? pairs[k - 1].second + 1 : 0;
    std::size_t& j = pairs[k].second;
    while (j + 1 < limit && b[j + 1] == b[j] && j + 1 - newFloor <= oldBefore) ++j;
  }
}

// The texts of one side of a gap, fetched once each.
std::vector<CardText> textsOf(const TextOf& text, const std::vector<std::size_t>& places) {
  std::vector<CardText> texts;
  texts.reserve(places.size());
  for (const std::size_t k : places) texts.push_back(text(k));
  return texts;
}

// Pairs the old cards `olds` with the new cards `news` (each list in card order) in order, each
// pair the most alike; `forced`: every new card (there are no more of them than old ones) is an
// altered old one; otherwise only pairs alike enough are made and the others are deletions and new
// cards. The texts of the shorter list are held, those of the longer fetched once each.
void pairGap(const TextOf& lastText, const TextOf& nowText, const std::vector<std::size_t>& olds,
             const std::vector<std::size_t>& news, bool forced, std::vector<std::ptrdiff_t>& match) {
  const std::size_t a = olds.size();
  const std::size_t b = news.size();
  if (a == 0 || b == 0) return;
  const auto pair = [&](std::size_t x, std::size_t y) {
    match[news[y]] = static_cast<std::ptrdiff_t>(olds[x]);
  };
  const auto alike = [&](const CardText& old, const CardText& now, const Likeness& likeness) {
    return forced || alikeEnough(old, now, likeness);
  };
  if (forced && a == b) {
    for (std::size_t k = 0; k < b; ++k) pair(k, k);
    return;
  }
  if ((a + 1) * (b + 1) > kMostGapPairs) {
    for (std::size_t k = 0; k < std::min(a, b); ++k) {
      const CardText old = lastText(olds[k]);
      const CardText now = nowText(news[k]);
      if (alike(old, now, likenessOf(old, now))) pair(k, k);
    }
    return;
  }
  // best[x][y]: the highest total score of pairing within old [0, x) and new [0, y). The cells
  // are filled a line of the longer list at a time, each line's card fetched once.
  constexpr int kImpossible = -1;
  std::vector<int> best((a + 1) * (b + 1), kImpossible);
  std::vector<char> step((a + 1) * (b + 1), 0);  // 'o' old card dropped, 'n' new card, 'p' pair
  const auto cell = [b](std::size_t x, std::size_t y) { return x * (b + 1) + y; };
  const bool oldsHeld = a <= b;
  const std::vector<CardText> held = oldsHeld ? textsOf(lastText, olds) : textsOf(nowText, news);
  const auto fill = [&](std::size_t x, std::size_t y, const CardText* old, const CardText* now) {
    if (x == 0 && y == 0) {
      best[0] = 0;
      return;
    }
    int top = kImpossible;
    char how = 0;
    // Dropping the old card first on a tie keeps the earlier of identical ones.
    if (x > 0 && best[cell(x - 1, y)] > top) top = best[cell(x - 1, y)], how = 'o';
    if (!forced && y > 0 && best[cell(x, y - 1)] > top) top = best[cell(x, y - 1)], how = 'n';
    if (x > 0 && y > 0 && best[cell(x - 1, y - 1)] != kImpossible) {
      const Likeness likeness = likenessOf(*old, *now);
      if (alike(*old, *now, likeness) && best[cell(x - 1, y - 1)] + scoreOf(likeness) > top)
        top = best[cell(x - 1, y - 1)] + scoreOf(likeness), how = 'p';
    }
    best[cell(x, y)] = top;
    step[cell(x, y)] = how;
  };
  if (oldsHeld) {
    for (std::size_t y = 0; y <= b; ++y) {
      const CardText now = y > 0 ? nowText(news[y - 1]) : CardText{};
      for (std::size_t x = 0; x <= a; ++x) fill(x, y, x > 0 ? &held[x - 1] : nullptr, &now);
    }
  } else {
    for (std::size_t x = 0; x <= a; ++x) {
      const CardText old = x > 0 ? lastText(olds[x - 1]) : CardText{};
      for (std::size_t y = 0; y <= b; ++y) fill(x, y, &old, y > 0 ? &held[y - 1] : nullptr);
    }
  }
  for (std::size_t x = a, y = b; x > 0 || y > 0;) {
    const char how = step[cell(x, y)];
    if (how == 'p') pair(x - 1, y - 1);
    if (how != 'n') --x;
    if (how != 'o') --y;
  }
}

// What names a card at each step of pairing altered cards: its company and contact together,
// then its company, then its contact; -1 when that is empty. A name is known by its hash.
constexpr int kNameSteps = 3;

std::vector<std::int64_t> namesAt(const TextOf& text, const std::vector<std::size_t>& places, int step) {
  std::vector<std::int64_t> names;
  names.reserve(places.size());
  for (const std::size_t k : places) {
    const CardText card = text(k);
    const std::string_view company = heldText(card, layoutOf(Field::company));
    const std::string_view contact = heldText(card, layoutOf(Field::contact));
    const std::size_t companyHash = std::hash<std::string_view>{}(company);
    const std::size_t contactHash = std::hash<std::string_view>{}(contact);
    const std::size_t both = (companyHash * 0x9E3779B97F4A7C15ull) ^ contactHash;
    const bool empty =
        step == 0 ? company.empty() && contact.empty() : (step == 1 ? company : contact).empty();
    const std::size_t name = step == 0 ? both : step == 1 ? companyHash : contactHash;
    names.push_back(empty ? -1 : static_cast<std::int64_t>(name >> 1));
  }
  return names;
}

// Pairs altered old and new cards of one gap: those that keep their company and contact, in order,
// then those that keep their company, then their contact (each the same contact, whatever else
// changed); the rest by the most fields equal. `bounded`: the gap ends at a matched card, so every
// new card in it is an altered old one (new cards come only at the end).
void pairAltered(const TextOf& lastText, const TextOf& nowText, const std::vector<std::size_t>& olds,
                 const std::vector<std::size_t>& news, bool bounded, int step,
                 std::vector<std::ptrdiff_t>& match) {
  if (olds.empty() || news.empty()) return;
  if (step == kNameSteps)
    return pairGap(lastText, nowText, olds, news, bounded && news.size() <= olds.size(), match);
  const std::vector<std::int64_t> a = namesAt(lastText, olds, step);
  const std::vector<std::int64_t> b = namesAt(nowText, news, step);
  std::size_t i = 0;
  std::size_t j = 0;
  const auto between = [&](std::size_t x, std::size_t y, bool ends) {
    if (x == i || y == j) return;
    const std::vector<std::size_t> subOlds(olds.begin() + static_cast<std::ptrdiff_t>(i),
                                           olds.begin() + static_cast<std::ptrdiff_t>(x));
    const std::vector<std::size_t> subNews(news.begin() + static_cast<std::ptrdiff_t>(j),
                                           news.begin() + static_cast<std::ptrdiff_t>(y));
    pairAltered(lastText, nowText, subOlds, subNews, ends, step + 1, match);
  };
  for (const auto& [x, y] : commonRun(a, b)) {
    between(x, y, true);
    match[news[y]] = static_cast<std::ptrdiff_t>(olds[x]);
    i = x + 1;
    j = y + 1;
  }
  between(olds.size(), news.size(), bounded);
}

// A card unchanged but found elsewhere than its old place (moved, not in the common run) is still
// that card: each such text pairs with the first old card of the same text that nothing holds.
std::vector<bool> pairMoved(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b,
                            const std::vector<std::pair<std::size_t, std::size_t>>& anchors,
                            std::vector<std::ptrdiff_t>& match) {
  std::vector<bool> taken(a.size(), false);
  std::vector<bool> anchored(b.size(), false);
  for (const auto& [x, y] : anchors) taken[x] = true, anchored[y] = true;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> free;
  for (std::size_t x = a.size(); x-- > 0;)
    if (!taken[x]) free[a[x]].push_back(x);
  for (std::size_t y = 0; y < b.size(); ++y) {
    if (anchored[y]) continue;
    const auto found = free.find(b[y]);
    if (found == free.end() || found->second.empty()) continue;
    match[y] = static_cast<std::ptrdiff_t>(found->second.back());
    taken[found->second.back()] = true;
    found->second.pop_back();
  }
  return taken;
}

}  // namespace

std::vector<std::ptrdiff_t> alignCards(std::span<const std::uint64_t> last,
                                       std::span<const std::uint64_t> now, const TextOf& lastText,
                                       const TextOf& nowText) {
  std::vector<std::ptrdiff_t> match(now.size(), kNewCard);
  std::vector<std::int64_t> a;
  std::vector<std::int64_t> b;
  numberTexts(last, now, a, b);
  Pairs anchors = commonRun(a, b);
  keepFirstOfIdentical(a, anchors);
  keepLastOfIdenticalNew(b, anchors);
  const std::vector<bool> taken = pairMoved(a, b, anchors, match);
  // The cards between two anchors that no move took.
  const auto gap = [&](std::size_t i, std::size_t x, std::size_t j, std::size_t y) {
    std::vector<std::size_t> olds;
    std::vector<std::size_t> news;
    for (std::size_t k = i; k < x; ++k)
      if (!taken[k]) olds.push_back(k);
    for (std::size_t k = j; k < y; ++k)
      if (match[k] == kNewCard) news.push_back(k);
    return std::pair{olds, news};
  };
  std::size_t i = 0;
  std::size_t j = 0;
  for (const auto& [x, y] : anchors) {
    const auto [olds, news] = gap(i, x, j, y);
    pairAltered(lastText, nowText, olds, news, true, 0, match);
    match[y] = static_cast<std::ptrdiff_t>(x);
    i = x + 1;
    j = y + 1;
  }
  const auto [olds, news] = gap(i, last.size(), j, now.size());
  pairAltered(lastText, nowText, olds, news, false, 0, match);
  return match;
}

std::vector<std::ptrdiff_t> alignCards(std::span<const CardText> last, std::span<const CardText> now) {
  const auto hashes = [](std::span<const CardText> texts) {
    std::vector<std::uint64_t> out;
    for (const CardText& text : texts) {
      std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a: equal texts, equal numbers
      for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      out.push_back(hash);
    }
    return out;
  };
  const std::vector<std::uint64_t> a = hashes(last);
  const std::vector<std::uint64_t> b = hashes(now);
  return alignCards(
      a, b, [&](std::size_t k) { return last[k]; }, [&](std::size_t k) { return now[k]; });
}

}  // namespace tf
