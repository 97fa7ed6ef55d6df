#ifndef CHATMIND_INDEX_SCRATCH_POOL_H_
#define CHATMIND_INDEX_SCRATCH_POOL_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace chatmind {

// Lends working memory to one thread at a time and keeps what is given
// back for the next borrower: memory that costs to build, that no two
// threads may share, and that a search should not allocate again each time.
// There are never more objects than threads that borrowed at once.
// Thread-safe.
template <typename T>
class ScratchPool {
 public:
  // One object, lent until the lease ends.
  class Lease {
   public:
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.GiveBack(std::move(object_)); }

    T& operator*() const { return *object_; }

   private:
    friend class ScratchPool;
    Lease(ScratchPool& pool, std::unique_ptr<T> object) : pool_(pool), object_(std::move(object)) {}

    ScratchPool& pool_;
    std::unique_ptr<T> object_;
  };

  // An idle object, or a new one. Throws std::bad_alloc when memory runs
  // out.
  Lease Borrow() {
    const std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<T> object = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(object));
    }
    // Room for every object made, so that giving one back cannot fail.
    idle_.reserve(made_ + 1);
    auto object = std::make_unique<T>();
    ++made_;
    return Lease(*this, std::move(object));
  }

 private:
  void GiveBack(std::unique_ptr<T> object) noexcept {
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(object));
  }

  // Guards idle_ and made_.
  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> idle_;
  std::size_t made_ = 0;
};

}  // namespace chatmind

#endif  // CHATMIND_INDEX_SCRATCH_POOL_H_
