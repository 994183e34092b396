// "Similar File Names" and "File Size (equal file sizes)": the two methods that never open a file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/CompareMethods.h"
#include "engine/FileRecord.h"

namespace quillane {

// The text a name is compared by: the name (without its extension when extensions are ignored),
// ASCII letters lowered, as UTF-16 code units. A byte that is not valid UTF-8 becomes a unit of
// its own (0xDC00 + the byte), so distinct bytes stay distinct.
std::u16string NameKey(std::string_view name, bool without_extension);

// The edit distance of two names, with adjacent transpositions, on UTF-16 code units compared
// exactly. It follows its own recurrence, which is not the textbook restricted edit distance: a
// transposition whose neighbours also match continues at no cost, so aba/bab is 1.
int32_t NameDistance(std::u16string_view p, std::u16string_view q);
// NameDistance when it is at most limit, else limit + 1 (computed in a band, faster).
int32_t NameDistanceWithin(std::u16string_view p, std::u16string_view q, int32_t limit);
// 1 - distance / longer length; 1 for two empty names.
double NameSimilarity(std::u16string_view p, std::u16string_view q);

// For each record i, in order, the records j > i that can be as alike as the threshold (a
// fraction; 1 asks for equal names): a superset of the pairs whose similarity reaches it, found
// through an index of the names' letters or, where the index would visit more, by scanning the
// letter counts of every record of a partner length.
class NameCandidates {
 public:
  // How For finds candidates: the cheaper way for each record, or always one of the two (which
  // give different supersets of the same pairs).
  enum class Search { kCheaper, kIndex, kScan };

  // The working memory of one thread asking For candidates.
  struct Scratch {
    std::vector<uint32_t> seen;
    std::vector<uint32_t> out;
    std::vector<uint32_t> merged;
    std::vector<size_t> bounds;
  };

  NameCandidates(const std::vector<std::u16string>& keys, double threshold,
                 Search search = Search::kCheaper);
  Scratch NewScratch() const;
  // The candidates of record i, ascending (in scratch): each passes the length test and shares
  // enough letters with it (MayReach). Threads may ask at once, each with its own scratch.
  const std::vector<uint32_t>& For(uint32_t i, Scratch& scratch) const;
  // False when the two names share too few letters to reach the threshold.
  bool MayReach(uint32_t i, uint32_t j) const;
  // Largest distance at which names whose longer one has this length still reach the threshold.
  int32_t MaxDistance(size_t longer_length) const;

 private:
  const std::vector<std::u16string>& keys_;
  double threshold_;
  bool exact_;
  Search search_;
  std::vector<std::vector<uint32_t>> tokens_;     // per record: token ranks, ascending
  std::vector<int32_t> prefix_;                   // per record: tokens indexed; -1: every partner
  // Per token rank: the records whose prefix holds it, by key length, then ascending. The
  // records of key length first_length + k start at starts[k] (starts has one more entry).
  struct Postings {
    uint32_t first_length = 0;
    std::vector<uint32_t> starts;
    std::vector<uint32_t> records;
    // The records of this key length, ascending.
    std::span<const uint32_t> OfLength(size_t length) const;
    size_t CountOfLengths(size_t low, size_t high) const;
  };
  std::vector<Postings> postings_;
  std::vector<std::vector<uint32_t>> by_length_;  // unfilterable records per key length
  std::vector<std::vector<uint32_t>> all_by_length_;  // every record per key length
  std::vector<size_t> records_shorter_than_;          // per key length, the records of shorter keys
  std::vector<std::vector<uint32_t>> same_key_;  // exact mode: records per distinct key
  std::vector<uint32_t> key_group_;
  size_t max_length_ = 0;

  // Per record: letter counts in kBuckets four-bit buckets, then a byte that is not a count
  // (zero). The most frequent letters of all keys have a bucket each; the rest share a few.
  static constexpr size_t kBuckets = 62;
  static constexpr size_t kSharedBuckets = 4;
  // A posting visited costs about as much as this many records scanned.
  static constexpr size_t kScanPerVisit = 8;
  using Sketch = std::array<uint8_t, 32>;
  std::vector<uint8_t> bucket_of_;  // per UTF-16 unit
  // In the order of all_by_length_, so that a scan reads them one after the other; place_ is
  // each record's index in its length's list.
  std::vector<std::vector<Sketch>> sketch_by_length_;
  std::vector<uint32_t> place_;
  const Sketch& SketchOf(uint32_t record, size_t length) const {
    return sketch_by_length_[length][place_[record]];
  }
  // Per record: 1 when its sketch holds each of its letters in a bucket of its own, uncapped:
  // the sketch test of two such records is the letter test itself.
  std::vector<uint8_t> whole_letters_;
  // The same counts folded into 16 buckets of eight bytes, in the order of all_by_length_:
  // what a scan reads for every record of a partner length, four at a time, before it reads
  // the full counts of the few that pass.
  using Tiny = uint64_t;
  std::vector<std::vector<Tiny>> tiny_by_length_;
  static Tiny Fold(const Sketch& sketch);
  std::vector<int32_t> max_distance_;  // by longer key length (MaxDistance)
  std::vector<std::pair<uint32_t, uint32_t>> partner_lengths_;  // by key length (PartnerLengths)
  int32_t ComputeMaxDistance(size_t longer_length) const;
  std::pair<uint32_t, uint32_t> ComputePartnerLengths(size_t length) const;
  // The most the sketches of keys of these lengths may differ by (the sum of |a - b| over their
  // counts) and still pass the sketch test: negative when none pass, INT64_MAX when every one
  // does.
  int64_t SketchRoom(size_t own, size_t other) const;
  // Appends the records of one partner length, after `first` in all_by_length_, that pass the
  // letter count test with record i (folded: its counts folded).
  void Scan(uint32_t i, Tiny folded, size_t length, size_t first, std::vector<uint32_t>& out) const;

  // Lengths a partner of a key of this length can have and still pass the length test.
  void PartnerLengths(size_t length, size_t& low, size_t& high) const;
  int32_t MinSharedTokens(size_t longer_length) const;
};

void CompareSimilarNames(ScanContext& context);
void CompareEqualSize(ScanContext& context);

}  // namespace quillane
