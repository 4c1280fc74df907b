#pragma once
// What the card says about the attempt in progress: every notice PAM sent, in order, then the
// verdict. The card has room for a few lines only, so the texts are fitted to that room, by
// the lines they would wrap to and not only by their length.

#include <cstddef>
#include <string>
#include <vector>

namespace glimgate::login {

struct StatusText {
    enum class Tone { Info, Error };
    Tone tone = Tone::Info;
    std::string text;
    bool operator==(const StatusText&) const = default;
};

struct StatusRoom {
    std::size_t lines = 6;
    // Fewer than the card fits, so a line estimated as one never wraps to two.
    std::size_t characters_per_line = 30;
};

struct StatusView {
    std::string text;
    bool error = false;
    bool operator==(const StatusView&) const = default;
};

// The last texts win the room: the verdict is what the person needs most. What does not fit is
// cut where it stops and marked with an ellipsis.
StatusView fit_status_texts(const std::vector<StatusText>& texts, StatusRoom room = {});

}  // namespace glimgate::login
