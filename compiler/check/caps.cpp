/*
 * Turns the text of the two options into one sorted list of capabilities to refuse. `parse_deny`
 * collects what is named, while `parse_allow` gathers the allowed names first and returns what
 * they leave uncovered. Both stop at the first bad piece and give back an empty list with a
 * message, so `error` has to be read before `caps`: an empty list alone doesn't mean that nothing
 * is denied.
 */
#include "check/caps.hpp"

#include <algorithm>

#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

const std::vector<std::string>& CAPABILITIES() {
    static const std::vector<std::string> t{"fs", "env", "proc", "clock", "random", "net", "net.serve", "ui", "app"};
    return t;
}

static const std::vector<std::string>& ALLOW_NAMES() {
    static const std::vector<std::string> t{"fs",   "fs.read", "fs.write", "net",    "net.serve", "proc",
                                            "env",  "clock",   "random",   "ui",     "app",       "unsafe"};
    return t;
}

static const std::vector<std::string>& SCOPED_ALLOW_NAMES() {
    static const std::vector<std::string> t{"fs", "fs.read", "fs.write", "net", "net.serve", "proc", "env"};
    return t;
}

static bool in(const std::vector<std::string>& xs, const std::string& x) {
    return std::find(xs.begin(), xs.end(), x) != xs.end();
}

// Empty pieces are kept, and the two parsers treat them differently: `fs,,net` is an error to
// `parse_deny`, while `parse_allow` skips the gap.
static std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& p : text::split(text, ",")) out.push_back(text::trim(p));
    return out;
}

static void sort_unique(std::vector<std::string>& xs) {
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
}

CapParse parse_deny(const std::string& text) {
    CapParse out;
    for (const auto& p : pieces(text)) {
        if (p == "all") {
            out.caps.insert(out.caps.end(), CAPABILITIES().begin(), CAPABILITIES().end());
        } else if (in(CAPABILITIES(), p)) {
            out.caps.push_back(p);
        } else {
            bool effect = in({"io", "fail", "mutates", "unsafe", "spawn"}, p);
            return CapParse{{},
                            "`" + p + "` is not a capability; `--deny` takes a comma-separated list of " +
                                text::join(CAPABILITIES(), ", ") + " or `all` (" +
                                rules::code(effect ? Rule::eff_cap_3 : Rule::eff_cap_2) + ")"};
        }
    }
    // Needed because names can repeat: `all,fs` puts `fs` in twice.
    sort_unique(out.caps);
    return out;
}

CapParse parse_allow(const std::string& text) {
    std::vector<std::string> names;
    const std::string code = rules::code(Rule::eff_allow_2);
    for (const auto& p : pieces(text)) {
        if (p.empty() || p == "none") continue;
        std::string name = p;
        bool scoped = false;
        // Splits at the first `=`, so a scope may itself hold one. Only the name goes on; the
        // scope's text is not part of the result.
        if (auto eq = p.find('='); eq != std::string::npos) {
            name = p.substr(0, eq);
            scoped = true;
            if (eq + 1 == p.size())
                return CapParse{{}, "`" + p + "` has no scope after `=`; write `" + name + "=SCOPE`, or `" + name +
                                        "` for no limit (" + code + ")"};
        }
        if (!in(ALLOW_NAMES(), name))
            return CapParse{{}, "`" + name + "` is not something `--allow` takes; use " +
                                    text::join(ALLOW_NAMES(), ", ") + " (" + code + ")"};
        if (scoped && !in(SCOPED_ALLOW_NAMES(), name))
            return CapParse{{}, "`" + name + "` has no scopes; write `" + name + "` alone (" + code + ")"};
        names.push_back(name);
    }
    // Allowing `fs.read` alone takes `fs` off the denied list. The `net` rule runs one way:
    // `net.serve` covers `net`, but `net` leaves `net.serve` denied.
    auto covered = [&](const std::string& cap) {
        if (in(names, cap)) return true;
        if (cap == "fs") return in(names, "fs.read") || in(names, "fs.write");
        if (cap == "net") return in(names, "net.serve");
        return false;
    };
    CapParse out;
    for (const auto& c : CAPABILITIES())
        if (!covered(c)) out.caps.push_back(c);
    // `hw` has no allow name of its own and follows `unsafe`.
    if (!in(names, "unsafe")) {
        out.caps.push_back("unsafe");
        out.caps.push_back("hw");
    }
    std::sort(out.caps.begin(), out.caps.end());
    return out;
}

}  // namespace zyl::check
