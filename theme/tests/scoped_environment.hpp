/*
 * Lets a test change process-wide state and undo it by scope alone. Each change to a variable
 * first records its old value, which the destructor writes back, and the temporary directory goes
 * with its owner, even when a failed assertion leaves the test early.
 */
#pragma once
// Test helpers: environment variables restored on scope exit, and a private
// temporary directory removed on scope exit.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace theme_test {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    void set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
    }

private:
    // An empty optional marks a variable that was not set before, so it is unset again rather than
    // restored as an empty string.
    std::map<std::string, std::optional<std::string>> saved_;

    void remember(const std::string& name) {
        // Only the first change records a value; a later one would save the test's own setting.
        if (saved_.contains(name)) return;
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
};

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X characters in place, so the buffer must be writable.
        std::string pattern = (std::filesystem::temp_directory_path() / "theme-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // The error_code overload reports failures without throwing from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace theme_test
