#include "sync/alignment.h"

#include <algorithm>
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

// The longest common subsequence of two lists of card ids (Myers' middle-snake method, in linear
// space), its pairs added to `pairs` in order.
class CommonCards {
 public:
  CommonCards(std::span<const int> a, std::span<const int> b) : a_(a), b_(b) {
    const std::size_t size = 2 * (a.size() + b.size()) + 4;
    forward_.resize(size);
    backward_.resize(size);
  }

  std::vector<std::pair<std::size_t, std::size_t>> pairs() {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    solve(0, a_.size(), 0, b_.size(), found);
    return found;
  }

 private:
  struct Snake {
    std::ptrdiff_t x, y, u, v;
  };

  void solve(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1,
             std::vector<std::pair<std::size_t, std::size_t>>& found) {
    std::vector<std::pair<std::size_t, std::size_t>> suffix;
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) found.emplace_back(a0++, b0++);
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) suffix.emplace_back(--a1, --b1);
    if (a0 < a1 && b0 < b1) {
      const Snake s = middleSnake(a0, a1, b0, b1);
      solve(a0, a0 + static_cast<std::size_t>(s.x), b0, b0 + static_cast<std::size_t>(s.y), found);
      for (std::ptrdiff_t k = 0; k < s.u - s.x; ++k)
        found.emplace_back(a0 + static_cast<std::size_t>(s.x + k), b0 + static_cast<std::size_t>(s.y + k));
      solve(a0 + static_cast<std::size_t>(s.u), a1, b0 + static_cast<std::size_t>(s.v), b1, found);
    }
    found.insert(found.end(), suffix.rbegin(), suffix.rend());
  }

  // The snake in the middle of a shortest edit script of a[a0, a1) into b[b0, b1), in the
  // coordinates of that part.
  Snake middleSnake(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    const auto n = static_cast<std::ptrdiff_t>(a1 - a0);
    const auto m = static_cast<std::ptrdiff_t>(b1 - b0);
    const std::ptrdiff_t delta = n - m;
    const bool odd = (delta & 1) != 0;
    const std::ptrdiff_t offset = n + m + 1;
    const auto A = [&](std::ptrdiff_t i) { return a_[a0 + static_cast<std::size_t>(i)]; };
    const auto B = [&](std::ptrdiff_t j) { return b_[b0 + static_cast<std::size_t>(j)]; };
    const auto at = [&](std::vector<std::ptrdiff_t>& v, std::ptrdiff_t k) -> std::ptrdiff_t& {
      return v[static_cast<std::size_t>(k + offset)];
    };
    // Where a path of d differences in one direction starts on diagonal k: down from k + 1, or
    // right from k - 1, whichever went further.
    const auto reach = [&](std::vector<std::ptrdiff_t>& v, std::ptrdiff_t d, std::ptrdiff_t k) {
      return (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1) : at(v, k - 1) + 1;
    };
    at(forward_, 1) = 0;
    at(backward_, 1) = 0;
    for (std::ptrdiff_t d = 0; d <= (n + m + 1) / 2; ++d) {
      for (std::ptrdiff_t k = -d; k <= d; k += 2) {
        std::ptrdiff_t x = reach(forward_, d, k);
        std::ptrdiff_t y = x - k;
        const std::ptrdiff_t x0 = x, y0 = y;
        while (x < n && y < m && A(x) == B(y)) ++x, ++y;
        at(forward_, k) = x;
        if (odd && k >= delta - (d - 1) && k <= delta + (d - 1) && x + at(backward_, delta - k) >= n)
          return {x0, y0, x, y};
      }
      for (std::ptrdiff_t k = -d; k <= d; k += 2) {
        std::ptrdiff_t x = reach(backward_, d, k);
        std::ptrdiff_t y = x - k;
        const std::ptrdiff_t x0 = x, y0 = y;
        while (x < n && y < m && A(n - 1 - x) == B(m - 1 - y)) ++x, ++y;
        at(backward_, k) = x;
        if (!odd && delta - k >= -d && delta - k <= d && x + at(forward_, delta - k) >= n)
          return {n - x, m - y, n - x0, m - y0};
      }
    }
    return {0, 0, 0, 0};  // not reached: the two halves always meet
  }

  std::span<const int> a_;
  std::span<const int> b_;
  std::vector<std::ptrdiff_t> forward_;
  std::vector<std::ptrdiff_t> backward_;
};

// Each distinct text gets one number, so the common cards are found on numbers.
void numberTexts(std::span<const CardText> last, std::span<const CardText> now, std::vector<int>& a,
                 std::vector<int>& b) {
  std::unordered_map<std::string_view, int> ids;
  const auto id = [&ids](const CardText& text) {
    return ids.emplace(std::string_view(text.data(), text.size()), static_cast<int>(ids.size()))
        .first->second;
  };
  for (const CardText& text : last) a.push_back(id(text));
  for (const CardText& text : now) b.push_back(id(text));
}

// Of a run of identical old cards, the first ones are the ones kept: a match moves to the
// earliest identical card that no match before it holds.
void keepFirstOfIdentical(const std::vector<int>& a,
                          std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  std::size_t floor = 0;
  for (auto& [i, j] : pairs) {
    while (i > floor && a[i - 1] == a[i]) --i;
    floor = i + 1;
  }
}

