#include "engine/SimilarNames.h"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <numeric>
#include <unordered_map>

#include "engine/ParallelFor.h"
#include "engine/ScanWorker.h"
#include "engine/SelfScan.h"
#include "engine/Text.h"

namespace quillane {

std::u16string NameKey(std::string_view name, bool without_extension) {
  if (without_extension) {
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
  }
  std::u16string key;
  key.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(name, i, cp);
    if (n == 0) {
      key.push_back(static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(name[i])));
      i += 1;
      continue;
    }
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    if (cp >= 0x10000) {
      cp -= 0x10000;
      key.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      key.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      key.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return key;
}

namespace {

// The longer string as s, the shorter as t (p as s on equal lengths), without their longest
// common prefix and then their longest common suffix.
void TrimCommon(std::u16string_view p, std::u16string_view q, std::u16string_view& s,
                std::u16string_view& t) {
  s = p.size() >= q.size() ? p : q;
  t = p.size() >= q.size() ? q : p;
  size_t prefix = 0;
  while (prefix < t.size() && s[prefix] == t[prefix])
    ++prefix;
  s.remove_prefix(prefix);
  t.remove_prefix(prefix);
  size_t suffix = 0;
  while (suffix < t.size() && s[s.size() - 1 - suffix] == t[t.size() - 1 - suffix])
    ++suffix;
  s.remove_suffix(suffix);
  t.remove_suffix(suffix);
}

}  // namespace

int32_t NameDistance(std::u16string_view p, std::u16string_view q) {
  std::u16string_view s, t;
  TrimCommon(p, q, s, t);
  if (t.empty()) return static_cast<int32_t>(s.size());
  const size_t m = t.size();
  thread_local std::vector<int32_t> row;
  row.resize(m + 1);
  std::iota(row.begin(), row.end(), 0);
  for (size_t i = 1; i <= s.size(); ++i) {
    int32_t diag = static_cast<int32_t>(i - 1);
    int32_t left = static_cast<int32_t>(i);
    for (size_t j = 1; j <= m; ++j) {
      int32_t cost;
      if (s[i - 1] == t[j - 1] || (i > 1 && j > 1 && s[i - 1] == t[j - 2] && t[j - 1] == s[i - 2]))
        cost = diag;
      else
        cost = 1 + std::min({left, diag, row[j]});
      diag = row[j];
      row[j] = cost;
      left = cost;
    }
  }
  return row[m];
}

namespace {

// NameDistance of two trimmed keys, the shorter (t) of 1 to 64 units, by Myers' bit-vector
// method. The recurrence is the edit distance's, with a match widened: a cell costs nothing when
// its letters are equal or when they and the letters before them are crossed. Matches only
// feed the diagonal, so adjacent cells still differ by at most one and the bit-vector method
// holds with the widened match vector of each column.
int32_t BitVectorDistance(std::u16string_view s, std::u16string_view t) {
  // Per letter, the positions of t holding it: direct for Latin-1, in a short list otherwise.
  thread_local std::array<uint64_t, 256> latin{};
  std::array<std::pair<char16_t, uint64_t>, 64> others;
  size_t other_count = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    const char16_t c = t[k];
    const uint64_t bit = uint64_t{1} << k;
    if (c < 256) {
      latin[c] |= bit;
      continue;
    }
    size_t o = 0;
    while (o < other_count && others[o].first != c)
      ++o;
    if (o == other_count) others[other_count++] = {c, 0};
    others[o].second |= bit;
  }
  auto positions = [&](char16_t c) -> uint64_t {
    if (c < 256) return latin[c];
    for (size_t o = 0; o < other_count; ++o)
      if (others[o].first == c) return others[o].second;
    return 0;
  };
  const uint64_t last = uint64_t{1} << (t.size() - 1);
  uint64_t vp = ~uint64_t{0}, vn = 0, before = 0;
  auto score = static_cast<int32_t>(t.size());
  for (char16_t c : s) {
    const uint64_t here = positions(c);
    // t[k] == c, or t[k - 1] == c and t[k] == the letter of s before c.
    const uint64_t eq = here | ((here << 1) & before);
    before = here;
    const uint64_t xv = eq | vn;
    const uint64_t xh = (((eq & vp) + vp) ^ vp) | eq;
    uint64_t hp = vn | ~(xh | vp);
    uint64_t hn = vp & xh;
    if (hp & last)
      ++score;
    else if (hn & last)
      --score;
    hp = hp << 1 | 1;  // the first row counts up: D(0, j) = j
    hn <<= 1;
    vp = hn | ~(xv | hp);
    vn = hp & xv;
  }
  for (char16_t c : t)
    if (c < 256) latin[c] = 0;
  return score;
}

}  // namespace

