#include "engine/EqualContent.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/LargeVector.h"
#include "engine/ParallelFor.h"
#include "engine/ScanWorker.h"
#include "engine/SelfScan.h"

namespace quillane {

namespace {

// What a file of the recorded size holds of block k (extent), and how much of it to read
// (target): at the end of the file one byte more is asked for, because a file longer than
// recorded has changed since the scan and is compared with nothing.
struct BlockReach {
  size_t extent;
  size_t target;
};

BlockReach ReachOf(int64_t recorded_size, size_t k) {
  const int64_t start = BlockStart(k);
  const size_t length = BlockLength(k);
  const size_t extent = recorded_size <= start
                            ? 0
                            : static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(length),
                                                                    recorded_size - start));
  const bool last = start + static_cast<int64_t>(length) >= recorded_size;
  return {extent, extent + (last ? 1 : 0)};
}

}  // namespace

int HashBlock(ReadableFile& file, int64_t recorded_size, size_t k, uint8_t* buffer,
              HashStream& stream, Hash128& hash) {
  const int64_t start = BlockStart(k);
  const auto [extent, target] = ReachOf(recorded_size, k);
  const bool one_piece = target <= kReadPiece;
  if (!one_piece) stream.Reset();
  size_t done = 0;
  while (done < target) {
    const size_t want = std::min(kReadPiece, target - done);
    size_t got = 0;
    bool end = false;
    while (got < want) {
      const size_t asked = want - got;
      int64_t n = file.ReadSome(static_cast<uint64_t>(start) + done + got, buffer + got, asked);
      if (n < 0) return static_cast<int>(-n);
      got += static_cast<size_t>(n);
      // A regular file reads short only at its end. Should a network file system hand out a
      // partial read, the file merely looks changed and is left out, the safe side.
      if (static_cast<size_t>(n) < asked) {
        end = true;
        break;
      }
    }
    if (done + got > extent) return ESTALE;  // grew since the scan
    if (one_piece) {
      hash = HashBytes(buffer, got);
      return 0;
    }
    stream.Update(buffer, got);
    done += got;
    if (end) break;
  }
  hash = stream.Digest();
  return 0;
}

bool EnsureBlockHash(Env& env, const FileRecord& record, std::vector<Hash128>& hashes,
                     ByteArrayPool& pool, size_t k) {
  if (record.size <= 0) return true;
  if (BlockStart(k) >= record.size) return false;
  if (hashes.size() > k) return true;
  std::unique_ptr<ReadableFile> file;
  if (env.OpenForReading(record.FullPath(), file) != 0) return false;
  PooledBuffer<uint8_t> buffer(pool);
  if (!buffer) return false;
  HashStream stream;
  for (size_t i = hashes.size(); i <= k; ++i) {
    Hash128 h;
    if (HashBlock(*file, record.size, i, buffer.Get(), stream, h) != 0) return false;
    hashes.push_back(h);
  }
  return true;
}

bool SameContent(Env& env, const FileRecord& a, std::vector<Hash128>& a_hashes, const FileRecord& b,
                 std::vector<Hash128>& b_hashes, ByteArrayPool& pool) {
  if (a.size != b.size) return false;
  if (a.size <= 0) return true;
  for (size_t k = 0;; ++k) {
    if (BlockStart(k) >= a.size) return true;
    if (!EnsureBlockHash(env, a, a_hashes, pool, k) || !EnsureBlockHash(env, b, b_hashes, pool, k))
      return false;
    if (a_hashes[k] != b_hashes[k]) return false;
  }
}

