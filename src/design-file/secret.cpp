#include "design-file/secret.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace design_file {

void wipe(void* data, std::size_t size) {
    if (data != nullptr && size > 0) sodium_memzero(data, size);
}

SecretBytes::SecretBytes(std::span<const std::uint8_t> bytes) {
    if (!append(bytes)) throw std::bad_alloc();
}

SecretBytes::SecretBytes(std::string_view text) {
    if (!append(text)) throw std::bad_alloc();
}

SecretBytes::~SecretBytes() { clear(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        clear();
        data_ = other.data_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    return *this;
}

SecretBytes SecretBytes::copy() const { return SecretBytes(bytes()); }

bool SecretBytes::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return true;
    auto* fresh = new (std::nothrow) std::uint8_t[capacity];
    if (fresh == nullptr) return false;
    if (size_ > 0) std::memcpy(fresh, data_, size_);
    wipe(data_, capacity_);
    delete[] data_;
    data_ = fresh;
    capacity_ = capacity;
    return true;
}

bool SecretBytes::append(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return true;
    std::size_t needed = size_ + bytes.size();
    if (needed < size_) return false;
    if (needed > capacity_ && !reserve(std::max(needed, capacity_ * 2))) return false;
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ = needed;
    return true;
}

bool SecretBytes::append(std::string_view text) {
    return append({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void SecretBytes::resize_within(std::size_t size) {
    size = std::min(size, capacity_);
    if (size < size_) wipe(data_ + size, size_ - size);
    size_ = size;
}

void SecretBytes::clear() {
    wipe(data_, capacity_);
    delete[] data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
}

}  // namespace design_file
