/*
 * Keeps text in a heap buffer whose bytes are zeroed before the memory is let go. Text enters
 * through insert_at_character, which grows the buffer with reserve and turns a character index
 * into a byte index with byte_offset; appending and copying take the same path. Bytes between the
 * size and the capacity stay zero, so clearing has to wipe only the used part.
 */
#include "greetd/secret_text.hpp"

#include <string.h>  // NOLINT(modernize-deprecated-headers): explicit_bzero is a glibc function, declared only here

#include <algorithm>
#include <cstring>
#include <utility>

namespace glimgate::greetd {

void wipe(void* data, std::size_t size) {
    if (data != nullptr && size > 0) explicit_bzero(data, size);
}

SecretText::SecretText(std::string_view text) { append(text); }

SecretText::SecretText(const SecretText& other) { append(other.view()); }

SecretText& SecretText::operator=(const SecretText& other) {
    if (this == &other) return *this;
    clear();
    append(other.view());
    return *this;
}

SecretText::SecretText(SecretText&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this == &other) return *this;
    // Moving the new pointer in would free the old buffer unwiped, so it is wiped first.
    release();
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

SecretText::~SecretText() { release(); }

void SecretText::release() {
    wipe(bytes_.get(), capacity_);
    bytes_.reset();
    size_ = 0;
    capacity_ = 0;
}

void SecretText::clear() {
    wipe(bytes_.get(), size_);
    size_ = 0;
}

// Growing copies into a fresh buffer and wipes the old one: realloc could leave it unwiped.
void SecretText::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto grown = std::make_unique<char[]>(capacity);
    // The guard keeps memcpy from being given the null pointer of a buffer not yet allocated.
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    wipe(bytes_.get(), capacity_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
}

// No text reaches this index, so byte_offset falls through to the end.
void SecretText::append(std::string_view text) { insert_at_character(static_cast<std::size_t>(-1), text); }

// Counts lead bytes and skips continuation bytes of the form 10xxxxxx: in "héa", character 2
// starts at byte 3.
std::size_t SecretText::byte_offset(std::size_t character) const {
    std::size_t offset = 0;
    for (std::size_t seen = 0; offset < size_; ++offset) {
        const auto byte = static_cast<unsigned char>(bytes_[offset]);
        if ((byte & 0xC0U) == 0x80U) continue;  // inside a character
        if (seen++ == character) return offset;
    }
    return size_;
}

void SecretText::insert_at_character(std::size_t character, std::string_view text) {
    if (text.empty()) return;
    // Doubling spares repeated copying: at capacity 16 and size 15, inserting 4 bytes reserves 32,
    // not 19.
    if (size_ + text.size() > capacity_) reserve(std::max(size_ + text.size(), capacity_ * 2));
    const std::size_t at = byte_offset(character);
    std::memmove(bytes_.get() + at + text.size(), bytes_.get() + at, size_ - at);
    std::memcpy(bytes_.get() + at, text.data(), text.size());
    size_ += text.size();
}

void SecretText::erase_characters(std::size_t from, std::size_t to) {
    if (to <= from) return;
    const std::size_t start = byte_offset(from);
    const std::size_t end = byte_offset(to);
    if (end <= start) return;
    std::memmove(bytes_.get() + start, bytes_.get() + end, size_ - end);
    const std::size_t removed = end - start;
    size_ -= removed;
    // Closing the gap leaves stale bytes past the new end: erasing character 1 of "héa" cuts 4
    // bytes to 2, and the last 2 are wiped.
    wipe(bytes_.get() + size_, removed);
}

}  // namespace glimgate::greetd