namespace {

enum class CandidateState : uint8_t { Pending, Hashed, Failed };

constexpr uint32_t kNoSlot = UINT32_MAX;
// Members read between two hand-overs to the cache.
constexpr size_t kCachePart = 32768;

struct Candidate {
  FileRecord* record;
  Hash128 hash;             // of the block its class has reached
  uint32_t slot = kNoSlot;  // its key in EqualState::keys, when the cache is used
  CandidateState state;
  bool computed = false;  // with the cache: hash is of the block after the known ones
};

// A class of candidates: a range of the flat candidate list, ordered by enumeration.
struct Range {
  uint32_t begin, end;
  uint32_t Size() const { return end - begin; }
};

// Files whose first blocks one helper thread reads in one batch.
constexpr size_t kBatchFiles = 32;
constexpr size_t kFirstBlockRead = kFirstBlockLength + 1;

// A helper thread's means for first blocks: its batch reader and room for a batch.
struct FirstBlockReader {
  std::unique_ptr<BatchReader> reader;
  std::unique_ptr<uint8_t[]> room;
};

class EqualState : public MethodState {
 public:
  LargeVector<Candidate> candidates;
  std::vector<Range> active;  // classes whose members carry the hash of block 0
  std::vector<Range> final;   // classes of identical files
  // With the cache: the keys of the members to be read (by slot), what the cache knew of them
  // and what this scan adds.
  LargeVector<HashCacheKey> keys;
  HashCacheHits found;
  // The known hashes, by slot, once this scan has added to a file that has further blocks.
  std::unordered_map<uint32_t, std::vector<Hash128>> grown;
  // The same for the commonest case, kept without a map entry each: files the cache knew
  // nothing of, with only block 0 hashed so far (when first_known[slot]).
  LargeVector<Hash128> first_computed;
  std::vector<uint8_t> first_known;
  // By helper thread, made as first needed.
  std::vector<FirstBlockReader> first_block_readers;

  std::span<const Hash128> Known(uint32_t slot) const {
    if (!grown.empty())
      if (auto it = grown.find(slot); it != grown.end()) return it->second;
    if (slot < first_known.size() && first_known[slot] != 0) return {&first_computed[slot], 1};
    return found.BlocksOf(slot);
  }
};

// Looks up the members of the classes to be read in the cache.
void FindInCache(ScanContext& context, EqualState& state, size_t members) {
  state.keys.reserve(members);
  for (const Range& c : state.active) {
    for (uint32_t i = c.begin; i < c.end; ++i) {
      Candidate& m = state.candidates[i];
      std::optional<HashCacheKey> key = context.CacheKeyOf(*m.record);
      if (!key) continue;
      m.slot = static_cast<uint32_t>(state.keys.size());
      state.keys.push_back(*key);
    }
  }
  context.cache->Find(state.keys, state.found);
}

// Hands the hashes this scan computed of the members of the classes to the cache.
void KeepInCache(ScanContext& context, EqualState& state, std::span<const Range> classes) {
  if (context.cache == nullptr || state.keys.empty()) return;
  HashCacheBatch batch;
  size_t members = 0;
  for (const Range& c : classes)
    members += c.Size();
  batch.entries.reserve(members);
  batch.blocks.reserve(members);
  std::vector<Hash128> blocks;
  for (const Range& c : classes) {
    // The members of a class have one size: it is read once, not through every member's
    // record, which lie far apart in memory.
    int64_t size = -1;
    for (uint32_t i = c.begin; i < c.end; ++i) {
      Candidate& m = state.candidates[i];
      if (m.slot == kNoSlot || !m.computed) continue;
      m.computed = false;
      if (m.record == nullptr) continue;
      if (size < 0) size = m.record->size;
      std::span<const Hash128> known = state.Known(m.slot);
      blocks.assign(known.begin(), known.end());
      blocks.push_back(m.hash);
      batch.Add(state.keys[m.slot], blocks, state.found.FingerprintOf(m.slot));
      if (BlockStart(blocks.size()) >= size) continue;  // read to its end
      if (blocks.size() == 1) {
        if (state.first_known.empty()) {
          state.first_known.assign(state.keys.size(), 0);
          state.first_computed.resize(state.keys.size());
        }
        state.first_computed[m.slot] = m.hash;
        state.first_known[m.slot] = 1;
      } else {
        state.grown[m.slot] = blocks;
      }
    }
  }
  if (!batch.Empty()) context.cache->Keep(std::move(batch));
}

// Whether any two members of a class may be compared at all ("Disable self-scan").
bool AnyPairAllowed(const Candidate* begin, const Candidate* end) {
  uint16_t first = begin->record->self_scan_entry;
  if (first == 0) return true;
  return std::any_of(begin + 1, end,
                     [&](const Candidate& m) { return m.record->self_scan_entry != first; });
}

// Orders extensions as Ext() texts would order, without building them.
bool ExtLess(const FileRecord* a, const FileRecord* b) {
  std::string_view x = a->ExtView(), y = b->ExtView();
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    char p = x[i], q = y[i];
    if (p >= 'A' && p <= 'Z') p = static_cast<char>(p - 'A' + 'a');
    if (q >= 'A' && q <= 'Z') q = static_cast<char>(q - 'A' + 'a');
    if (p != q) return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
  }
  return x.size() < y.size();
}

