#pragma once
// A reference-counted pointer to a value that is shared read-only and copied before it is written
// (copy-on-write). The count lives beside the value and is atomic, so holders on other threads (save
// snapshots read by background jobs) may copy and drop it freely while the owner writes.
//
// NOTE: `is_unique` reads the count with acquire ordering, pairing with the release in the last other
// holder's drop: once the owner sees itself alone, every read another thread made through its copy
// happened before the owner's writes. std::shared_ptr::use_count gives no such ordering.

#include <atomic>
#include <cstddef>
#include <utility>

#include "design-core/base/check.h"

namespace design_core {

template <typename T>
class Shared {
public:
    Shared() = default;

    template <typename... Args>
    static Shared make(Args&&... args) {
        Shared shared;
        shared.box_ = new Box(std::forward<Args>(args)...);
        return shared;
    }

    Shared(const Shared& other) : box_(other.box_) {
        if (box_) box_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Shared(Shared&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
    Shared& operator=(const Shared& other) {
        Shared copy(other);
        std::swap(box_, copy.box_);
        return *this;
    }
    Shared& operator=(Shared&& other) noexcept {
        Shared taken(std::move(other));
        std::swap(box_, taken.box_);
        return *this;
    }
    ~Shared() { release(); }

    explicit operator bool() const { return box_ != nullptr; }
    const T& operator*() const { return box_->value; }
    const T* operator->() const { return &box_->value; }
    const T* get() const { return box_ ? &box_->value : nullptr; }

    // Is this the only holder? Only meaningful on a non-null pointer.
    bool is_unique() const { return box_->refs.load(std::memory_order_acquire) == 1; }

    // Write access: the value is cloned first when another holder shares it.
    T& make_mut() {
        OLVIK_CHECK(box_ != nullptr, "write through an empty shared pointer");
        if (!is_unique()) *this = make(std::as_const(box_->value));
        return box_->value;
    }

    // Do both point at the very same value?
    bool same(const Shared& other) const { return box_ == other.box_; }

private:
    struct Box {
        template <typename... Args>
        explicit Box(Args&&... args) : value(std::forward<Args>(args)...) {}
        std::atomic<std::size_t> refs{1};
        T value;
    };

    void release() {
        if (box_ && box_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box_;
        box_ = nullptr;
    }

    Box* box_ = nullptr;
};

}  // namespace design_core