int32_t NameDistanceWithin(std::u16string_view p, std::u16string_view q, int32_t limit) {
  if (static_cast<int64_t>(std::max(p.size(), q.size()) - std::min(p.size(), q.size())) > limit)
    return limit + 1;
  std::u16string_view s, t;
  TrimCommon(p, q, s, t);
  if (t.empty()) return std::min(static_cast<int32_t>(s.size()), limit + 1);
  if (t.size() <= 64) return std::min(BitVectorDistance(s, t), limit + 1);
  // Every cell of the recurrence is at least |i - j|, each is a monotone function of its
  // neighbours, and no row has a smaller minimum than the row before; so the cells outside the
  // band |i - j| <= limit may be taken as limit + 1, and a row above the limit ends the search.
  // The result is the distance itself whenever that is within the limit.
  const int32_t cap = limit + 1;
  const auto m = static_cast<int32_t>(t.size());
  thread_local std::vector<int32_t> row;
  row.assign(static_cast<size_t>(m) + 1, cap);
  for (int32_t j = 0; j <= std::min(m, limit); ++j)
    row[static_cast<size_t>(j)] = j;
  for (int32_t i = 1; i <= static_cast<int32_t>(s.size()); ++i) {
    int32_t from = std::max(1, i - limit), to = std::min(m, i + limit);
    int32_t diag = from == 1 ? (i - 1 <= limit ? i - 1 : cap) : row[static_cast<size_t>(from - 1)];
    int32_t left = from == 1 ? (i <= limit ? i : cap) : cap;
    if (from > 1) row[static_cast<size_t>(from - 1)] = cap;  // left the band
    int32_t row_min = left;
    for (int32_t j = from; j <= to; ++j) {
      int32_t up = row[static_cast<size_t>(j)];
      int32_t cost;
      if (s[static_cast<size_t>(i - 1)] == t[static_cast<size_t>(j - 1)] ||
          (i > 1 && j > 1 && s[static_cast<size_t>(i - 1)] == t[static_cast<size_t>(j - 2)] &&
           t[static_cast<size_t>(j - 1)] == s[static_cast<size_t>(i - 2)]))
        cost = diag;
      else
        cost = std::min(cap, 1 + std::min({left, diag, up}));
      diag = up;
      row[static_cast<size_t>(j)] = cost;
      left = cost;
      row_min = std::min(row_min, cost);
    }
    if (row_min > limit) return cap;
  }
  return std::min(row[static_cast<size_t>(m)], cap);
}

double NameSimilarity(std::u16string_view p, std::u16string_view q) {
  size_t m = std::max(p.size(), q.size());
  if (m == 0) return 1.0;
  return 1.0 - static_cast<double>(NameDistance(p, q)) / static_cast<double>(m);
}

// ---- candidate pairs ----
//
// Why the index never loses a pair. Let D be NameDistance, and let the letter distance of two
// keys be max(|S|, |T|) less the number of letters they share (counted with repetition). The
// letter distance never exceeds D: it is at most 0 for a matching letter and at most 1 for a
// costed step, it adds up over concatenated pieces, and a run of free transpositions with the
// costed step before it turns cX into Xe, X e or Y s into Y (one letter apart) depending on
// which neighbour the costed step came from. So keys that reach the threshold (D <= k, the
// longer of length M) share at least M - k letters. By the prefix-filtering principle (two sets
// that share t elements have, in one global order, their first |set| - t + 1 elements in
// common somewhere), an inverted index of each key's rarest letters finds every such pair. Where
// M - k is not positive, the pairs are tried by length alone.