// Hashes block 0 of the members named by tasks, a batch of files at a time on each helper
// thread, so that the opens, reads and closes of a batch can go to the system together.
void HashFirstBlocks(ScanContext& context, EqualState& state, std::span<const uint32_t> tasks,
                     ParallelFor& parallel, bool log_files,
                     const std::function<void()>& on_hashed) {
  const unsigned threads = parallel.Threads();
  // Batches small enough that every thread has several, so that none idles at the end.
  const size_t batch = std::clamp<size_t>(tasks.size() / (4 * threads), 1, kBatchFiles);
  if (state.first_block_readers.size() < threads) state.first_block_readers.resize(threads);
  parallel.Run((tasks.size() + batch - 1) / batch, [&](size_t b, unsigned worker) {
    if (context.StopRequested()) return;
    FirstBlockReader& mine = state.first_block_readers[worker];
    if (mine.reader == nullptr) {
      mine.reader = context.env.NewBatchReader();
      mine.room.reset(new uint8_t[kBatchFiles * kFirstBlockRead]);
    }
    std::span<const uint32_t> part =
        tasks.subspan(b * batch, std::min(batch, tasks.size() - b * batch));
    std::array<std::string, kBatchFiles> paths;
    std::array<BatchRead, kBatchFiles> reads;
    for (size_t j = 0; j < part.size(); ++j) {
      const FileRecord& record = *state.candidates[part[j]].record;
      paths[j] = record.FullPath();
      if (log_files) context.LogLine("Processing file: " + paths[j]);
      reads[j] = {&paths[j], 0, mine.room.get() + j * kFirstBlockRead,
                  ReachOf(record.size, 0).target, 0};
    }
    mine.reader->Read(std::span(reads.data(), part.size()));
    for (size_t j = 0; j < part.size(); ++j) {
      Candidate& m = state.candidates[part[j]];
      const int64_t n = reads[j].result;
      // As HashBlock: a file that grew since the scan fails.
      const bool ok = n >= 0 && static_cast<size_t>(n) <= ReachOf(m.record->size, 0).extent;
      if (ok) m.hash = HashBytes(reads[j].buffer, static_cast<size_t>(n));
      m.state = ok ? CandidateState::Hashed : CandidateState::Failed;
      if (ok && m.slot != kNoSlot && state.Known(m.slot).empty()) m.computed = true;
      if (on_hashed) on_hashed();
    }
  });
}

// Hashes block `level` of every member of the classes on the helper threads.
void HashLevel(ScanContext& context, EqualState& state, std::span<const Range> classes,
               size_t level, const std::vector<uint8_t*>& buffers, ParallelFor& parallel,
               bool log_files, const std::function<void()>& on_hashed) {
  // Members whose block the cache knew take it here; only the others become tasks.
  std::vector<uint32_t> tasks;
  for (const Range& c : classes) {
    for (uint32_t i = c.begin; i < c.end; ++i) {
      Candidate& m = state.candidates[i];
      if (m.slot != kNoSlot) {
        std::span<const Hash128> known = state.Known(m.slot);
        if (known.size() > level) {
          if (context.StopRequested()) return;
          if (log_files) context.LogLine("Processing file: " + m.record->FullPath());
          m.hash = known[level];
          m.state = CandidateState::Hashed;
          // Acting on this file will not trust it: its bytes are compared then.
          if (level < state.found.BlocksOf(m.slot).size()) m.record->hashed_from_cache = true;
          if (on_hashed) on_hashed();
          continue;
        }
      }
      tasks.push_back(i);
    }
  }
  if (level == 0) {
    HashFirstBlocks(context, state, tasks, parallel, log_files, on_hashed);
    return;
  }
  std::vector<std::unique_ptr<HashStream>> streams;
  for (size_t i = 0; i < buffers.size(); ++i)
    streams.push_back(std::make_unique<HashStream>());
  parallel.Run(tasks.size(), [&](size_t t, unsigned worker) {
    if (context.StopRequested()) return;
    Candidate& m = state.candidates[tasks[t]];
    if (log_files) context.LogLine("Processing file: " + m.record->FullPath());
    const size_t known = m.slot == kNoSlot ? 0 : state.Known(m.slot).size();
    std::unique_ptr<ReadableFile> file;
    bool ok =
        context.env.OpenForReading(m.record->FullPath(), file) == 0 &&
        HashBlock(*file, m.record->size, level, buffers[worker], *streams[worker], m.hash) == 0;
    m.state = ok ? CandidateState::Hashed : CandidateState::Failed;
    if (ok && m.slot != kNoSlot && known == level) m.computed = true;
    if (on_hashed) on_hashed();
  });
}

