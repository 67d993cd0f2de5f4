#pragma once
// Working storage that a formatting context keeps from one layout to the next, so that repeated layouts
// reuse its memory. A child's layout runs inside its container's, so each nesting level leases a set of its
// own; each thread has its own sets.
//
// `T` is default-constructible and says through `worth_dropping()` whether it holds much more than its last
// layout used. When the outermost lease of a thread ends, such sets among those leased since are dropped: one
// very large container keeps its storage while it is laid out again and again, but does not leave it held for
// the rest of the thread's life once the layouts are small again.

#include <cstddef>
#include <memory>
#include <vector>

namespace box_layout {

template <class T>
class ScratchLease {
  public:
    ScratchLease() {
        if (depth_ == pool_.size()) pool_.push_back(std::make_unique<T>());
        scratch_ = pool_[depth_++].get();
        if (depth_ > used_) used_ = depth_;
    }
    // Only the sets leased since the outermost lease last ended can have grown since they were looked at.
    ~ScratchLease() {
        if (--depth_ > 0) return;
        for (std::size_t i = 0; i < used_; ++i) {
            if (pool_[i]->worth_dropping()) pool_[i] = std::make_unique<T>();
        }
        used_ = 0;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    T& operator*() const { return *scratch_; }
    T* operator->() const { return scratch_; }

  private:
    static inline thread_local std::vector<std::unique_ptr<T>> pool_;
    static inline thread_local std::size_t depth_ = 0;
    static inline thread_local std::size_t used_ = 0;  // the most sets leased at once since then
    T* scratch_;
};

// Whether storage for `capacity` items, of which the last layout used `used`, is worth dropping.
inline bool mostly_unused(std::size_t used, std::size_t capacity) {
    constexpr std::size_t kAlwaysKept = 4096;
    return capacity > kAlwaysKept && used < capacity / 4;
}

}  // namespace box_layout