// Of identical new cards, the later one is taken as the unchanged one when the card before it can
// then be an alteration: a card altered into a copy of the card after it is still that card.
void keepLastOfIdenticalNew(const std::vector<int>& b,
                            std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  for (std::size_t k = pairs.size(); k-- > 0;) {
    const std::size_t limit = k + 1 < pairs.size() ? pairs[k + 1].second : b.size();
    const std::size_t oldBefore = pairs[k].first - (k > 0 ? pairs[k - 1].first + 1 : 0);
    const std::size_t newFloor = k > 0 ? pairs[k - 1].second + 1 : 0;
    std::size_t& j = pairs[k].second;
    while (j + 1 < limit && b[j + 1] == b[j] && j + 1 - newFloor <= oldBefore) ++j;
  }
}

// Pairs the old cards `olds` with the new cards `news` (each list in card order) in order, each
// pair the most alike; `forced`: every new card (there are no more of them than old ones) is an
// altered old one; otherwise only pairs alike enough are made and the others are deletions and new
// cards.
void pairGap(std::span<const CardText> last, std::span<const CardText> now,
             const std::vector<std::size_t>& olds, const std::vector<std::size_t>& news, bool forced,
             std::vector<std::ptrdiff_t>& match) {
  const std::size_t a = olds.size();
  const std::size_t b = news.size();
  if (a == 0 || b == 0) return;
  const auto pair = [&](std::size_t x, std::size_t y) {
    match[news[y]] = static_cast<std::ptrdiff_t>(olds[x]);
  };
  const auto alike = [&](std::size_t x, std::size_t y, const Likeness& likeness) {
    return forced || alikeEnough(last[olds[x]], now[news[y]], likeness);
  };
  if (forced && a == b) {
    for (std::size_t k = 0; k < b; ++k) pair(k, k);
    return;
  }
  if ((a + 1) * (b + 1) > kMostGapPairs) {
    for (std::size_t k = 0; k < std::min(a, b); ++k)
      if (alike(k, k, likenessOf(last[olds[k]], now[news[k]]))) pair(k, k);
    return;
  }
  // best[x][y]: the highest total score of pairing within old [0, x) and new [0, y).
  constexpr int kImpossible = -1;
  std::vector<int> best((a + 1) * (b + 1), kImpossible);
  std::vector<char> step((a + 1) * (b + 1), 0);  // 'o' old card dropped, 'n' new card, 'p' pair
  const auto cell = [b](std::size_t x, std::size_t y) { return x * (b + 1) + y; };
  for (std::size_t x = 0; x <= a; ++x) {
    for (std::size_t y = 0; y <= b; ++y) {
      if (x == 0 && y == 0) {
        best[0] = 0;
        continue;
      }
      int top = kImpossible;
      char how = 0;
      // Dropping the old card first on a tie keeps the earlier of identical ones.
      if (x > 0 && best[cell(x - 1, y)] > top) top = best[cell(x - 1, y)], how = 'o';
      if (!forced && y > 0 && best[cell(x, y - 1)] > top) top = best[cell(x, y - 1)], how = 'n';
      if (x > 0 && y > 0 && best[cell(x - 1, y - 1)] != kImpossible) {
        const Likeness likeness = likenessOf(last[olds[x - 1]], now[news[y - 1]]);
        if (alike(x - 1, y - 1, likeness) && best[cell(x - 1, y - 1)] + scoreOf(likeness) > top)
          top = best[cell(x - 1, y - 1)] + scoreOf(likeness), how = 'p';
      }
      best[cell(x, y)] = top;
      step[cell(x, y)] = how;
    }
  }
  for (std::size_t x = a, y = b; x > 0 || y > 0;) {
    const char how = step[cell(x, y)];
    if (how == 'p') pair(x - 1, y - 1);
    if (how != 'n') --x;
    if (how != 'o') --y;
  }
}

// A card unchanged but found elsewhere than its old place (moved, not in the common run) is still
// that card: each such text pairs with the first old card of the same text that nothing holds.
std::vector<bool> pairMoved(const std::vector<int>& a, const std::vector<int>& b,
                            const std::vector<std::pair<std::size_t, std::size_t>>& anchors,
                            std::vector<std::ptrdiff_t>& match) {
  std::vector<bool> taken(a.size(), false);
  std::vector<bool> anchored(b.size(), false);
  for (const auto& [x, y] : anchors) taken[x] = true, anchored[y] = true;
  std::unordered_map<int, std::vector<std::size_t>> free;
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

std::vector<std::ptrdiff_t> alignCards(std::span<const CardText> last, std::span<const CardText> now) {
  std::vector<std::ptrdiff_t> match(now.size(), kNewCard);
  std::vector<int> a;
  std::vector<int> b;
  numberTexts(last, now, a, b);
  std::vector<std::pair<std::size_t, std::size_t>> anchors = CommonCards(a, b).pairs();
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
    pairGap(last, now, olds, news, news.size() <= olds.size(), match);
    match[y] = static_cast<std::ptrdiff_t>(x);
    i = x + 1;
    j = y + 1;
  }
  const auto [olds, news] = gap(i, last.size(), j, now.size());
  pairGap(last, now, olds, news, false, match);
  return match;
}

}  // namespace tf
