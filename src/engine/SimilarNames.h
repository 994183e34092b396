// "Similar File Names" and "File Size (equal file sizes)": the two methods that never open a file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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
// through an index of the names' letters instead of by trying every pair.
class NameCandidates {
 public:
  // The working memory of one thread asking For candidates.
  struct Scratch {
    std::vector<uint32_t> seen;
    std::vector<uint32_t> out;
  };

  NameCandidates(const std::vector<std::u16string>& keys, double threshold);
  Scratch NewScratch() const;
  // The candidates of record i, ascending (in scratch). Threads may ask at once, each with its
  // own scratch.
  const std::vector<uint32_t>& For(uint32_t i, Scratch& scratch) const;
  // False when the two names share too few letters to reach the threshold.
  bool MayReach(uint32_t i, uint32_t j) const;
  // Largest distance at which names whose longer one has this length still reach the threshold.
  int32_t MaxDistance(size_t longer_length) const;

 private:
  const std::vector<std::u16string>& keys_;
  double threshold_;
  bool exact_;
  std::vector<std::vector<uint32_t>> tokens_;     // per record: token ranks, ascending
  std::vector<int32_t> prefix_;                   // per record: tokens indexed; -1: every partner
  struct Posting {
    uint32_t length;  // of the record's key
    uint32_t record;
    friend bool operator<(const Posting& a, const Posting& b) {
      return a.length != b.length ? a.length < b.length : a.record < b.record;
    }
  };
  // Per token rank: the records whose prefix holds it, by key length, then ascending.
  std::vector<std::vector<Posting>> postings_;
  std::vector<std::vector<uint32_t>> by_length_;  // unfilterable records per key length
  std::vector<std::vector<uint32_t>> all_by_length_;  // every record per key length
  std::vector<std::vector<uint32_t>> same_key_;  // exact mode: records per distinct key
  std::vector<uint32_t> key_group_;
  size_t max_length_ = 0;

  // Per record: letter counts in kBuckets four-bit buckets, then the key length (255: 255 or
  // longer).
  static constexpr size_t kBuckets = 30;
  static constexpr size_t kSketchLength = kBuckets / 2;
  using Sketch = std::array<uint8_t, 16>;
  std::vector<Sketch> sketches_;
  std::vector<int32_t> max_distance_;
  bool CloseEnough(uint32_t i, uint32_t j) const;

  // Lengths a partner of a key of this length can have and still pass the length test.
  void PartnerLengths(size_t length, size_t& low, size_t& high) const;
  int32_t MinSharedTokens(size_t longer_length) const;
};

void CompareSimilarNames(ScanContext& context);
void CompareEqualSize(ScanContext& context);

}  // namespace quillane
