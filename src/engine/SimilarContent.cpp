#include "engine/SimilarContent.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <numeric>
#include <span>
#include <unordered_map>

#include "engine/ScanWorker.h"
#include "engine/SelfScan.h"
#include "engine/ThreadPool.h"

namespace quillane {
namespace {

int32_t MatchLength(const uint8_t* a, int32_t a_length, const uint8_t* b, int32_t b_length) {
  int32_t n = std::min(a_length, b_length);
  int32_t i = 0;
  while (i < n && a[i] == b[i])
    ++i;
  return i;
}

// The longest match of next[0, next_length) among the suffixes of old, by binary search over the
// suffix array between st and en.
int32_t Search(const int32_t* suffixes, const uint8_t* old, int32_t old_length, const uint8_t* next,
               int32_t next_length, int32_t st, int32_t en, int32_t& pos) {
  while (en - st >= 2) {
    int32_t x = st + (en - st) / 2;
    int32_t length = std::min(old_length - suffixes[x], next_length);
    if (std::memcmp(old + suffixes[x], next, static_cast<size_t>(length)) < 0)
      st = x;
    else
      en = x;
  }
  int32_t x = MatchLength(old + suffixes[st], old_length - suffixes[st], next, next_length);
  int32_t y = MatchLength(old + suffixes[en], old_length - suffixes[en], next, next_length);
  if (x > y) {
    pos = suffixes[st];
    return x;
  }
  pos = suffixes[en];
  return y;
}

}  // namespace

void SuffixArray(const uint8_t* text, int32_t length, int32_t* suffixes, int32_t* rank,
                 int32_t* work, int32_t* counts) {
  // Prefix doubling with counting sorts: after the round for k, suffixes are ordered by their
  // first 2k bytes and rank tells equal prefixes apart. The empty suffix (index length) ranks
  // lowest and stands for "past the end".
  const int32_t n = length + 1;
  for (int32_t i = 0; i < length; ++i)
    rank[i] = text[i] + 1;
  rank[length] = 0;
  int32_t classes = 257;
  std::fill(counts, counts + classes, 0);
  for (int32_t i = 0; i < n; ++i)
    ++counts[rank[i]];
  for (int32_t c = 1; c < classes; ++c)
    counts[c] += counts[c - 1];
  for (int32_t i = n; i-- > 0;)
    suffixes[--counts[rank[i]]] = i;
  for (int32_t k = 1;; k *= 2) {
    // Order by the second half first: suffixes whose second half runs past the end come first
    // (in their current order, which is by position from the end), then the others by the rank
    // of the suffix k further on.
    int32_t p = 0;
    for (int32_t i = n - k; i < n; ++i)
      work[p++] = i;
    for (int32_t i = 0; i < n; ++i)
      if (suffixes[i] >= k) work[p++] = suffixes[i] - k;
    // Then stably by the first half.
    std::fill(counts, counts + classes, 0);
    for (int32_t i = 0; i < n; ++i)
      ++counts[rank[i]];
    for (int32_t c = 1; c < classes; ++c)
      counts[c] += counts[c - 1];
    for (int32_t i = n; i-- > 0;)
      suffixes[--counts[rank[work[i]]]] = work[i];
    // New ranks, into work.
    work[suffixes[0]] = 0;
    classes = 1;
    for (int32_t i = 1; i < n; ++i) {
      int32_t a = suffixes[i - 1], b = suffixes[i];
      int32_t a2 = a + k < n ? rank[a + k] : -1, b2 = b + k < n ? rank[b + k] : -1;
      if (rank[a] != rank[b] || a2 != b2) ++classes;
      work[b] = classes - 1;
    }
    std::copy(work, work + n, rank);
    if (classes == n) break;
  }
}

bool CountBlockDifference(const uint8_t* old, int32_t old_length, const uint8_t* next,
                          int32_t new_length, int32_t* const arrays[4], int64_t& count,
                          int64_t min_size, double limit) {
  // The suffix array of the old block, the empty suffix first.
  int32_t* suffixes = arrays[0];
  SuffixArray(old, old_length, suffixes, arrays[1], arrays[2], arrays[3]);

  int32_t scan = 0, len = 0, pos = 0, last_scan = 0, last_pos = 0, last_offset = 0;
  while (scan < new_length) {
    int32_t old_score = 0;
    int32_t scsc;
    for (scsc = scan += len; scan < new_length; ++scan) {
      len = Search(suffixes, old, old_length, next + scan, new_length - scan, 0, old_length, pos);
      for (; scsc < scan + len; ++scsc)
        if (scsc + last_offset < old_length && old[scsc + last_offset] == next[scsc]) ++old_score;
      if ((len == old_score && len != 0) || len > old_score + 8) break;
      if (scan + last_offset < old_length && old[scan + last_offset] == next[scan]) --old_score;
    }
    if (len == old_score && scan != new_length) continue;

    // Extend the previous match forward and this one backward, as far as each pays off.
    int32_t s = 0, best = 0, len_f = 0;
    for (int32_t i = 0; last_scan + i < scan && last_pos + i < old_length;) {
      if (old[last_pos + i] == next[last_scan + i]) ++s;
      ++i;
      if (s * 2 - i > best * 2 - len_f) {
        best = s;
        len_f = i;
      }
    }
    int32_t len_b = 0;
    if (scan < new_length) {
      s = 0;
      best = 0;
      for (int32_t i = 1; scan >= last_scan + i && pos >= i; ++i) {
        if (old[pos - i] == next[scan - i]) ++s;
        if (s * 2 - i > best * 2 - len_b) {
          best = s;
          len_b = i;
        }
      }
    }
    // Where the two extensions overlap, split them where the forward side matches best.
    if (last_scan + len_f > scan - len_b) {
      int32_t overlap = (last_scan + len_f) - (scan - len_b);
      s = 0;
      best = 0;
      int32_t len_s = 0;
      for (int32_t i = 0; i < overlap; ++i) {
        if (next[last_scan + len_f - overlap + i] == old[last_pos + len_f - overlap + i]) ++s;
        if (next[scan - len_b + i] == old[pos - len_b + i]) --s;
        if (s > best) {
          best = s;
          len_s = i + 1;
        }
      }
      len_f += len_s - overlap;
      len_b -= len_s;
    }

    // The bytes bsdiff would store: differences that are not zero, and extra bytes that are not
    // zero.
    for (int32_t i = 0; i < len_f; ++i)
      if (next[last_scan + i] != old[last_pos + i]) ++count;
    for (int32_t i = last_scan + len_f; i < scan - len_b; ++i)
      if (next[i] != 0) ++count;
    if (static_cast<double>(count) / static_cast<double>(min_size) > limit) return true;

    last_scan = scan - len_b;
    last_pos = pos - len_b;
    last_offset = pos - scan;
  }
  return false;
}

int ContentFingerprint(Env& env, const std::string& path, ByteArrayPool& blocks,
                       Hash128& fingerprint, const std::stop_token& stop) {
  std::unique_ptr<ReadableFile> file;
  if (int err = env.OpenForReading(path, file); err != 0) return err;
  PooledBuffer<uint8_t> buffer(blocks);
  if (!buffer) return EAGAIN;
  file->AdviseSequential();
  HashStream stream;
  for (uint64_t offset = 0;; offset += kFingerprintChunk) {
    if (stop.stop_requested()) return ECANCELED;
    int64_t n = file->ReadAt(offset, buffer.Get(), kFingerprintChunk);
    if (n < 0) return static_cast<int>(-n);
    stream.Update(buffer.Get(), static_cast<size_t>(n));
    if (static_cast<size_t>(n) < kFingerprintChunk) break;
  }
  fingerprint = stream.Digest();
  return 0;
}

SimilarityResult SimilarityTo(Env& env, SimilarFile& a, SimilarFile& b, SimilarPools& pools,
                              double threshold, const std::stop_token& stop) {
  SimilarityResult result;
  if (a.size == b.size) {
    SimilarFile* files[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
      if (files[k]->fingerprint) continue;
      Hash128 h;
      if (ContentFingerprint(env, files[k]->path, *pools.blocks, h, stop) != 0) return result;
      files[k]->fingerprint = h;
      result.computed[k] = true;
    }
    if (*a.fingerprint == *b.fingerprint) {
      result.ok = true;
      result.value = 1.0f;
      return result;
    }
  }
  // The smaller file is the old one; of two of one size, the second.
  SimilarFile& old_file = a.size < b.size ? a : b;
  SimilarFile& new_file = a.size < b.size ? b : a;
  const int64_t min_size = std::min(a.size, b.size);
  const double limit = 1.0 - threshold;

  std::unique_ptr<ReadableFile> old_reader, new_reader;
  if (env.OpenForReading(old_file.path, old_reader) != 0 ||
      env.OpenForReading(new_file.path, new_reader) != 0)
    return result;
  PooledBuffer<uint8_t> old_buffer(*pools.bytes), new_buffer(*pools.bytes);
  PooledBuffer<int32_t> i0(*pools.ints), i1(*pools.ints), i2(*pools.ints), i3(*pools.ints);
  if (!old_buffer || !new_buffer || !i0 || !i1 || !i2 || !i3) return result;
  int32_t* const arrays[4] = {i0.Get(), i1.Get(), i2.Get(), i3.Get()};

  int64_t count = 0;
  bool too_different = false;
  for (uint64_t offset = 0;; offset += kDiffBlockLength) {
    if (stop.stop_requested()) return result;
    int64_t old_length = old_reader->ReadAt(offset, old_buffer.Get(), kDiffBlockLength);
    int64_t new_length = new_reader->ReadAt(offset, new_buffer.Get(), kDiffBlockLength);
    if (old_length < 0 || new_length < 0) return result;
    if (old_length == 0 || new_length == 0) break;
    const uint8_t* o = old_buffer.Get();
    const uint8_t* n = new_buffer.Get();
    bool identical = old_length == new_length && o[0] == n[0] &&
                     o[old_length - 1] == n[new_length - 1] &&
                     std::memcmp(o, n, static_cast<size_t>(old_length)) == 0;
    if (!identical) {
      too_different =
          CountBlockDifference(o, static_cast<int32_t>(old_length), n,
                               static_cast<int32_t>(new_length), arrays, count, min_size, limit);
    }
    if (too_different || old_length < static_cast<int64_t>(kDiffBlockLength) ||
        new_length < static_cast<int64_t>(kDiffBlockLength))
      break;
  }
  result.ok = true;
  result.value =
      too_different
          ? 0.0f
          : static_cast<float>(1.0 - static_cast<double>(count) / static_cast<double>(min_size));
  return result;
}

namespace {

// One chosen pair and, once its comparison has run, the outcome.
struct PairResult {
  enum class State : uint8_t { Pending, Done, Failed, Cancelled };
  PairResult(FileRecord* first, FileRecord* second) : a(first), b(second) {}
  FileRecord* a;
  FileRecord* b;
  std::atomic<State> state{State::Pending};
  SimilarityResult outcome;
  SimilarFile files[2];
};

// The fingerprints known in this scan, so that a file met in several pairs is hashed once: those
// the hash cache knew of files with a partner of their size, and those computed here, which go
// to the cache when the comparisons end.
class Fingerprints {
 public:
  std::optional<Hash128> Of(const FileRecord& record) const {
    auto it = known_.find(&record);
    if (it == known_.end() || !it->second.fingerprint) return std::nullopt;
    return it->second.fingerprint;
  }