// Splits classes by their current hash: runs of two or more that have further blocks go to
// next, the others of two or more to final. Members that failed, or were never hashed because
// the scan was stopped, leave their class.
void SplitClasses(EqualState& state, const std::vector<Range>& classes, size_t level,
                  std::vector<Range>& next) {
  for (const Range& c : classes) {
    Candidate* begin = state.candidates.data() + c.begin;
    Candidate* end = state.candidates.data() + c.end;
    std::sort(begin, end, [](const Candidate& a, const Candidate& b) {
      if ((a.state == CandidateState::Hashed) != (b.state == CandidateState::Hashed))
        return a.state == CandidateState::Hashed;
      if (a.state != CandidateState::Hashed)
        return false;  // left behind; failed ones have no record
      if (a.hash != b.hash) return a.hash < b.hash;
      return a.record->ordinal < b.record->ordinal;
    });
    for (Candidate* i = begin; i < end && i->state == CandidateState::Hashed;) {
      Candidate* j = i + 1;
      while (j < end && j->state == CandidateState::Hashed && j->hash == i->hash)
        ++j;
      if (j - i >= 2 && AnyPairAllowed(i, j)) {
        bool more = BlockStart(level + 1) < i->record->size;
        Range run{static_cast<uint32_t>(i - state.candidates.data()),
                  static_cast<uint32_t>(j - state.candidates.data())};
        for (Candidate* m = i; m < j; ++m)
          m->state = CandidateState::Pending;
        (more ? next : state.final).push_back(run);
      }
      i = j;
    }
  }
}

std::vector<uint8_t*> BorrowBuffers(ByteArrayPool& pool, unsigned count) {
  std::vector<uint8_t*> buffers;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t* b = pool.Acquire();
    if (b == nullptr) break;
    buffers.push_back(b);
  }
  return buffers;
}

void ReturnBuffers(ByteArrayPool& pool, const std::vector<uint8_t*>& buffers) {
  for (uint8_t* b : buffers)
    pool.Release(b);
}

}  // namespace

void PreprocessEqualContent(ScanContext& context) {
  auto state = std::make_unique<EqualState>();
  ScanResult& results = context.results;
  const bool same_ext_only = context.options.same_extension_only;

  // Candidate classes: two or more files of one size (and extension, when asked) that may be
  // compared with each other. Every other file cannot join a group and is never opened.
  std::span<FileRecord* const> entries = results.size_index.SortedEntries();
  size_t count = 0;
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j]->size == entries[i]->size)
      ++j;
    if (j - i >= 2) count += j - i;
    i = j;
  }
  LargeVector<Candidate>& candidates = state->candidates;
  candidates.reserve(count);
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j]->size == entries[i]->size)
      ++j;
    if (j - i >= 2) {
      auto start = static_cast<uint32_t>(candidates.size());
      for (size_t k = i; k < j; ++k)
        candidates.push_back({entries[k], {}, kNoSlot, CandidateState::Pending});
      if (same_ext_only)
        std::stable_sort(
            candidates.begin() + start, candidates.end(),
            [](const Candidate& a, const Candidate& b) { return ExtLess(a.record, b.record); });
      auto end = static_cast<uint32_t>(candidates.size());
      for (uint32_t a = start; a < end;) {
        uint32_t b = a + 1;
        while (b < end && (!same_ext_only || candidates[b].record->SameExt(*candidates[a].record)))
          ++b;
        if (b - a >= 2 && AnyPairAllowed(&candidates[a], &candidates[b])) {
          if (candidates[a].record->size <= 0)
            state->final.push_back({a, b});  // empty files need no reading
          else
            state->active.push_back({a, b});
        }
        a = b;
      }
    }
    i = j;
  }

  // Records that need no reading count as preprocessed at once.
  size_t to_hash = 0;
  for (const Range& c : state->active)
    to_hash += c.Size();
  std::atomic<int32_t> done{static_cast<int32_t>(results.files.size() - to_hash)};
  context.counters.progress.store(done.load());

  if (context.cache != nullptr) FindInCache(context, *state, to_hash);
  std::vector<uint8_t*> buffers = BorrowBuffers(*context.block_pool, context.processors);
  if (!buffers.empty()) {
    ParallelFor parallel(static_cast<unsigned>(buffers.size()));
    // With the cache, the classes are read a part at a time and each part's hashes are handed
    // over as it ends, so that they wait in the cache rather than here.
    const size_t part = context.cache != nullptr ? kCachePart : SIZE_MAX;
    std::span<const Range> rest = state->active;
    while (!rest.empty()) {
      size_t taken = 0, members = 0;
      while (taken < rest.size() && members < part)
        members += rest[taken++].Size();
      HashLevel(context, *state, rest.first(taken), 0, buffers, parallel, context.options.write_log,
                [&] { context.counters.progress.store(++done, std::memory_order_relaxed); });
      KeepInCache(context, *state, rest.first(taken));
      rest = rest.subspan(taken);
    }
    // What follows is mostly sorting and grouping on this thread, which leaves a processor to
    // the cache's writer; the few files read further are handed over later.
    if (context.cache != nullptr) context.cache->WriteNow();
  }
  ReturnBuffers(*context.block_pool, buffers);

  // A file that cannot be read loses its record; it leaves its class first. One that vanished
  // or grew since the walk changed; one that opens as it was cannot be read, and is named.
  std::vector<const FileRecord*> unreadable;
  for (Candidate& m : candidates) {
    if (m.state != CandidateState::Failed) continue;
    unreadable.push_back(m.record);
    const std::string path = m.record->FullPath();
    std::unique_ptr<ReadableFile> file;
    FileInfo info;
    int err = context.env.OpenForReading(path, file);
    if (err == 0) err = file->Info(info) != 0 || info.size != m.record->size ? ENOENT : EIO;
    if (err != ENOENT) {
      results.unreadable_files.emplace_back(path, err);
      context.LogLine("Cannot read file: " + path + " (" + ErrorText(err) + ")");
    }
    m.record = nullptr;
  }
  if (!unreadable.empty()) {
    std::sort(unreadable.begin(), unreadable.end());
    results.RemoveFiles([&](const FileRecord& r) {
      return std::binary_search(unreadable.begin(), unreadable.end(), &r);
    });
  }
  context.state = std::move(state);
}

