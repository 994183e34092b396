// Batches of small reads through an io_uring: the opens of a batch go to the kernel in one call,
// its reads and closes in another. On this kind of work (many files of a few KiB) a system call
// costs about as much as the work it asks for, so a file costs half as much as one opened, read
// and closed on its own.
#include <fcntl.h>
#include <liburing.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/posix/PosixFiles.h"

namespace quillane {
namespace {

// Files per round trip; a larger batch goes in several rounds.
constexpr unsigned kRoundFiles = 32;
constexpr uint64_t kCloseTag = UINT64_MAX;

// Set once a ring could not be set up for good (a sandbox or the system's settings forbid them).
std::atomic<bool> g_rings_forbidden{false};

class RingReader : public BatchReader {
 public:
  explicit RingReader(std::unique_ptr<BatchReader> plain) : plain_(std::move(plain)) {}
  ~RingReader() override {
    if (ready_) io_uring_queue_exit(&ring_);
  }
  RingReader(const RingReader&) = delete;
  RingReader& operator=(const RingReader&) = delete;

  // Sets up the ring: 0, or the negative errno of the failure.
  int Init() {
    io_uring_params params{};
    // Every request of a round is submitted even if one of them cannot start.
    params.flags = IORING_SETUP_SUBMIT_ALL;
    int r = io_uring_queue_init_params(2 * kRoundFiles, &ring_, &params);
    if (r == -EINVAL) {  // a kernel older than that flag
      params = {};
      r = io_uring_queue_init_params(2 * kRoundFiles, &ring_, &params);
    }
    ready_ = r == 0;
    return r;
  }

  // Hands back the plain reader (when the ring could not be set up).
  std::unique_ptr<BatchReader> TakePlain() { return std::move(plain_); }

  void Read(std::span<BatchRead> reads) override {
    for (size_t i = 0; i < reads.size(); i += kRoundFiles)
      Round(reads.subspan(i, std::min<size_t>(kRoundFiles, reads.size() - i)));
  }

 private:
  // Submits what is queued and takes the completions until `expected` have come, handing each
  // to done(tag, result). False when the ring failed; it is then not used again.
  template <typename Done>
  bool Complete(unsigned expected, Done done) {
    unsigned seen = 0, idle = 0;
    while (seen < expected) {
      int r = io_uring_submit_and_wait(&ring_, expected - seen);
      if (r < 0 && r != -EINTR) {
        // Short of kernel memory for the moment: a few more tries, then give up on the ring.
        if ((r != -EAGAIN && r != -EBUSY) || ++idle > 100) return false;
        usleep(100);
      }
      io_uring_cqe* cqe;
      unsigned head, n = 0;
      io_uring_for_each_cqe(&ring_, head, cqe) {
        done(io_uring_cqe_get_data64(cqe), cqe->res);
        ++n;
      }
      io_uring_cq_advance(&ring_, n);
      seen += n;
    }
    return true;
  }

  void Round(std::span<BatchRead> reads) {
    std::array<int, kRoundFiles> fds;
    fds.fill(-1);
    // What the ring could not do goes through the plain reader, which reports errors exactly as
    // OpenForReading and ReadSome do.
    std::array<bool, kRoundFiles> plain{};
    unsigned queued = 0;
    for (size_t i = 0; i < reads.size(); ++i) {
      if (broken_ || reads[i].path->size() >= PATH_MAX) {
        plain[i] = true;
        continue;
      }
      io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
      io_uring_prep_openat(sqe, AT_FDCWD, reads[i].path->c_str(), kPosixReadFlags, 0);
      io_uring_sqe_set_data64(sqe, i);
      ++queued;
    }
    if (queued > 0 && !Complete(queued, [&](uint64_t tag, int result) { fds[tag] = result; }))
      broken_ = true;  // opens that never reported back keep their descriptors: a rare leak
    queued = 0;
    for (size_t i = 0; i < reads.size(); ++i) {
      if (plain[i]) continue;
      if (broken_ || fds[i] < 0) {
        if (fds[i] >= 0) close(fds[i]);
        plain[i] = true;
        continue;
      }
      // As OpenForReading: only a regular file is read.
      if (int err = PosixCheckRegular(fds[i]); err != 0) {
        reads[i].result = -err;
        close(fds[i]);
        continue;
      }
      io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
      io_uring_prep_read(sqe, fds[i], reads[i].buffer, static_cast<unsigned>(reads[i].length),
                         reads[i].offset);
      // The close runs whatever the read gives.
      sqe->flags |= IOSQE_IO_HARDLINK;
      io_uring_sqe_set_data64(sqe, i);
      sqe = io_uring_get_sqe(&ring_);
      io_uring_prep_close(sqe, fds[i]);
      io_uring_sqe_set_data64(sqe, kCloseTag);
      queued += 2;
    }
    if (queued > 0 && !Complete(queued, [&](uint64_t tag, int result) {
          if (tag == kCloseTag) return;
          // A file system that cannot read without blocking answers EAGAIN to a file opened
          // non-blocking; the plain read waits.
          if (result == -EAGAIN || result == -EINTR)
            plain[tag] = true;
          else
            reads[tag].result = result;
        })) {
      broken_ = true;
      for (size_t i = 0; i < reads.size(); ++i)
        plain[i] = true;
    }
    for (size_t i = 0; i < reads.size(); ++i)
      if (plain[i]) plain_->Read(reads.subspan(i, 1));
  }

  io_uring ring_{};
  bool ready_ = false;
  std::unique_ptr<BatchReader> plain_;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<BatchReader> PosixRingReader(std::unique_ptr<BatchReader> plain) {
  if (g_rings_forbidden.load(std::memory_order_relaxed)) return plain;
  auto reader = std::make_unique<RingReader>(std::move(plain));
  if (int r = reader->Init(); r < 0) {
    // Forbidden or missing: no ring is tried again. Short of memory: this once.
    if (r != -ENOMEM && r != -EAGAIN) g_rings_forbidden.store(true, std::memory_order_relaxed);
    return reader->TakePlain();
  }
  return reader;
}

}  // namespace quillane
