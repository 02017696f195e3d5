#include "compile/key_memo.hpp"

#include <chrono>

#include "compile/build_cache.hpp"
#include "compile/private_dirs.hpp"
#include "host/stamps.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::compile {

namespace {

const char* const MEMO_HEAD = "zyl-memo 1";

int64_t& settle_ms() {
    static int64_t ms = 2000;
    return ms;
}

int64_t now_ns() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

std::string n(int64_t v) { return std::to_string(v); }

// One input's line as it stands now (its metadata `md`, none when it can't
// be looked at), or none when it isn't what the kind says. `newest` gets the
// latest time the line shows.
std::optional<std::string> stamp_line(char kind, const std::string& p, const std::optional<fs::Metadata>& md,
                                      int64_t& newest) {
    if (kind == 'a') return md ? std::nullopt : std::optional<std::string>("a " + p);
    if (!md || md->is_dir != (kind == 'd')) return std::nullopt;
    newest = std::max(newest, std::max(md->modified_ns, md->changed_ns));
    std::string same = n(md->modified_ns) + " " + n(md->changed_ns) + " " + n(md->inode) + " " + n(md->device);
    if (kind == 'd') return "d " + same + " " + p;
    return "f " + n(md->size) + " " + same + " " + p;
}

// Memos are not inputs of the build: their reads are not recorded.
struct Unrecorded {
    fs::ReadRecord* was = fs::record_reads(nullptr);
    ~Unrecorded() { fs::record_reads(was); }
};

}  // namespace

bool private_file(const std::string& p) {
    auto md = fs::link_metadata(p);
    return md && md->is_file && md->owner == fs::user_id() && (md->mode & 022) == 0 && md->size > 0;
}

std::string memo_path(const std::string& kind, const std::string& of, const std::string& store) {
    // The folder that the test runner shares between its cases, each of
    // which has a cache of its own, keeps one memo for all of them: the
    // toolchain's digest, made once more in each, cost a twelfth of its
    // first build.
    std::string dir = store.empty() ? cache_dir() : store;
    return path::join(dir, kind + "-" + hash::sha256(of).substr(0, 16) + ".digest");
}

std::optional<std::string> memo_read(const std::string& memo) {
    Unrecorded quiet;
    if (!private_file(memo)) return std::nullopt;
    auto t = fs::read_text(memo);
    if (!t) return std::nullopt;
    std::vector<std::string> lines = text::split(*t, "\n");
    if (lines.size() < 2 || lines[0] != MEMO_HEAD || !text::starts_with(lines[1], "digest ") || lines[1].size() != 71)
        return std::nullopt;
    std::vector<size_t> rows;
    std::vector<std::string> paths;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.empty()) continue;
        if (l.size() < 3 || l[1] != ' ') return std::nullopt;
        // The path is the last field: after the fields each kind has.
        size_t fields = l[0] == 'f' ? 6 : l[0] == 'd' ? 5 : 1, at = 0;
        for (size_t k = 0; k < fields && at != std::string::npos; ++k) at = l.find(' ', at + 1);
        if (at == std::string::npos) return std::nullopt;
        rows.push_back(i);
        paths.push_back(l.substr(at + 1));
    }
    std::vector<std::optional<fs::Metadata>> now = fs::metadata_all(paths);
    int64_t newest = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        auto line = stamp_line(lines[rows[k]][0], paths[k], now[k], newest);
        if (!line || *line != lines[rows[k]]) return std::nullopt;
    }
    return lines[1].substr(7);
}

void memo_write(const std::string& memo, const std::string& digest, const MemoInputs& from) {
    std::string text = std::string(MEMO_HEAD) + "\ndigest " + digest + "\n";
    int64_t newest = 0;
    for (auto [kind, paths] : {std::pair{'d', &from.dirs}, {'f', &from.files}, {'a', &from.absent}})
        for (const std::string& p : *paths) {
            // A path with a line end can't be told apart in the memo.
            if (text::contains(p, "\n")) return;
            auto md = fs::metadata(p);
            auto line = stamp_line(kind, p, md ? std::optional<fs::Metadata>(*md) : std::nullopt, newest);
            if (!line) return;
            text += *line + "\n";
        }
    // Written again within the stamps' step, an input would look unchanged.
    if (now_ns() - newest < settle_ms() * 1000000) return;
    if (make_private_dirs(path::dir(memo))) (void)fs::replace_file(memo, text, 0600, fs::Durable::Unsynced);
}

void set_memo_settle_ms(int64_t ms) { settle_ms() = ms; }

}  // namespace zyl::compile
