// Times discover_users on a 100,000-line password file written to a temporary folder.

#include "discovery/users.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main() {
    constexpr int lines = 100'000;
    constexpr int runs = 20;

    const fs::path dir = fs::temp_directory_path() / ("glimgate-users-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path passwd = dir / "passwd";
    const fs::path login_defs = dir / "login.defs";
    {
        std::ofstream out(passwd, std::ios::binary);
        // A mix of people (some in range, some duplicated) and system accounts, in no particular order.
        for (int i = 0; i < lines; ++i) {
            const unsigned uid = static_cast<unsigned>((i * 7919) % 70000);
            const char* shell = i % 3 == 0 ? "/usr/sbin/nologin" : "/bin/bash";
            out << "user" << (i % 90'000) << ":x:" << uid << ":" << uid << ":User Number " << i << ",Room " << i % 100
                << ",,:/home/user" << i << ":" << shell << "\n";
        }
    }
    std::ofstream(login_defs) << "UID_MIN 1000\nUID_MAX 60000\n";

    std::vector<double> millis;
    std::size_t found = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto users = glimgate::discovery::discover_users({}, passwd, login_defs);
        const auto end = std::chrono::steady_clock::now();
        found = users.size();
        millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // The greeter reads the file once, in a fresh process: the first run is that case.
    const double first = millis.front();
    std::sort(millis.begin(), millis.end());
    std::printf("discover_users over %d passwd lines (%ju bytes): %zu accounts kept\n", lines,
                static_cast<std::uintmax_t>(fs::file_size(passwd)), found);
    std::printf("  first run %.2f ms; %d runs: min %.2f ms, median %.2f ms, max %.2f ms\n", first, runs, millis.front(),
                millis[runs / 2], millis.back());

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
