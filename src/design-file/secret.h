#pragma once
// The one buffer for secret bytes: passphrases, keys, decrypted entries and plaintext. Its memory is
// overwritten with zeros when released, and it grows by copying into a new allocation and wiping the
// old one, so no copy of a secret is left behind in freed memory. Never hand its contents to a
// std::string: short strings live inline and escape any wiping allocator.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace design_file {

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not drop.
void wipe(void* data, std::size_t size);

class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::span<const std::uint8_t> bytes);
    explicit SecretBytes(std::string_view text);
    ~SecretBytes();

    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // An explicit copy, so that every duplicate of a secret is written out where it is made.
    SecretBytes copy() const;

    // Makes room for `capacity` bytes in all, copying and wiping the old allocation. Answers false
    // (and leaves the buffer as it was) when the memory cannot be obtained.
    [[nodiscard]] bool reserve(std::size_t capacity);
    // Appends, growing to twice the capacity or the size needed, whichever is larger.
    [[nodiscard]] bool append(std::span<const std::uint8_t> bytes);
    [[nodiscard]] bool append(std::string_view text);
    // Sets the size to `size` (at most the capacity); bytes past it are wiped.
    void resize_within(std::size_t size);
    // Wipes and releases everything.
    void clear();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }

    std::span<std::uint8_t> bytes() { return {data_, size_}; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace design_file
