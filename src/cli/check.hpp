#pragma once
// glimgate --check: everything the greeter would read at start-up, what it made
// of it, and every problem that would otherwise pass in silence.

#include <string>
#include <vector>

namespace glimgate::cli {

struct CheckReport {
    std::vector<std::string> lines;  // the report, problems marked "problem:"
    int problems = 0;
};

// Reads the environment and the files exactly as the greeter does at start-up; needs no display.
CheckReport check_installation();

}  // namespace glimgate::cli