NameCandidates::NameCandidates(const std::vector<std::u16string>& keys, double threshold,
                               Search search)
    : keys_(keys), threshold_(threshold), exact_(threshold >= 1.0), search_(search) {
  const size_t n = keys.size();
  for (const auto& k : keys)
    max_length_ = std::max(max_length_, k.size());
  // The length tests, asked for every candidate and every pair scored, are looked up.
  max_distance_.resize(max_length_ + 1);
  partner_lengths_.resize(max_length_ + 1);
  for (size_t m = 0; m <= max_length_; ++m) {
    max_distance_[m] = ComputeMaxDistance(m);
    partner_lengths_[m] = ComputePartnerLengths(m);
  }
  if (exact_) {
    std::unordered_map<std::u16string_view, uint32_t> groups;
    key_group_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      auto [it, added] = groups.emplace(keys[i], static_cast<uint32_t>(same_key_.size()));
      if (added) same_key_.emplace_back();
      same_key_[it->second].push_back(i);
      key_group_[i] = it->second;
    }
    return;
  }

  // Tokens: the key's letters (UTF-16 units), the k-th repetition of a letter being a token of
  // its own. They are made twice, once to count them and once to rank them: cheaper than
  // keeping them.
  std::vector<char16_t> units;
  auto for_each_token = [&](const std::u16string& k, auto&& take) {
    units.assign(k.begin(), k.end());
    std::sort(units.begin(), units.end());
    for (size_t at = 0, occurrence = 0; at < units.size(); ++at) {
      occurrence = at > 0 && units[at] == units[at - 1] ? occurrence + 1 : 0;
      take(units[at], occurrence);
    }
  };
  // Per letter that occurs (its slot), by occurrence: how many keys hold the token, and later
  // its rank.
  std::vector<uint32_t> slot_of(size_t{1} << 16, UINT32_MAX);
  std::vector<char16_t> unit_of;
  std::vector<std::vector<uint32_t>> by_slot;
  for (uint32_t i = 0; i < n; ++i) {
    for_each_token(keys[i], [&](char16_t unit, size_t occurrence) {
      uint32_t& slot = slot_of[unit];
      if (slot == UINT32_MAX) {
        slot = static_cast<uint32_t>(by_slot.size());
        by_slot.emplace_back();
        unit_of.push_back(unit);
      }
      std::vector<uint32_t>& counts = by_slot[slot];
      if (counts.size() <= occurrence) counts.resize(occurrence + 1, 0);
      ++counts[occurrence];
    });
  }
  // Rare tokens first; of equally rare ones, by letter, then occurrence.
  struct Ranked {
    uint32_t count;
    char16_t unit;
    uint32_t occurrence;
  };
  std::vector<Ranked> order;
  for (uint32_t slot = 0; slot < by_slot.size(); ++slot)
    for (uint32_t occurrence = 0; occurrence < by_slot[slot].size(); ++occurrence)
      order.push_back({by_slot[slot][occurrence], unit_of[slot], occurrence});
  std::sort(order.begin(), order.end(), [](const Ranked& x, const Ranked& y) {
    if (x.count != y.count) return x.count < y.count;
    return x.unit != y.unit ? x.unit < y.unit : x.occurrence < y.occurrence;
  });
  for (uint32_t r = 0; r < order.size(); ++r)
    by_slot[slot_of[order[r].unit]][order[r].occurrence] = r;
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> postings(order.size());
  tokens_.resize(n);
  prefix_.assign(n, -1);
  by_length_.resize(max_length_ + 1);
  for (uint32_t i = 0; i < n; ++i) {
    std::vector<uint32_t>& t = tokens_[i];
    t.reserve(keys[i].size());
    for_each_token(keys[i], [&](char16_t unit, size_t occurrence) {
      t.push_back(by_slot[slot_of[unit]][occurrence]);
    });
    std::sort(t.begin(), t.end());
    size_t low, high;
    PartnerLengths(keys[i].size(), low, high);
    int32_t need = INT32_MAX;
    for (size_t len = low; len <= high; ++len)
      need = std::min(need, MinSharedTokens(std::max(keys[i].size(), len)));
    if (need <= 0 || low > high) {
      if (low <= high) by_length_[keys[i].size()].push_back(i);  // tried by length alone
      continue;
    }
    int32_t p = static_cast<int32_t>(t.size()) - need + 1;
    prefix_[i] = std::max(p, 0);
    for (int32_t r = 0; r < prefix_[i]; ++r)
      postings[t[static_cast<size_t>(r)]].emplace_back(static_cast<uint32_t>(keys[i].size()), i);
  }
  // Only partners of a length that passes the length test are looked at.
  postings_.resize(postings.size());
  for (size_t r = 0; r < postings.size(); ++r) {
    auto& list = postings[r];
    std::sort(list.begin(), list.end());
    Postings& index = postings_[r];
    if (list.empty()) continue;
    index.first_length = list.front().first;
    index.starts.assign(list.back().first - index.first_length + 2, 0);
    for (const auto& [length, record] : list) {
      ++index.starts[length - index.first_length + 1];
      index.records.push_back(record);
    }
    std::partial_sum(index.starts.begin(), index.starts.end(), index.starts.begin());
    std::vector<std::pair<uint32_t, uint32_t>>().swap(list);
  }
  // Records in the length lists also need every record of their window.
  all_by_length_.resize(max_length_ + 1);
  for (uint32_t i = 0; i < n; ++i)
    all_by_length_[keys[i].size()].push_back(i);
  records_shorter_than_.assign(max_length_ + 2, 0);
  for (size_t len = 0; len <= max_length_; ++len)
    records_shorter_than_[len + 1] = records_shorter_than_[len] + all_by_length_[len].size();
  // Letter counts in 62 buckets of four bits (saturating at 15), in 32 bytes: a cheap lower
  // bound of the letter distance, half a cache line per record. The letters most used in these
  // keys have a bucket each, so the bound is the letter distance itself for most pairs; the
  // rarer ones share the last buckets. Keys of 255 units or more (not a file name) get no
  // counts and are never filtered this way (SketchRoom).
  {
    std::unordered_map<char16_t, uint64_t> uses;
    for (const auto& k : keys)
      for (char16_t unit : k)
        ++uses[unit];
    std::vector<std::pair<uint64_t, char16_t>> by_use;
    by_use.reserve(uses.size());
    for (const auto& [unit, count] : uses)
      by_use.emplace_back(count, unit);
    std::sort(by_use.begin(), by_use.end(), [](const auto& x, const auto& y) {
      return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    constexpr size_t kOwn = kBuckets - kSharedBuckets;
    bucket_of_.resize(size_t{1} << 16);
    for (size_t unit = 0; unit < bucket_of_.size(); ++unit)
      bucket_of_[unit] = static_cast<uint8_t>(kOwn + unit % kSharedBuckets);
    for (size_t b = 0; b < kOwn && b < by_use.size(); ++b)
      bucket_of_[by_use[b].second] = static_cast<uint8_t>(b);
  }
  whole_letters_.assign(n, 0);
  place_.assign(n, 0);
  sketch_by_length_.resize(max_length_ + 1);
  tiny_by_length_.resize(max_length_ + 1);
  for (size_t len = 0; len <= max_length_; ++len) {
    const std::vector<uint32_t>& records = all_by_length_[len];
    sketch_by_length_[len].assign(records.size(), Sketch{});
    tiny_by_length_[len].reserve(records.size());
    for (uint32_t k = 0; k < records.size(); ++k) {
      const uint32_t i = records[k];
      place_[i] = k;
      Sketch& sketch = sketch_by_length_[len][k];
      if (len < 255) {
        std::array<uint8_t, kBuckets> counts{};
        bool whole = true;
        for (char16_t unit : keys[i]) {
          const size_t bucket = bucket_of_[unit];
          whole = whole && bucket < kBuckets - kSharedBuckets && counts[bucket] < 15;
          if (counts[bucket] < 15) ++counts[bucket];
        }
        whole_letters_[i] = whole ? 1 : 0;
        for (size_t b = 0; b < kBuckets; b += 2)
          sketch[b / 2] = static_cast<uint8_t>(counts[b] | counts[b + 1] << 4);
      }
      tiny_by_length_[len].push_back(Fold(sketch));
    }
  }
}

namespace {

// The sum of |a - b| over the four-bit counts of two N-byte sketches: all their bytes but the
// last, which is not a count.
template <size_t N>
class NibbleDifference {
  static constexpr size_t kVectors = N / 16;
  static_assert(N % 16 == 0);

 public:
  explicit NibbleDifference(const std::array<uint8_t, N>& a) {
#if defined(__SSE2__)
    // The low and high nibbles are summed apart.
    nibble_ = _mm_set1_epi8(0x0F);
    last_ = _mm_set_epi8(0, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15);
    for (size_t v = 0; v < kVectors; ++v) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + 16 * v));
      const __m128i mask = v + 1 == kVectors ? last_ : nibble_;
      low_[v] = _mm_and_si128(x, mask);
      high_[v] = _mm_and_si128(_mm_srli_epi16(x, 4), mask);
    }
#else
    a_ = a;
#endif
  }
  uint32_t To(const std::array<uint8_t, N>& b) const {
#if defined(__SSE2__)
    __m128i d = _mm_setzero_si128();
    for (size_t v = 0; v < kVectors; ++v) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + 16 * v));
      const __m128i mask = v + 1 == kVectors ? last_ : nibble_;
      d = _mm_add_epi64(
          d, _mm_add_epi64(_mm_sad_epu8(low_[v], _mm_and_si128(x, mask)),
                           _mm_sad_epu8(high_[v], _mm_and_si128(_mm_srli_epi16(x, 4), mask))));
    }
    return static_cast<uint32_t>(_mm_cvtsi128_si32(d) + _mm_extract_epi16(d, 4));