  void Keep(const FileRecord& record, const SimilarFile& file) {
    Known& k = known_[&record];
    k.fingerprint = *file.fingerprint;
    k.computed = true;
  }

  // Looks up the files that have a partner of their size (records ordered by size).
  void FindInCache(const ScanContext& context, std::span<const uint32_t> by_size) {
    const auto& files = context.results.files;
    std::vector<const FileRecord*> asked;
    for (size_t i = 0; i < by_size.size();) {
      size_t j = i + 1;
      while (j < by_size.size() && files[by_size[j]]->size == files[by_size[i]]->size)
        ++j;
      if (j - i >= 2 && files[by_size[i]]->size > 0) {
        for (size_t m = i; m < j; ++m) {
          const FileRecord* record = files[by_size[m]].get();
          std::optional<HashCacheKey> key = context.CacheKeyOf(*record);
          if (!key) continue;
          keys_.push_back(*key);
          asked.push_back(record);
        }
      }
      i = j;
    }
    if (keys_.empty()) return;
    context.cache->Find(keys_, found_);
    for (size_t t = 0; t < asked.size(); ++t) {
      Known& k = known_[asked[t]];
      k.key = static_cast<uint32_t>(t);
      if (!k.fingerprint) k.fingerprint = found_.FingerprintOf(t);
    }
  }

