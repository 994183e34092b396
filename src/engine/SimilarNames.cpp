#include "engine/SimilarNames.h"

#include <algorithm>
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

int32_t NameDistanceWithin(std::u16string_view p, std::u16string_view q, int32_t limit) {
  if (static_cast<int64_t>(std::max(p.size(), q.size()) - std::min(p.size(), q.size())) > limit)
    return limit + 1;
  std::u16string_view s, t;
  TrimCommon(p, q, s, t);
  if (t.empty()) return std::min(static_cast<int32_t>(s.size()), limit + 1);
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

NameCandidates::NameCandidates(const std::vector<std::u16string>& keys, double threshold)
    : keys_(keys), threshold_(threshold), exact_(threshold >= 1.0) {
  const size_t n = keys.size();
  for (const auto& k : keys)
    max_length_ = std::max(max_length_, k.size());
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
  // its own.
  std::vector<std::vector<uint64_t>> raw(n);
  std::unordered_map<uint64_t, uint32_t> frequency;
  for (uint32_t i = 0; i < n; ++i) {
    const std::u16string& k = keys[i];
    std::vector<uint64_t>& t = raw[i];
    if (!k.empty()) {
      for (char16_t unit : k)
        t.push_back(unit);
      std::sort(t.begin(), t.end());
      uint64_t last = UINT64_MAX;
      uint64_t occurrence = 0;
      for (uint64_t& g : t) {
        occurrence = g == last ? occurrence + 1 : 0;
        last = g;
        g = g << 16 | occurrence;
      }
      for (uint64_t g : t)
        ++frequency[g];
    }
  }
  // Rare tokens first.
  std::vector<std::pair<uint32_t, uint64_t>> order;
  order.reserve(frequency.size());
  for (const auto& [token, count] : frequency)
    order.emplace_back(count, token);
  std::sort(order.begin(), order.end());
  std::unordered_map<uint64_t, uint32_t> rank;
  rank.reserve(order.size());
  for (uint32_t r = 0; r < order.size(); ++r)
    rank[order[r].second] = r;
  postings_.resize(order.size());
  tokens_.resize(n);
  prefix_.assign(n, -1);
  by_length_.resize(max_length_ + 1);
  for (uint32_t i = 0; i < n; ++i) {
    std::vector<uint32_t>& t = tokens_[i];
    for (uint64_t g : raw[i])
      t.push_back(rank[g]);
    std::sort(t.begin(), t.end());
    std::vector<uint64_t>().swap(raw[i]);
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
      postings_[t[static_cast<size_t>(r)]].push_back({static_cast<uint32_t>(keys[i].size()), i});
  }
  // Only partners of a length that passes the length test are looked at.
  for (std::vector<Posting>& list : postings_)
    std::sort(list.begin(), list.end());
  // Records in the length lists also need every record of their window.
  all_by_length_.resize(max_length_ + 1);
  for (uint32_t i = 0; i < n; ++i)
    all_by_length_[keys[i].size()].push_back(i);
  // Letter counts in 30 buckets of four bits (saturating at 15) and the key's length, in 16
  // bytes: a cheap lower bound of the letter distance that takes one cache line per record.
  // Keys of 255 units or more (not a file name) are marked by a length byte of 255 and never
  // filtered this way.
  sketches_.assign(n, Sketch{});
  for (uint32_t i = 0; i < n; ++i) {
    Sketch& sketch = sketches_[i];
    sketch[kSketchLength] = static_cast<uint8_t>(std::min<size_t>(keys[i].size(), 255));
    if (keys[i].size() >= 255) continue;
    std::array<uint8_t, kBuckets> counts{};
    for (char16_t unit : keys[i]) {
      const uint32_t mixed = static_cast<uint32_t>(unit) * 2654435761u;
      const auto bucket = static_cast<size_t>((static_cast<uint64_t>(mixed) * kBuckets) >> 32);
      if (counts[bucket] < 15) ++counts[bucket];
    }
    for (size_t b = 0; b < kBuckets; b += 2)
      sketch[b / 2] = static_cast<uint8_t>(counts[b] | counts[b + 1] << 4);
  }
  max_distance_.resize(max_length_ + 1);
  for (size_t m = 0; m <= max_length_; ++m)
    max_distance_[m] = MaxDistance(m);
}

bool NameCandidates::CloseEnough(uint32_t i, uint32_t j) const {
  // One 16-byte sketch per record: this runs for every candidate.
  const Sketch& a = sketches_[i];
  const Sketch& b = sketches_[j];
  const uint32_t la = a[kSketchLength], lb = b[kSketchLength];
  if (la == 255 || lb == 255) return true;
  // Letters merged into buckets, and counts capped, can only hide differences, so this never
  // exceeds the letter distance, which never exceeds the name distance. With the bucket totals
  // being the key lengths, the larger of the two one-sided differences is (sum of |a - b| +
  // |length difference|) / 2; capped counts make the sum smaller, never larger.
  const int32_t limit = max_distance_[std::max(la, lb)];
  uint32_t sad = 0;
#if defined(__SSE2__)
  // The length byte is masked out; the low and high nibbles are summed apart.
  const __m128i counts_only =
      _mm_set_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  __m128i x =
      _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data())), counts_only);
  __m128i y =
      _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data())), counts_only);
  __m128i low = _mm_sad_epu8(_mm_and_si128(x, nibble), _mm_and_si128(y, nibble));
  __m128i high = _mm_sad_epu8(_mm_and_si128(_mm_srli_epi16(x, 4), nibble),
                              _mm_and_si128(_mm_srli_epi16(y, 4), nibble));
  __m128i d = _mm_add_epi64(low, high);
  sad = static_cast<uint32_t>(_mm_cvtsi128_si32(d) + _mm_extract_epi16(d, 4));