#else
    uint32_t sad = 0;
    for (size_t k = 0; k + 1 < N; ++k) {
      const int p = a_[k] & 15, q = b[k] & 15, r = a_[k] >> 4, s = b[k] >> 4;
      sad += static_cast<uint32_t>((p > q ? p - q : q - p) + (r > s ? r - s : s - r));
    }
    return sad;
#endif
  }

 private:
#if defined(__SSE2__)
  __m128i nibble_, last_, low_[kVectors], high_[kVectors];
#else
  std::array<uint8_t, N> a_;
#endif
};

using SketchDifference = NibbleDifference<32>;

// The sum of |a - b| over the sixteen four-bit counts of two eight-byte values.
uint32_t TinySad(uint64_t a, uint64_t b) {
  uint32_t sad = 0;
  for (int shift = 0; shift < 64; shift += 4) {
    const int p = static_cast<int>(a >> shift & 15), q = static_cast<int>(b >> shift & 15);
    sad += static_cast<uint32_t>(p > q ? p - q : q - p);
  }
  return sad;
}

// TinySad of one value against four at once.
class TinyDifference {
 public:
  explicit TinyDifference(uint64_t a) : a_(a) {
#if defined(__SSE2__)
    nibble_ = _mm_set1_epi8(0x0F);
    const __m128i x = _mm_set1_epi64x(static_cast<long long>(a));
    low_ = _mm_and_si128(x, nibble_);
    high_ = _mm_and_si128(_mm_srli_epi16(x, 4), nibble_);
#endif
  }
  // Bit k set when TinySad(a, b[k]) <= within, for k < 4; within < 32768.
  unsigned QuadWithin(const uint64_t* b, uint32_t within) const {
#if defined(__SSE2__)
    // Each 64-bit half of a pair's sum holds one record's sum (at most 240); packed to 16 bits
    // they sit in the even words, in the order of the records.
    const __m128i sums = _mm_packs_epi32(PairSums(b), PairSums(b + 2));
    const __m128i over = _mm_cmpgt_epi16(sums, _mm_set1_epi16(static_cast<int16_t>(within)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(over));
    // Bit 4k of the mask is record k's.
    return (~mask & 1) | (~mask >> 3 & 2) | (~mask >> 6 & 4) | (~mask >> 9 & 8);
#else
    unsigned pass = 0;
    for (unsigned k = 0; k < 4; ++k)
      if (TinySad(a_, b[k]) <= within) pass |= 1u << k;
    return pass;
#endif
  }
  uint32_t To(uint64_t b) const {
    return TinySad(a_, b);
  }

 private:
#if defined(__SSE2__)
  __m128i PairSums(const uint64_t* b) const {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return _mm_add_epi64(_mm_sad_epu8(low_, _mm_and_si128(x, nibble_)),
                         _mm_sad_epu8(high_, _mm_and_si128(_mm_srli_epi16(x, 4), nibble_)));
  }
  __m128i nibble_, low_, high_;
#endif
  uint64_t a_;
};

}  // namespace

