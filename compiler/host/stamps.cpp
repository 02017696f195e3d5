#include "host/stamps.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

namespace zyl::fs {

std::vector<std::optional<Metadata>> metadata_all(const std::vector<std::string>& paths) {
    std::vector<std::optional<Metadata>> out(paths.size());
    auto look = [&](size_t from, size_t step) {
        for (size_t i = from; i < paths.size(); i += step)
            if (auto md = metadata(paths[i])) out[i] = *md;
    };
    // A thread costs about as much as a few dozen looks.
    constexpr size_t PER_THREAD = 128, MOST = 4;
    size_t hw = std::max<size_t>(1, std::thread::hardware_concurrency());
    size_t n = std::max<size_t>(1, std::min({MOST, hw, (paths.size() + PER_THREAD - 1) / PER_THREAD}));
    std::vector<std::thread> helpers;
    for (size_t k = 1; k < n; ++k) {
        try {
            helpers.emplace_back(look, k, n);
        } catch (const std::system_error&) {
            // Without the thread its share is looked at here.
            look(k, n);
        }
    }
    look(0, n);
    for (auto& t : helpers) t.join();
    return out;
}

}  // namespace zyl::fs