#else
  for (size_t k = 0; k < kSketchLength; ++k) {
    const int p = a[k] & 15, q = b[k] & 15, r = a[k] >> 4, s = b[k] >> 4;
    sad += static_cast<uint32_t>((p > q ? p - q : q - p) + (r > s ? r - s : s - r));
  }
#endif
  const uint32_t length_difference = la > lb ? la - lb : lb - la;
  return static_cast<int32_t>((sad + length_difference) / 2) <= limit;
}

void NameCandidates::PartnerLengths(size_t length, size_t& low, size_t& high) const {
  // The length test: the shorter key's length over the longer's must reach the threshold; two
  // empty keys pass it.
  if (length == 0) {
    low = high = 0;
    return;
  }
  low = length;
  while (low > 1 && static_cast<double>(low - 1) / static_cast<double>(length) >= threshold_)
    --low;
  high = length;
  while (high < max_length_ &&
         static_cast<double>(length) / static_cast<double>(high + 1) >= threshold_)
    ++high;
}

int32_t NameCandidates::MaxDistance(size_t longer_length) const {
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
  auto add = [&](uint32_t j) {
    if (j > i && seen[j] != i) {
      seen[j] = i;
      if (CloseEnough(i, j)) out.push_back(j);
    }
  };
  if (prefix_[i] < 0) {
    // Not filterable: every record of a length that passes the length test.
    for (size_t len = low; len <= high; ++len) {
      const auto& list = all_by_length_[len];
      for (auto it = std::upper_bound(list.begin(), list.end(), i); it != list.end(); ++it)
        add(*it);
    }
  } else {
    const std::vector<uint32_t>& t = tokens_[i];
    for (int32_t r = 0; r < prefix_[i]; ++r) {
      const auto& list = postings_[t[static_cast<size_t>(r)]];
      for (size_t len = low; len <= high; ++len) {
        auto it =
            std::lower_bound(list.begin(), list.end(), Posting{static_cast<uint32_t>(len), i + 1});
        for (; it != list.end() && it->length == len; ++it)
          add(it->record);
      }
    }
    for (size_t len = low; len <= high; ++len) {
      const auto& list = by_length_[len];
      for (auto it = std::upper_bound(list.begin(), list.end(), i); it != list.end(); ++it)
        add(*it);
    }
  }
  std::sort(out.begin(), out.end());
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

  auto find = [&](uint32_t i, unsigned worker, std::vector<uint32_t>& found) {
    found.clear();
    if (context.stop.stop_requested()) return;
    const FileRecord& a = *files[i];
    for (uint32_t j : candidates.For(i, scratch[worker])) {
      const FileRecord& b = *files[j];
      size_t shorter = std::min(keys[i].size(), keys[j].size());
      size_t longer = std::max(keys[i].size(), keys[j].size());
      if (longer > 0 && threshold > static_cast<double>(shorter) / static_cast<double>(longer))
        continue;
      if (same_ext_only && !a.SameExt(b)) continue;
      if (!MayCompare(a, b)) continue;
      found.push_back(j);
    }
  };
  auto join = [&](uint32_t from, uint32_t to, const std::vector<std::vector<uint32_t>>& found) {
    for (uint32_t i = from; i < to; ++i) {
      if (context.StopRequested()) return;
      context.SetRecordProgress(i, n);
      FileRecord& a = *files[i];
      for (uint32_t j : found[i - from]) {
        FileRecord& b = *files[j];
        if (a.group != nullptr && b.group != nullptr) continue;
        if (!candidates.MayReach(i, j)) continue;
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
          a.similarity = b.similarity = static_cast<float>(s);
          results.AddPair(a, b, static_cast<float>(s), false);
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