NameCandidates::Tiny NameCandidates::Fold(const Sketch& sketch) {
  // Bucket b joins bucket b % 16; the sums are capped like the counts.
  std::array<uint8_t, 16> counts{};
  for (size_t b = 0; b < kBuckets; ++b) {
    const uint8_t byte = sketch[b / 2];
    const int count = b % 2 == 0 ? byte & 15 : byte >> 4;
    counts[b % 16] = static_cast<uint8_t>(std::min(15, counts[b % 16] + count));
  }
  Tiny tiny = 0;
  for (size_t b = 0; b < counts.size(); ++b)
    tiny |= Tiny{counts[b]} << (4 * b);
  return tiny;
}

int64_t NameCandidates::SketchRoom(size_t own, size_t other) const {
  // Keys of 255 units or more have no counts.
  if (own >= 255 || other >= 255) return INT64_MAX;
  // Letters merged into buckets, and counts capped, can only hide differences, so the sketch
  // test never exceeds the letter distance, which never exceeds the name distance. With the
  // bucket totals being the key lengths, the larger of the two one-sided differences is (sum of
  // |a - b| + |length difference|) / 2; capped counts make the sum smaller, never larger. So the
  // test is (sum + difference) / 2 <= limit, that is sum <= 2 * limit + 1 - difference.
  return 2 * int64_t{max_distance_[std::max(own, other)]} + 1 -
         static_cast<int64_t>(own > other ? own - other : other - own);
}

void NameCandidates::Scan(uint32_t i, Tiny folded, size_t length, size_t first,
                          std::vector<uint32_t>& out) const {
  const std::vector<uint32_t>& records = all_by_length_[length];
  const int64_t room = SketchRoom(keys_[i].size(), length);
  if (room == INT64_MAX) {
    out.insert(out.end(), records.begin() + static_cast<ptrdiff_t>(first), records.end());
    return;
  }
  if (room < 0) return;
  // The folded counts differ by no more than the full ones, so they are read first, for every
  // record; the full ones only for the few that pass.
  const auto within = static_cast<uint32_t>(room);
  const Tiny* tiny = tiny_by_length_[length].data();
  const Sketch* sketch = sketch_by_length_[length].data();
  const uint32_t* record = records.data();
  const size_t count = records.size();
  const TinyDifference tiny_difference(folded);
  const SketchDifference difference(SketchOf(i, keys_[i].size()));
  auto test = [&](size_t k) {
    if (difference.To(sketch[k]) <= within) out.push_back(record[k]);
  };
  size_t k = first;
  for (; k + 4 <= count; k += 4)
    for (unsigned pass = tiny_difference.QuadWithin(tiny + k, within); pass != 0; pass &= pass - 1)
      test(k + static_cast<size_t>(std::countr_zero(pass)));
  for (; k < count; ++k)
    if (tiny_difference.To(tiny[k]) <= within) test(k);
}

std::span<const uint32_t> NameCandidates::Postings::OfLength(size_t length) const {
  if (length < first_length || length - first_length + 1 >= starts.size()) return {};
  const size_t k = length - first_length;
  return std::span<const uint32_t>(records).subspan(starts[k], starts[k + 1] - starts[k]);
}

