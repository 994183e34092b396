#include "engine/SimilarContent.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <numeric>

#include "engine/AbortFlag.h"
#include "engine/DFinderThread.h"
#include "engine/SelfScan.h"
#include "engine/ThreadPool.h"

namespace quillane {
namespace {

int32_t MatchLength(const uint8_t* a, int32_t aLength, const uint8_t* b, int32_t bLength) {
  int32_t n = std::min(aLength, bLength);
  int32_t i = 0;
  while (i < n && a[i] == b[i])
    ++i;
  return i;
}

// The longest match of next[0, nextLength) among the suffixes of old, by binary search over the
// suffix array between st and en.
int32_t Search(const int32_t* suffixes, const uint8_t* old, int32_t oldLength, const uint8_t* next,
               int32_t nextLength, int32_t st, int32_t en, int32_t& pos) {
  while (en - st >= 2) {
    int32_t x = st + (en - st) / 2;
    int32_t length = std::min(oldLength - suffixes[x], nextLength);
    if (std::memcmp(old + suffixes[x], next, static_cast<size_t>(length)) < 0)
      st = x;
    else
      en = x;
  }
  int32_t x = MatchLength(old + suffixes[st], oldLength - suffixes[st], next, nextLength);
  int32_t y = MatchLength(old + suffixes[en], oldLength - suffixes[en], next, nextLength);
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

bool CountBlockDifference(const uint8_t* old, int32_t oldLength, const uint8_t* next,
                          int32_t newLength, int32_t* const arrays[4], int64_t& count,
                          int64_t minSize, double limit) {
  // The suffix array of the old block, the empty suffix first.
  int32_t* suffixes = arrays[0];
  SuffixArray(old, oldLength, suffixes, arrays[1], arrays[2], arrays[3]);

  int32_t scan = 0, len = 0, pos = 0, lastScan = 0, lastPos = 0, lastOffset = 0;
  while (scan < newLength) {
    int32_t oldScore = 0;
    int32_t scsc;
    for (scsc = scan += len; scan < newLength; ++scan) {
      len = Search(suffixes, old, oldLength, next + scan, newLength - scan, 0, oldLength, pos);
      for (; scsc < scan + len; ++scsc)
        if (scsc + lastOffset < oldLength && old[scsc + lastOffset] == next[scsc]) ++oldScore;
      if ((len == oldScore && len != 0) || len > oldScore + 8) break;
      if (scan + lastOffset < oldLength && old[scan + lastOffset] == next[scan]) --oldScore;
    }
    if (len == oldScore && scan != newLength) continue;

    // Extend the previous match forward and this one backward, as far as each pays off.
    int32_t s = 0, best = 0, lenF = 0;
    for (int32_t i = 0; lastScan + i < scan && lastPos + i < oldLength;) {
      if (old[lastPos + i] == next[lastScan + i]) ++s;
      ++i;
      if (s * 2 - i > best * 2 - lenF) {
        best = s;
        lenF = i;
      }
    }
    int32_t lenB = 0;
    if (scan < newLength) {
      s = 0;
      best = 0;
      for (int32_t i = 1; scan >= lastScan + i && pos >= i; ++i) {
        if (old[pos - i] == next[scan - i]) ++s;
        if (s * 2 - i > best * 2 - lenB) {
          best = s;
          lenB = i;
        }
      }
    }
    // Where the two extensions overlap, split them where the forward side matches best.
    if (lastScan + lenF > scan - lenB) {
      int32_t overlap = (lastScan + lenF) - (scan - lenB);
      s = 0;
      best = 0;
      int32_t lenS = 0;
      for (int32_t i = 0; i < overlap; ++i) {
        if (next[lastScan + lenF - overlap + i] == old[lastPos + lenF - overlap + i]) ++s;
        if (next[scan - lenB + i] == old[pos - lenB + i]) --s;
        if (s > best) {
          best = s;
          lenS = i + 1;
        }
      }
      lenF += lenS - overlap;
      lenB -= lenS;
    }

    // The bytes bsdiff would store: differences that are not zero, and extra bytes that are not
    // zero.
    for (int32_t i = 0; i < lenF; ++i)
      if (next[lastScan + i] != old[lastPos + i]) ++count;
    for (int32_t i = lastScan + lenF; i < scan - lenB; ++i)
      if (next[i] != 0) ++count;
    if (static_cast<double>(count) / static_cast<double>(minSize) > limit) return true;

    lastScan = scan - lenB;
    lastPos = pos - lenB;
    lastOffset = pos - scan;
  }
  return false;
}

int ContentFingerprint(TEnv& env, const std::string& path, TByteArrayPool& blocks,
                       THash128& fingerprint) {
  std::unique_ptr<TReadableFile> file;
  if (int err = env.OpenForReading(path, file); err != 0) return err;
  TPooledBuffer<uint8_t> buffer(blocks);
  if (!buffer) return EAGAIN;
  file->AdviseSequential();
  THashStream stream;
  for (uint64_t offset = 0;; offset += kFingerprintChunk) {
    int64_t n = file->ReadAt(offset, buffer.get(), kFingerprintChunk);
    if (n < 0) return static_cast<int>(-n);
    stream.Update(buffer.get(), static_cast<size_t>(n));
    if (static_cast<size_t>(n) < kFingerprintChunk) break;
  }
  fingerprint = stream.Digest();
  return 0;
}

TSimilarity SimilarityTo(TEnv& env, TSimilarFile& a, TSimilarFile& b, TSimilarPools& pools,
                         double threshold) {
  TSimilarity result;
  if (a.Size == b.Size) {
    TSimilarFile* files[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
      if (files[k]->Fingerprint) continue;
      THash128 h;
      if (ContentFingerprint(env, files[k]->Path, *pools.Blocks, h) != 0) return result;
      files[k]->Fingerprint = h;
      result.Computed[k] = true;
    }
    if (*a.Fingerprint == *b.Fingerprint) {
      result.Ok = true;
      result.Value = 1.0f;
      return result;
    }
  }
  // The smaller file is the old one; of two of one size, the second.
  TSimilarFile& oldFile = a.Size < b.Size ? a : b;
  TSimilarFile& newFile = a.Size < b.Size ? b : a;
  const int64_t minSize = std::min(a.Size, b.Size);
  const double limit = 1.0 - threshold;

  std::unique_ptr<TReadableFile> oldReader, newReader;
  if (env.OpenForReading(oldFile.Path, oldReader) != 0 ||
      env.OpenForReading(newFile.Path, newReader) != 0)
    return result;
  TPooledBuffer<uint8_t> oldBuffer(*pools.Bytes), newBuffer(*pools.Bytes);
  TPooledBuffer<int32_t> i0(*pools.Ints), i1(*pools.Ints), i2(*pools.Ints), i3(*pools.Ints);
  if (!oldBuffer || !newBuffer || !i0 || !i1 || !i2 || !i3) return result;
  int32_t* const arrays[4] = {i0.get(), i1.get(), i2.get(), i3.get()};

  int64_t count = 0;
  bool tooDifferent = false;
  for (uint64_t offset = 0;; offset += kDiffBlockLength) {
    int64_t oldLength = oldReader->ReadAt(offset, oldBuffer.get(), kDiffBlockLength);
    int64_t newLength = newReader->ReadAt(offset, newBuffer.get(), kDiffBlockLength);
    if (oldLength < 0 || newLength < 0) return result;
    if (oldLength == 0 || newLength == 0) break;
    const uint8_t* o = oldBuffer.get();
    const uint8_t* n = newBuffer.get();
    bool identical = oldLength == newLength && o[0] == n[0] &&
                     o[oldLength - 1] == n[newLength - 1] &&
                     std::memcmp(o, n, static_cast<size_t>(oldLength)) == 0;
    if (!identical) {
      tooDifferent =
          CountBlockDifference(o, static_cast<int32_t>(oldLength), n,
                               static_cast<int32_t>(newLength), arrays, count, minSize, limit);
    }
    if (tooDifferent || oldLength < static_cast<int64_t>(kDiffBlockLength) ||
        newLength < static_cast<int64_t>(kDiffBlockLength))
      break;
  }
  result.Ok = true;
  result.Value =
      tooDifferent
          ? 0.0f
          : static_cast<float>(1.0 - static_cast<double>(count) / static_cast<double>(minSize));
  return result;
}

namespace {

// One chosen pair and, once its comparison has run, the outcome.
struct TPairResult {
  enum : int { Pending, Done, Failed, Cancelled };
  TPairResult(TDImage* a, TDImage* b) : A(a), B(b) {}
  TDImage* A;
  TDImage* B;
  std::atomic<int> State{Pending};
  TSimilarity Outcome;
  TSimilarFile Files[2];
};

void KeepFingerprint(TDImage& record, const TSimilarFile& file) {
  if (record.BlockHashes == nullptr) record.BlockHashes = std::make_unique<TContentHashes>();
  record.BlockHashes->HasFingerprint = true;
  record.BlockHashes->Fingerprint = *file.Fingerprint;
}

std::optional<THash128> KnownFingerprint(const TDImage& record) {
  if (record.BlockHashes != nullptr && record.BlockHashes->HasFingerprint)
    return record.BlockHashes->Fingerprint;
  return std::nullopt;
}

}  // namespace

void CompareSimilarContent(TScanContext& context) {
  TDFinder& finder = context.Finder;
  finder.Progress.store(1);
  finder.Phase.store(2);
  const unsigned workers = std::max(1u, context.Processors);
  TSimilarPools pools{context.BlockPool,
                      std::make_shared<TByteArrayPool>(4 * workers, kDiffBlockLength + 1),
                      std::make_shared<TIntArrayPool>(8 * workers, kDiffBlockLength + 1)};
  const double threshold = static_cast<double>(context.Settings.Similarity) / 100.0;
  const bool sameExtOnly = context.Settings.ScanEqualExtOnly;
  auto& files = finder.Files;
  const size_t n = files.size();
  const double allPairs = static_cast<double>(n) * static_cast<double>(n - (n > 0 ? 1 : 0)) / 2.0;

  // Results join groups strictly in the order the pairs were chosen.
  std::deque<std::shared_ptr<TPairResult>> pending;
  auto apply = [&](TPairResult& r) {
    for (int k = 0; k < 2; ++k)
      if (r.Outcome.Computed[k]) KeepFingerprint(k == 0 ? *r.A : *r.B, r.Files[k]);
    if (static_cast<double>(r.Outcome.Value) >= threshold)
      finder.AddPair(*r.A, *r.B, r.Outcome.Value, true);
  };
  auto applyReady = [&] {
    while (!pending.empty()) {
      int state = pending.front()->State.load(std::memory_order_acquire);
      if (state == TPairResult::Pending) break;
      if (state == TPairResult::Done) apply(*pending.front());
      pending.pop_front();
    }
  };

  // Records by size, to find the partners whose size can reach the threshold without trying
  // every pair.
  std::vector<uint32_t> bySize(n);
  std::iota(bySize.begin(), bySize.end(), 0u);
  std::stable_sort(bySize.begin(), bySize.end(),
                   [&](uint32_t x, uint32_t y) { return files[x]->Size < files[y]->Size; });

  {
    TThreadPool::TOptions options;
    options.MaxWorkers = workers;
    options.Priority = context.Settings.Priority;
    TThreadPool pool(context.Env, options);
    int32_t shownPercent = -1;
    std::vector<uint32_t> partners;
    bool stop = false;
    for (size_t i = 0; i < n && !stop; ++i) {
      if (context.StopRequested()) break;
      // Progress counts pairs: those before (i, i + 1) in the order of the double loop.
      double before = static_cast<double>(i) * static_cast<double>(n) -
                      static_cast<double>(i) * static_cast<double>(i + 1) / 2.0;
      auto percent = static_cast<int32_t>(allPairs > 0 ? (before + 1) * 100.0 / allPairs : 0);
      if (percent != shownPercent) finder.Progress.store(shownPercent = percent);

      TDImage& a = *files[i];
      if (a.Size <= 0) continue;
      auto lo = static_cast<int64_t>(static_cast<double>(a.Size) * threshold) - 1;
      auto hi = static_cast<int64_t>(static_cast<double>(a.Size) / threshold) + 1;
      auto first = std::lower_bound(bySize.begin(), bySize.end(), lo,
                                    [&](uint32_t x, int64_t s) { return files[x]->Size < s; });
      partners.clear();
      for (auto it = first; it != bySize.end() && files[*it]->Size <= hi; ++it)
        if (*it > i) partners.push_back(*it);
      std::sort(partners.begin(), partners.end());
      for (uint32_t j : partners) {
        if (context.StopRequested()) {
          stop = true;
          break;
        }
        TDImage& b = *files[j];
        if (b.Size <= 0) continue;
        if (sameExtOnly && !a.SameExt(b)) continue;
        if (!MayCompare(a, b)) continue;
        double smaller = static_cast<double>(std::min(a.Size, b.Size));
        double larger = static_cast<double>(std::max(a.Size, b.Size));
        if (smaller / larger < threshold) continue;
        applyReady();
        // A pair of records that both have groups cannot change anything: groups never merge.
        if (a.Group != nullptr && b.Group != nullptr) continue;
        TFileInfo info;
        if (context.Env.Stat(a.FullPath(), false, info) != 0 ||
            context.Env.Stat(b.FullPath(), false, info) != 0)
          continue;
        context.LogLine("Computing diff between: " + a.FullPath() + " and " + b.FullPath());
        finder.ComparedPairs.fetch_add(1, std::memory_order_relaxed);
        auto result = std::make_shared<TPairResult>(&a, &b);
        result->Files[0] = {a.FullPath(), a.Size, KnownFingerprint(a)};
        result->Files[1] = {b.FullPath(), b.Size, KnownFingerprint(b)};
        TEnv* env = &context.Env;
        bool queued = pool.Queue([result, pools, env, threshold]() mutable {
          TSimilarity outcome;
          if (!AbortRequested.load(std::memory_order_relaxed))
            outcome = SimilarityTo(*env, result->Files[0], result->Files[1], pools, threshold);
          result->Outcome = outcome;
          int expected = TPairResult::Pending;
          result->State.compare_exchange_strong(
              expected, outcome.Ok ? TPairResult::Done : TPairResult::Failed,
              std::memory_order_acq_rel);
        });
        if (!queued) result->State.store(TPairResult::Failed);
        pending.push_back(std::move(result));
      }
    }
  }  // the pool waits for its running comparisons; any still running are given up
  // Comparisons that were given up leave no result.
  for (auto& r : pending) {
    int expected = TPairResult::Pending;
    r->State.compare_exchange_strong(expected, TPairResult::Cancelled, std::memory_order_acq_rel);
  }
  applyReady();
  finder.Phase.store(3);
}

}  // namespace quillane
