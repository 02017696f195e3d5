#include "cheader/search.hpp"

#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::cheader {

const std::vector<std::string>& HEADER_DIRS() {
    static const std::vector<std::string> t{"/usr/local/include", "/usr/include"};
    return t;
}

std::vector<std::string> header_candidates(const std::string& header, const std::string& dir) {
    if (text::starts_with(header, "/")) return {header};
    std::vector<std::string> out{path::join(dir, header)};
    for (const std::string& d : HEADER_DIRS()) out.push_back(path::join(d, header));
    return out;
}

std::optional<std::string> find_header(const std::string& header, const std::string& dir) {
    if (header.empty()) return std::nullopt;
    for (const std::string& c : header_candidates(header, dir))
        if (fs::exists(c) && !fs::is_dir(c)) return c;
    return std::nullopt;
}

}  // namespace zyl::cheader