  // Hands the fingerprints computed here to the cache, with the block hashes it knew.
  void KeepInCache(const ScanContext& context) {
    HashCacheBatch batch;
    for (const auto& [record, k] : known_) {
      if (!k.computed || k.key == kNone) continue;
      batch.Add(keys_[k.key], found_.BlocksOf(k.key), k.fingerprint);
    }
    if (!batch.Empty()) context.cache->Keep(std::move(batch));
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Known {
    std::optional<Hash128> fingerprint;
    bool computed = false;   // here, not taken from the cache
    uint32_t key = kNone;    // in keys_ and found_, when the file's state can be kept
  };
  std::unordered_map<const FileRecord*, Known> known_;
  std::vector<HashCacheKey> keys_;
  HashCacheHits found_;
};

}  // namespace

void CompareSimilarContent(ScanContext& context) {
  ScanResult& results = context.results;
  const unsigned workers = std::max(1u, context.processors);
  SimilarPools pools{context.block_pool,
                     std::make_shared<ByteArrayPool>(4 * workers, kDiffBlockLength + 1),
                     std::make_shared<IntArrayPool>(8 * workers, kDiffBlockLength + 1)};
  const double threshold = static_cast<double>(context.options.similarity) / 100.0;
  const bool same_ext_only = context.options.same_extension_only;
  auto& files = results.files;
  const size_t n = files.size();
  const double all_pairs = static_cast<double>(n) * static_cast<double>(n - (n > 0 ? 1 : 0)) / 2.0;

  // Results join groups strictly in the order the pairs were chosen.
  Fingerprints fingerprints;
  std::deque<std::shared_ptr<PairResult>> pending;
  auto apply = [&](PairResult& r) {
    for (int k = 0; k < 2; ++k)
      if (r.outcome.computed[k]) fingerprints.Keep(k == 0 ? *r.a : *r.b, r.files[k]);
    if (static_cast<double>(r.outcome.value) >= threshold)
      results.AddPair(*r.a, *r.b, r.outcome.value, true);
  };
  auto apply_ready = [&] {
    while (!pending.empty()) {
      PairResult::State state = pending.front()->state.load(std::memory_order_acquire);
      if (state == PairResult::State::Pending) break;
      if (state == PairResult::State::Done) apply(*pending.front());
      pending.pop_front();
    }
  };

  // Records by size, to find the partners whose size can reach the threshold without trying
  // every pair.
  std::vector<uint32_t> by_size(n);
  std::iota(by_size.begin(), by_size.end(), 0u);
  std::stable_sort(by_size.begin(), by_size.end(),
                   [&](uint32_t x, uint32_t y) { return files[x]->size < files[y]->size; });
  if (context.cache != nullptr) fingerprints.FindInCache(context, by_size);

  {
    ThreadPool::Options options;
    options.max_workers = workers;
    options.priority = context.options.priority;
    ThreadPool pool(context.env, options);
    int32_t shown_percent = -1;
    std::vector<uint32_t> partners;
    bool stop = false;
    for (size_t i = 0; i < n && !stop; ++i) {
      if (context.StopRequested()) break;
      // Progress counts pairs: those before (i, i + 1) in the order of the double loop.
      double before = static_cast<double>(i) * static_cast<double>(n) -
                      static_cast<double>(i) * static_cast<double>(i + 1) / 2.0;
      auto percent = static_cast<int32_t>(all_pairs > 0 ? (before + 1) * 100.0 / all_pairs : 0);
      if (percent != shown_percent) context.counters.progress.store(shown_percent = percent);

      FileRecord& a = *files[i];
      if (a.size <= 0) continue;
      auto lo = static_cast<int64_t>(static_cast<double>(a.size) * threshold) - 1;
      auto hi = static_cast<int64_t>(static_cast<double>(a.size) / threshold) + 1;
      auto first = std::lower_bound(by_size.begin(), by_size.end(), lo,
                                    [&](uint32_t x, int64_t s) { return files[x]->size < s; });
      partners.clear();
      for (auto it = first; it != by_size.end() && files[*it]->size <= hi; ++it)
        if (*it > i) partners.push_back(*it);
      std::sort(partners.begin(), partners.end());
      for (uint32_t j : partners) {
        if (context.StopRequested()) {
          stop = true;
          break;
        }
        FileRecord& b = *files[j];
        if (b.size <= 0) continue;
        if (same_ext_only && !a.SameExt(b)) continue;
        if (!MayCompare(a, b)) continue;
        double smaller = static_cast<double>(std::min(a.size, b.size));
        double larger = static_cast<double>(std::max(a.size, b.size));
        if (smaller / larger < threshold) continue;
        apply_ready();
        // A pair of records that both have groups cannot change anything: groups never merge.
        if (a.group != nullptr && b.group != nullptr) continue;
        FileInfo info;
        if (context.env.Stat(a.FullPath(), false, info) != 0 ||
            context.env.Stat(b.FullPath(), false, info) != 0)
          continue;
        context.LogLine("Computing diff between: " + a.FullPath() + " and " + b.FullPath());
        context.counters.compared_pairs.fetch_add(1, std::memory_order_relaxed);
        auto result = std::make_shared<PairResult>(&a, &b);
        result->files[0] = {a.FullPath(), a.size, fingerprints.Of(a)};
        result->files[1] = {b.FullPath(), b.size, fingerprints.Of(b)};
        Env* env = &context.env;
        bool queued = pool.Queue([result, pools, env, threshold, stop = context.stop]() mutable {
          SimilarityResult outcome;
          if (!stop.stop_requested())
            outcome =
                SimilarityTo(*env, result->files[0], result->files[1], pools, threshold, stop);
          result->outcome = outcome;
          PairResult::State expected = PairResult::State::Pending;
          result->state.compare_exchange_strong(
              expected, outcome.ok ? PairResult::State::Done : PairResult::State::Failed,
              std::memory_order_acq_rel);
        });
        if (!queued) result->state.store(PairResult::State::Failed);
        pending.push_back(std::move(result));
      }
    }
  }  // the pool waits for its running comparisons; any still running are given up
  // Comparisons that were given up leave no result.
  for (auto& r : pending) {
    PairResult::State expected = PairResult::State::Pending;
    r->state.compare_exchange_strong(expected, PairResult::State::Cancelled,
                                     std::memory_order_acq_rel);
  }
  apply_ready();
  if (context.cache != nullptr) fingerprints.KeepInCache(context);
}

}  // namespace quillane
