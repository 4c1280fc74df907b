#pragma once
// Text that must not outlive its use: an answer typed into a secret prompt and everything that
// carries it to greetd's socket. The bytes live on the heap only, never inside the object, so a
// move hands over a pointer and leaves no copy behind; every buffer it lets go of is wiped first.

#include <cstddef>
#include <memory>
#include <string_view>

namespace glimgate::greetd {

class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text);
    // A copy owns storage of its own, wiped when it dies like the original.
    SecretText(const SecretText& other);
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    std::string_view view() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void reserve(std::size_t capacity);
    void append(std::string_view text);
    // Offsets count UTF-8 characters, as GTK's editables do; past the end means the end.
    void insert_at_character(std::size_t character, std::string_view text);
    void erase_characters(std::size_t from, std::size_t to);
    void clear();

    bool operator==(const SecretText& other) const { return view() == other.view(); }

private:
    std::size_t byte_offset(std::size_t character) const;
    void release();

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Overwrites memory in a way the compiler may not drop as a dead store.
void wipe(void* data, std::size_t size);

}  // namespace glimgate::greetd