size_t NameCandidates::Postings::CountOfLengths(size_t low, size_t high) const {
  if (starts.empty()) return 0;
  const size_t last = first_length + starts.size() - 2;
  low = std::max<size_t>(low, first_length);
  high = std::min(high, last);
  if (low > high) return 0;
  return starts[high - first_length + 1] - starts[low - first_length];
}

void NameCandidates::PartnerLengths(size_t length, size_t& low, size_t& high) const {
  const auto [from, to] =
      length < partner_lengths_.size() ? partner_lengths_[length] : ComputePartnerLengths(length);
  low = from;
  high = to;
}

std::pair<uint32_t, uint32_t> NameCandidates::ComputePartnerLengths(size_t length) const {
  // The length test: the shorter key's length over the longer's must reach the threshold; two
  // empty keys pass it.
  if (length == 0) return {0, 0};
  size_t low = length;
  while (low > 1 && static_cast<double>(low - 1) / static_cast<double>(length) >= threshold_)
    --low;
  size_t high = length;
  while (high < max_length_ &&
         static_cast<double>(length) / static_cast<double>(high + 1) >= threshold_)
    ++high;
  return {static_cast<uint32_t>(low), static_cast<uint32_t>(high)};
}

int32_t NameCandidates::MaxDistance(size_t longer_length) const {
  return longer_length < max_distance_.size() ? max_distance_[longer_length]
                                              : ComputeMaxDistance(longer_length);
}

int32_t NameCandidates::ComputeMaxDistance(size_t longer_length) const {
  if (longer_length == 0) return 0;
  int32_t d = 0;
  while (static_cast<size_t>(d) < longer_length &&
         1.0 - static_cast<double>(d + 1) / static_cast<double>(longer_length) >= threshold_)
    ++d;
  return d;
}

int32_t NameCandidates::MinSharedTokens(size_t longer_length) const {
  return static_cast<int32_t>(longer_length) - MaxDistance(longer_length);
}

bool NameCandidates::MayReach(uint32_t i, uint32_t j) const {
  if (exact_) return keys_[i] == keys_[j];
  int32_t need = MinSharedTokens(std::max(keys_[i].size(), keys_[j].size()));
  if (need <= 0) return true;
  // Shared tokens of two ascending lists.
  const std::vector<uint32_t>& a = tokens_[i];
  const std::vector<uint32_t>& b = tokens_[j];
  int32_t shared = 0;
  for (size_t x = 0, y = 0; x < a.size() && y < b.size();) {
    if (a[x] == b[y]) {
      ++shared;
      ++x;
      ++y;
    } else if (a[x] < b[y]) {
      ++x;
    } else {
      ++y;
    }
  }
  return shared >= need;
}

NameCandidates::Scratch NameCandidates::NewScratch() const {
  Scratch scratch;
  scratch.seen.assign(keys_.size(), UINT32_MAX);
  return scratch;
}