void CompareEqualContent(ScanContext& context) {
  ScanResult& results = context.results;
  auto* state = dynamic_cast<EqualState*>(context.state.get());
  if (state == nullptr) {
    // Run without its preprocessing: nothing was hashed, so nothing can be grouped.
    return;
  }

  std::vector<uint8_t*> buffers = BorrowBuffers(*context.block_pool, context.processors);
  {
    ParallelFor parallel(static_cast<unsigned>(std::max<size_t>(1, buffers.size())));
    std::vector<Range> active = std::move(state->active);
    int64_t done_bytes = 0;
    for (size_t level = 0; !buffers.empty();) {
      if (context.StopRequested()) break;
      std::vector<Range> next;
      SplitClasses(*state, active, level, next);
      if (next.empty()) break;
      ++level;
      // Progress: bytes hashed so far against those plus the most that may still be hashed.
      int64_t remaining = 0;
      for (const Range& c : next)
        remaining += c.Size() * (state->candidates[c.begin].record->size - BlockStart(level));
      context.SetRecordProgress(static_cast<size_t>(done_bytes),
                                static_cast<size_t>(done_bytes + remaining));
      context.counters.bytes_done.store(static_cast<uint64_t>(done_bytes));
      context.counters.bytes_total.store(static_cast<uint64_t>(done_bytes + remaining));
      HashLevel(context, *state, next, level, buffers, parallel, false, nullptr);
      KeepInCache(context, *state, next);
      for (const Range& c : next)
        done_bytes += c.Size() * std::min<int64_t>(
                                     static_cast<int64_t>(BlockLength(level)),
                                     state->candidates[c.begin].record->size - BlockStart(level));
      active = std::move(next);
    }
  }
  ReturnBuffers(*context.block_pool, buffers);

  // The groups of the pairwise procedure: one per class, created in the order of each class's
  // first file; inside a class the members are already in enumeration order.
  std::vector<Range>& final = state->final;
  std::sort(final.begin(), final.end(), [&](const Range& a, const Range& b) {
    return state->candidates[a.begin].record->ordinal < state->candidates[b.begin].record->ordinal;
  });
  std::vector<FileRecord*> members;
  for (const Range& c : final) {
    members.clear();
    for (uint32_t i = c.begin; i < c.end; ++i)
      members.push_back(state->candidates[i].record);
    JoinLikePairwise(results, members, 1.0f);
  }
  context.state.reset();
}

}  // namespace quillane
