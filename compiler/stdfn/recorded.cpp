// The recording wrappers of the common shapes, written from the rows: each
// answers from the replay record when replaying, else makes the call and
// writes how it ended. The helpers they call (rec_replaying, rec_note_unit,
// ...) are the runtime's own, in record.zyl.
#include <cstdint>

#include "host/text.hpp"
#include "stdfn/stdfns.hpp"

namespace zyl::stdfn {

namespace {

struct Wrapper {
    std::string entry;   // fs_write_text
    std::string record;  // fs.write_text: the call's name in the record
    std::string params;  // a0 str, a1 str, site str
    std::string args;    // a0, a1, site
    std::string path;    // the argument a replayed failure names
    std::string site;    // "site", or "" when the entry takes none
};

Wrapper wrapper_of(const Row& r) {
    Wrapper w;
    w.entry = std::string(r.entry).substr(3);
    size_t cut = w.entry.find('_');
    w.record = w.entry.substr(0, cut) + "." + w.entry.substr(cut + 1);
    std::vector<std::string> ps, as;
    int64_t k = 0;
    for (const std::string& t : param_texts(r)) {
        std::string name = "a" + std::to_string(k++);
        ps.push_back(name + " " + t);
        as.push_back(name);
    }
    if (takes_site(r)) {
        ps.push_back("site str");
        as.push_back("site");
        w.site = "site";
    }
    w.params = text::join(ps, ", ");
    w.args = text::join(as, ", ");
    w.path = as.empty() ? "" : as[0];
    return w;
}

std::string q(const std::string& s) { return "\"" + s + "\""; }

std::string wrapper_text(Recorded shape, const Wrapper& w) {
    std::string head = "fn rec_" + w.entry + "(" + w.params + ")";
    std::string call = w.entry + "(" + w.args + ")";
    std::string replaying = "    rp := rec_replaying()\n    if rp != 0\n";
    std::string name = q(w.record);
    switch (shape) {
    case Recorded::Unit:
        return head + "\n" + replaying + "        rec_replay_unit(rp, " + name + ", " + w.path + ", " + w.site +
               ")\n        return\n    before := load64(err_word(0))\n    " + call + "\n    rec_note_unit(" + name +
               ", before)\n";
    case Recorded::Opt:
        return head + " int\n" + replaying + "        return rec_replay_opt(rp, " + name + ")\n    rec_note_opt(" +
               name + ", " + call + ")\n";
    case Recorded::Str:
        return head + " str\n" + replaying + "        return rec_replay_str(rp, " + name + ")\n    s := " + call +
               "\n    rec_write_ok(" + name + ", s)\n    s\n";
    case Recorded::Text:
        return head + " str\n" + replaying + "        return rec_replay_text(rp, " + name + ", " + w.path + ", " +
               w.site + ")\n    before := load64(err_word(0))\n    rec_note_text(" + name + ", before, " + call + ")\n";
    case Recorded::No:
    case Recorded::Guard:
    case Recorded::Wrap:
        return "";
    }
    return "";
}

}  // namespace

bool traps_at_site(std::string_view entry) {
    static const std::vector<std::string_view> t{"rt.env_cwd",       "rt.io_read_line",  "rt.io_read_all",
                                                 "rt.io_read_bytes", "rt.io_read_exact", "rt.os_signals"};
    for (std::string_view e : t)
        if (e == entry) return true;
    return false;
}

bool takes_site(const Row& r) { return result_text(r.result).fails || traps_at_site(r.entry); }

std::string recorded_wrappers() {
    std::string out;
    for (const Row& r : ROWS())
        if (r.recorded != Recorded::No && r.recorded != Recorded::Guard && r.recorded != Recorded::Wrap)
            out += "\n" + wrapper_text(r.recorded, wrapper_of(r));
    return out;
}

}  // namespace zyl::stdfn