const std::vector<uint32_t>& NameCandidates::For(uint32_t i, Scratch& scratch) const {
  std::vector<uint32_t>& out = scratch.out;
  std::vector<uint32_t>& seen = scratch.seen;
  out.clear();
  if (exact_) {
    for (uint32_t j : same_key_[key_group_[i]])
      if (j > i) out.push_back(j);
    return out;
  }
  const size_t length = keys_[i].size();
  size_t low, high;
  PartnerLengths(length, low, high);
  if (low > high) return out;
  // Partners of a length that passes the length test, after i: a run of each length's list.
  auto later = [&](size_t len) {
    const auto& list = all_by_length_[len];
    return static_cast<size_t>(std::upper_bound(list.begin(), list.end(), i) - list.begin());
  };
  // Each length's run comes out ascending; the runs are merged a pair at a time.
  bool sorted = false;
  auto scan = [&] {
    std::vector<size_t>& bounds = scratch.bounds;
    bounds.assign(1, 0);
    const Tiny folded = Fold(SketchOf(i, length));
    for (size_t len = low; len <= high; ++len) {
      Scan(i, folded, len, later(len), out);
      if (out.size() > bounds.back()) bounds.push_back(out.size());
    }
    std::vector<uint32_t>& other = scratch.merged;
    while (bounds.size() > 2) {
      other.resize(out.size());
      size_t kept = 0;
      for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
        const size_t mid = bounds[r + 1], end = r + 2 < bounds.size() ? bounds[r + 2] : mid;
        std::merge(out.begin() + static_cast<ptrdiff_t>(bounds[r]),
                   out.begin() + static_cast<ptrdiff_t>(mid),
                   out.begin() + static_cast<ptrdiff_t>(mid),
                   out.begin() + static_cast<ptrdiff_t>(end),
                   other.begin() + static_cast<ptrdiff_t>(bounds[r]));
        bounds[++kept] = end;
      }
      bounds.resize(kept + 1);
      std::swap(out, other);
    }
    sorted = true;
  };
  if (prefix_[i] < 0 || search_ == Search::kScan) {
    // Not filterable (or asked to scan): every record of a length that passes the length test.
    scan();
  } else {
    // The index is used where its postings of the prefix tokens are fewer than the records of
    // the partner lengths by a margin (a posting costs random reads of the partner's sketch and
    // seen mark, a scanned record a sequential read). Both counts take in the records before i.
    const std::vector<uint32_t>& t = tokens_[i];
    size_t visits = 0;
    for (int32_t r = 0; r < prefix_[i]; ++r)
      visits += postings_[t[static_cast<size_t>(r)]].CountOfLengths(low, high);
    const size_t scanned = records_shorter_than_[high + 1] - records_shorter_than_[low];
    if (search_ == Search::kCheaper && scanned <= kScanPerVisit * visits) {
      scan();
    } else {
      const SketchDifference difference(SketchOf(i, length));
      // A partner of this key length, each record once, by the sketch test.
      auto add = [&](uint32_t j, size_t len) {
        if (seen[j] == i) return;
        seen[j] = i;
        const int64_t room = SketchRoom(length, len);
        if (room == INT64_MAX || (room >= 0 && difference.To(SketchOf(j, len)) <= room))
          out.push_back(j);
      };
      for (int32_t r = 0; r < prefix_[i]; ++r) {
        const Postings& list = postings_[t[static_cast<size_t>(r)]];
        for (size_t len = low; len <= high; ++len) {
          const std::span<const uint32_t> run = list.OfLength(len);
          for (auto it = std::upper_bound(run.begin(), run.end(), i); it != run.end(); ++it)
            add(*it, len);
        }
      }
      for (size_t len = low; len <= high; ++len) {
        const auto& list = by_length_[len];
        for (auto it = std::upper_bound(list.begin(), list.end(), i); it != list.end(); ++it)
          add(*it, len);
      }
    }
  }
  // Where the sketches lumped letters together, the letters themselves are compared.
  if (whole_letters_[i])
    std::erase_if(out, [&](uint32_t j) { return !whole_letters_[j] && !MayReach(i, j); });
  else
    std::erase_if(out, [&](uint32_t j) { return !MayReach(i, j); });
  if (!sorted) std::sort(out.begin(), out.end());
  return out;
}

// ---- the two methods ----

void CompareSimilarNames(ScanContext& context) {
  ScanResult& results = context.results;
  auto& files = results.files;
  const size_t n = files.size();
  const double threshold = static_cast<double>(context.options.similarity) / 100.0;
  const bool exact = context.options.similarity == 100.0f;
  const bool same_ext_only = context.options.same_extension_only;
  std::vector<std::u16string> keys(n);
  for (size_t i = 0; i < n; ++i)
    keys[i] = NameKey(files[i]->Name(), context.options.ignore_extensions);
  NameCandidates candidates(keys, exact ? 1.0 : threshold);

  // Records are taken a block at a time: the threads find the candidates of its records and
  // apply the cheap tests that depend on the names alone, while one of them scores and joins
  // the pairs of the block before, in the order of the plain loop (whether a pair is scored at
  // all depends on the groups so far, so the costlier tests wait for that).
  constexpr uint32_t kBlock = 256;
  const unsigned workers = std::max(1u, context.processors);
  ParallelFor parallel(workers);
  std::vector<NameCandidates::Scratch> scratch;
  for (unsigned w = 0; w < parallel.Threads(); ++w)
    scratch.push_back(candidates.NewScratch());
  std::vector<std::vector<uint32_t>> partners(kBlock), earlier_partners(kBlock);
  // Whether each record has a group yet, kept next to the join (the records are far apart).
  std::vector<uint8_t> grouped(n);
  for (size_t i = 0; i < n; ++i)
    grouped[i] = files[i]->group != nullptr ? 1 : 0;

  auto find = [&](uint32_t i, unsigned worker, std::vector<uint32_t>& found) {
    found.clear();
    if (context.stop.stop_requested()) return;
    const FileRecord& a = *files[i];
    // The candidates already pass the length test.
    for (uint32_t j : candidates.For(i, scratch[worker])) {
      if (a.self_scan_entry != 0 || same_ext_only) {
        const FileRecord& b = *files[j];
        if (same_ext_only && !a.SameExt(b)) continue;
        if (!MayCompare(a, b)) continue;
      }
      found.push_back(j);
    }
  };
  auto join = [&](uint32_t from, uint32_t to, const std::vector<std::vector<uint32_t>>& found) {
    for (uint32_t i = from; i < to; ++i) {
      if (context.StopRequested()) return;
      context.SetRecordProgress(i, n);
      for (uint32_t j : found[i - from]) {
        if (grouped[i] && grouped[j]) continue;
        size_t longer = std::max(keys[i].size(), keys[j].size());
        double s;
        if (exact) {
          s = keys[i] == keys[j] ? 1.0 : 0.0;
        } else {
          // The distance only matters up to the most that still reaches the threshold.
          context.counters.compared_pairs.fetch_add(1, std::memory_order_relaxed);
          int32_t limit = candidates.MaxDistance(longer);
          int32_t d = NameDistanceWithin(keys[i], keys[j], limit);
          s = d > limit     ? 0.0
              : longer == 0 ? 1.0
                            : 1.0 - static_cast<double>(d) / static_cast<double>(longer);
        }
        if (s >= threshold) {
          FileRecord& a = *files[i];
          FileRecord& b = *files[j];
          a.similarity = b.similarity = static_cast<float>(s);
          results.AddPair(a, b, static_cast<float>(s), false);
          grouped[i] = grouped[j] = 1;
        }
      }
    }
  };

  // Task 0 of each round joins the block found in the round before (the first task is the
  // first taken); the others find the candidates of the next block.
  uint32_t earlier_start = 0, earlier_end = 0;
  for (uint32_t start = 0; start < n || earlier_end > earlier_start; start += kBlock) {
    if (context.StopRequested()) break;
    const uint32_t end = static_cast<uint32_t>(std::min<size_t>(n, start + kBlock));
    const size_t joining = earlier_end > earlier_start ? 1 : 0;
    const size_t finding = start < end ? end - start : 0;
    parallel.Run(joining + finding, [&](size_t t, unsigned worker) {
      if (t < joining)
        join(earlier_start, earlier_end, earlier_partners);
      else
        find(start + static_cast<uint32_t>(t - joining), worker, partners[t - joining]);
    });
    std::swap(partners, earlier_partners);
    earlier_start = start;
    earlier_end = std::max(start, end);
  }
}

