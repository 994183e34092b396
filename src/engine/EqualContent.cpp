#include "engine/EqualContent.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/DFinderThread.h"
#include "engine/ParallelFor.h"
#include "engine/SelfScan.h"

namespace quillane {

int HashBlock(TReadableFile& file, int64_t recordedSize, size_t k, uint8_t* buffer,
              THash128& hash) {
  const int64_t start = BlockStart(k);
  const size_t length = BlockLength(k);
  // Read up to a whole block, not just up to the recorded size: a file that grew since the scan
  // then hashes differently from its former copies.
  size_t done = 0;
  while (done < length) {
    int64_t n = file.ReadSome(static_cast<uint64_t>(start) + done, buffer + done, length - done);
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) break;
    done += static_cast<size_t>(n);
    // A regular file reads short only at its end; past the recorded size one more read would
    // only confirm that.
    if (done < length && start + static_cast<int64_t>(done) >= recordedSize) {
      n = file.ReadSome(static_cast<uint64_t>(start) + done, buffer + done, length - done);
      if (n < 0) return static_cast<int>(-n);
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
  }
  hash = HashBytes(buffer, done);
  return 0;
}

bool EnsureBlockHash(TEnv& env, TDImage& record, TByteArrayPool& pool, size_t k) {
  if (record.Size <= 0) return true;
  if (BlockStart(k) >= record.Size) return false;
  if (record.BlockHashes == nullptr) record.BlockHashes = std::make_unique<TContentHashes>();
  std::vector<THash128>& hashes = record.BlockHashes->Blocks;
  if (hashes.size() > k) return true;
  std::unique_ptr<TReadableFile> file;
  if (env.OpenForReading(record.FullPath(), file) != 0) return false;
  TPooledBuffer<uint8_t> buffer(pool);
  if (!buffer) return false;
  for (size_t i = hashes.size(); i <= k; ++i) {
    THash128 h;
    if (HashBlock(*file, record.Size, i, buffer.get(), h) != 0) return false;
    hashes.push_back(h);
  }
  return true;
}

bool SameContent(TEnv& env, TDImage& a, TDImage& b, TByteArrayPool& pool) {
  if (a.Size != b.Size) return false;
  if (a.Size <= 0) return true;
  for (size_t k = 0;; ++k) {
    if (BlockStart(k) >= a.Size) return true;
    if (!EnsureBlockHash(env, a, pool, k) || !EnsureBlockHash(env, b, pool, k)) return false;
    if (a.BlockHashes->Blocks[k] != b.BlockHashes->Blocks[k]) return false;
  }
}

namespace {

struct TCandidate {
  TDImage* Record;
  uint32_t Ordinal;  // enumeration order
  bool Hashed = false;
  bool Failed = false;
  THash128 Hash;     // of the block the class is at
};
using TClass = std::vector<TCandidate>;

class TEqualState : public TMethodState {
 public:
  std::vector<TClass> Active;  // classes whose members carry the hash of block Level
  std::vector<TClass> Final;   // classes of identical files
  size_t Level = 0;
};

// Whether any two members of a class may be compared at all ("Disable self-scan").
bool AnyPairAllowed(const TClass& c) {
  uint16_t first = c.front().Record->SelfScanEntry;
  if (first == 0) return true;
  return std::any_of(c.begin() + 1, c.end(),
                     [&](const TCandidate& m) { return m.Record->SelfScanEntry != first; });
}

// Hashes block `level` of every member of the classes on the helper threads.
void HashLevel(TScanContext& context, std::vector<TClass>& classes, size_t level,
               std::vector<uint8_t*>& buffers, TParallelFor& parallel, bool logFiles,
               const std::function<void()>& onHashed) {
  std::vector<TCandidate*> tasks;
  for (TClass& c : classes)
    for (TCandidate& m : c) tasks.push_back(&m);
  parallel.Run(tasks.size(), [&](size_t i, unsigned worker) {
    if (context.StopRequested()) return;
    TCandidate& m = *tasks[i];
    if (logFiles) context.LogLine("Processing file: " + m.Record->FullPath());
    std::unique_ptr<TReadableFile> file;
    m.Failed = context.Env.OpenForReading(m.Record->FullPath(), file) != 0 ||
               HashBlock(*file, m.Record->Size, level, buffers[worker], m.Hash) != 0;
    m.Hashed = true;
    if (onHashed) onHashed();
  });
}

// Splits classes by their current hash: runs of two or more that have further blocks go to
// next, the others of two or more to final. Members that failed or were never hashed (the scan
// was stopped) leave their class.
void SplitClasses(std::vector<TClass>& classes, size_t level, std::vector<TClass>& next,
                  std::vector<TClass>& final) {
  for (TClass& c : classes) {
    std::erase_if(c, [](const TCandidate& m) { return m.Failed || !m.Hashed; });
    std::sort(c.begin(), c.end(), [](const TCandidate& a, const TCandidate& b) {
      return a.Hash == b.Hash ? a.Ordinal < b.Ordinal : a.Hash < b.Hash;
    });
    for (size_t i = 0; i < c.size();) {
      size_t j = i + 1;
      while (j < c.size() && c[j].Hash == c[i].Hash) ++j;
      if (j - i >= 2) {
        TClass run(c.begin() + static_cast<std::ptrdiff_t>(i),
                   c.begin() + static_cast<std::ptrdiff_t>(j));
        if (AnyPairAllowed(run)) {
          bool more = BlockStart(level + 1) < run.front().Record->Size;
          for (TCandidate& m : run) m.Hashed = false;
          (more ? next : final).push_back(std::move(run));
        }
      }
      i = j;
    }
    TClass().swap(c);
  }
}

std::vector<uint8_t*> BorrowBuffers(TByteArrayPool& pool, unsigned count) {
  std::vector<uint8_t*> buffers;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t* b = pool.Acquire();
    if (b == nullptr) break;
    buffers.push_back(b);
  }
  return buffers;
}

void ReturnBuffers(TByteArrayPool& pool, const std::vector<uint8_t*>& buffers) {
  for (uint8_t* b : buffers) pool.Release(b);
}

}  // namespace

