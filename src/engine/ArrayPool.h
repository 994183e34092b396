// Pools of equally sized buffers that threads borrow and return, so that no comparison allocates
// a buffer per file. A pool made with count n holds n + 1 buffers.
//
// Threads: Acquire and Release may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Mutex.h"

namespace quillane {

template <typename T>
class ArrayPool {
 public:
  ArrayPool(size_t count, size_t size) : size_(size) {
    for (size_t i = 0; i <= count; ++i) {
      // Not value-initialised: pages are only touched when a buffer is used.
      buffers_.push_back(std::unique_ptr<T[]>(new T[size]));
      in_use_.push_back(false);
    }
  }
  ArrayPool(const ArrayPool&) = delete;
  ArrayPool& operator=(const ArrayPool&) = delete;

  // The first free buffer in allocation order, or nullptr when all are in use.
  T* Acquire() {
    MutexLock guard(&lock_);
    for (size_t i = 0; i < buffers_.size(); ++i) {
      if (!in_use_[i]) {
        in_use_[i] = true;
        return buffers_[i].get();
      }
    }
    return nullptr;
  }
  // Marks the buffer free; a buffer of another pool is ignored.
  void Release(const T* buffer) {
    MutexLock guard(&lock_);
    for (size_t i = 0; i < buffers_.size(); ++i) {
      if (buffers_[i].get() == buffer) {
        in_use_[i] = false;
        return;
      }
    }
  }
  size_t BufferSize() const { return size_; }
  size_t BufferCount() const { return buffers_.size(); }

 private:
  size_t size_;
  Mutex lock_;
  std::vector<std::unique_ptr<T[]>> buffers_;  // fixed at construction
  std::vector<bool> in_use_ GUARDED_BY(lock_);
};

using ByteArrayPool = ArrayPool<uint8_t>;
using IntArrayPool = ArrayPool<int32_t>;

// A borrowed buffer that goes back to its pool when the holder leaves scope.
template <typename T>
class PooledBuffer {
 public:
  explicit PooledBuffer(ArrayPool<T>& pool) : pool_(pool), buffer_(pool.Acquire()) {}
  ~PooledBuffer() {
    if (buffer_ != nullptr) pool_.Release(buffer_);
  }
  PooledBuffer(const PooledBuffer&) = delete;
  PooledBuffer& operator=(const PooledBuffer&) = delete;
  T* Get() const { return buffer_; }
  explicit operator bool() const { return buffer_ != nullptr; }

 private:
  ArrayPool<T>& pool_;
  T* buffer_;
};

}  // namespace quillane