void CompareEqualSize(ScanContext& context) {
  ScanResult& results = context.results;
  auto& files = results.files;
  const size_t n = files.size();
  // Classes of equal size, each in the order of the records; classes ordered by their first
  // record, which is where the pairwise loop forms each group.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t x, uint32_t y) { return files[x]->size < files[y]->size; });
  std::vector<std::pair<uint32_t, uint32_t>> classes;  // ranges of order
  for (uint32_t a = 0; a < n;) {
    uint32_t b = a + 1;
    while (b < n && files[order[b]]->size == files[order[a]]->size)
      ++b;
    if (b - a >= 2) classes.emplace_back(a, b);
    a = b;
  }
  std::sort(classes.begin(), classes.end(),
            [&](const auto& x, const auto& y) { return order[x.first] < order[y.first]; });

  std::vector<FileRecord*> m;
  std::vector<uint32_t> next_other, ungrouped;
  std::unordered_map<uint16_t, uint32_t> ungrouped_by_entry;
  for (const auto& [from, to] : classes) {
    if (context.StopRequested()) break;
    context.SetRecordProgress(order[from], n);
    m.clear();
    for (uint32_t k = from; k < to; ++k)
      m.push_back(files[order[k]].get());
    const auto size = static_cast<uint32_t>(m.size());
    // The pairwise loop over the class: every pair (x, y), x before y, where at least one of the
    // two has no group and they may be compared, joins with AddPair. Done without trying every
    // pair: an ungrouped x pairs with the first record it may be compared with, which groups
    // it; a grouped x takes in every later ungrouped record it may be compared with.
    next_other.assign(size, size);  // the first later record of another self-scan entry
    for (uint32_t k = size - 1; k-- > 0;)
      next_other[k] =
          m[k + 1]->self_scan_entry != m[k]->self_scan_entry ? k + 1 : next_other[k + 1];
    ungrouped.clear();
    ungrouped_by_entry.clear();
    for (uint32_t k = 0; k < size; ++k) {
      ungrouped.push_back(k);
      ++ungrouped_by_entry[m[k]->self_scan_entry];
    }
    auto joined = [&](uint32_t k) { --ungrouped_by_entry[m[k]->self_scan_entry]; };
    for (uint32_t x = 0; x < size && !ungrouped.empty(); ++x) {
      uint16_t entry = m[x]->self_scan_entry;
      if (m[x]->group == nullptr) {
        uint32_t y = entry == 0 ? x + 1 : next_other[x];
        if (y >= size) continue;
        bool y_was_ungrouped = m[y]->group == nullptr;
        results.AddPair(*m[x], *m[y], 1.0f, false);
        joined(x);
        if (y_was_ungrouped) joined(y);
      }
      // Later ungrouped records it may be compared with: none when all share its entry.
      uint32_t others = static_cast<uint32_t>(ungrouped.size());
      if (entry != 0) others -= ungrouped_by_entry[entry];
      if (others == 0) continue;
      for (uint32_t y : ungrouped) {
        if (y > x && m[y]->group == nullptr && MayCompare(*m[x], *m[y])) {
          results.AddPair(*m[x], *m[y], 1.0f, false);
          joined(y);
        }
      }
      std::erase_if(ungrouped, [&](uint32_t k) { return m[k]->group != nullptr; });
    }
  }
}

}  // namespace quillane