void PreprocessEqualContent(TScanContext& context) {
  auto state = std::make_unique<TEqualState>();
  TDFinder& finder = context.Finder;
  const bool sameExtOnly = context.Settings.ScanEqualExtOnly;

  // Candidate classes: two or more files of one size (and extension, when asked) that may be
  // compared with each other. Every other file cannot join a group and is never opened.
  std::span<const TSizeIndex::TEntry> entries = finder.SizeIndex.SortedEntries();
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j].Record->Size == entries[i].Record->Size) ++j;
    if (j - i >= 2) {
      std::vector<std::pair<std::string, TCandidate>> run;
      for (size_t k = i; k < j; ++k)
        run.push_back({sameExtOnly ? entries[k].Record->Ext() : std::string(),
                       TCandidate{entries[k].Record, entries[k].Ordinal, false, false, {}}});
      if (sameExtOnly)
        std::stable_sort(run.begin(), run.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t a = 0; a < run.size();) {
        size_t b = a + 1;
        while (b < run.size() && run[b].first == run[a].first) ++b;
        if (b - a >= 2) {
          TClass c;
          for (size_t k = a; k < b; ++k) c.push_back(run[k].second);
          if (AnyPairAllowed(c)) {
            if (c.front().Record->Size <= 0)
              state->Final.push_back(std::move(c));  // empty files need no reading
            else
              state->Active.push_back(std::move(c));
          }
        }
        a = b;
      }
    }
    i = j;
  }

  // Records that need no reading count as preprocessed at once.
  size_t toHash = 0;
  for (const TClass& c : state->Active) toHash += c.size();
  std::atomic<int32_t> done{static_cast<int32_t>(finder.Files.size() - toHash)};
  finder.Progress.store(done.load());

  std::vector<uint8_t*> buffers = BorrowBuffers(context.BlockPool, context.Processors);
  if (!buffers.empty()) {
    TParallelFor parallel(static_cast<unsigned>(buffers.size()));
    HashLevel(context, state->Active, 0, buffers, parallel, context.Settings.EnableLog,
              [&] { finder.Progress.store(++done, std::memory_order_relaxed); });
  }
  ReturnBuffers(context.BlockPool, buffers);

  // A file that cannot be read loses its record.
  std::vector<const TDImage*> unreadable;
  for (TClass& c : state->Active) {
    for (const TCandidate& m : c)
      if (m.Failed) unreadable.push_back(m.Record);
    std::erase_if(c, [](const TCandidate& m) { return m.Failed; });
  }
  if (!unreadable.empty()) {
    std::sort(unreadable.begin(), unreadable.end());
    finder.RemoveFiles([&](const TDImage& r) {
      return std::binary_search(unreadable.begin(), unreadable.end(), &r);
    });
  }
  context.State = std::move(state);
}

void CompareEqualContent(TScanContext& context) {
  TDFinder& finder = context.Finder;
  finder.Progress.store(1);
  finder.Phase.store(2);
  auto* state = dynamic_cast<TEqualState*>(context.State.get());
  if (state == nullptr) {
    // Run without its preprocessing: nothing was hashed, so nothing can be grouped.
    finder.Phase.store(3);
    return;
  }

  std::vector<uint8_t*> buffers = BorrowBuffers(context.BlockPool, context.Processors);
  {
    TParallelFor parallel(static_cast<unsigned>(std::max<size_t>(1, buffers.size())));
    std::vector<TClass> active = std::move(state->Active);
    int64_t doneBytes = 0;
    for (size_t level = 0; !buffers.empty();) {
      if (context.StopRequested()) {
        active.clear();
        break;
      }
      std::vector<TClass> next;
      SplitClasses(active, level, next, state->Final);
      if (next.empty()) break;
      ++level;
      // Progress: bytes hashed so far against those plus the bytes still to hash at most.
      int64_t remaining = 0;
      for (const TClass& c : next)
        remaining += static_cast<int64_t>(c.size()) * (c.front().Record->Size - BlockStart(level));
      context.SetRecordProgress(static_cast<size_t>(doneBytes),
                                static_cast<size_t>(doneBytes + remaining));
      HashLevel(context, next, level, buffers, parallel, false, nullptr);
      for (const TClass& c : next)
        doneBytes += static_cast<int64_t>(c.size()) *
                     std::min<int64_t>(static_cast<int64_t>(BlockLength(level)),
                                       c.front().Record->Size - BlockStart(level));
      active = std::move(next);
    }
  }
  ReturnBuffers(context.BlockPool, buffers);

  // The groups of the pairwise procedure: one per class, created in the order of each class's
  // first file.
  std::sort(state->Final.begin(), state->Final.end(), [](const TClass& a, const TClass& b) {
    return a.front().Ordinal < b.front().Ordinal;
  });
  for (TClass& c : state->Final) {
    std::sort(c.begin(), c.end(),
              [](const TCandidate& a, const TCandidate& b) { return a.Ordinal < b.Ordinal; });
    std::vector<TDImage*> members;
    for (const TCandidate& m : c) members.push_back(m.Record);
    JoinLikePairwise(finder, members, 1.0f);
  }
  context.State.reset();
  finder.Phase.store(3);
}

}  // namespace quillane
