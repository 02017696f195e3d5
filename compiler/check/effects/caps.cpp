/*
 * Reads the capability lists of the command line and builds the policy text from the grants of the
 * program's manifests. Both parsers answer with the sorted names to deny, or with an error and no
 * names at the first bad entry, so a caller has to look at the error before using the list. The
 * allow parser works by inversion: it gathers what is allowed and denies the rest. For the policy,
 * every grant entry is first rooted at its manifest's directory, then checked for commas and
 * repeats, because the comma is the separator of the finished text.
 */
#include "check/effects/caps.hpp"

#include <algorithm>

#include "host/sys.hpp"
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

static std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& p : text::split(text, ",")) out.push_back(text::trim(p));
    return out;
}

static void sort_unique(std::vector<std::string>& xs) {
    text::sort(xs);
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
}

// An empty piece is an error here, while parse_allow skips it.
CapParse parse_deny(const std::string& text) {
    CapParse out;
    for (const auto& p : pieces(text)) {
        if (p == "all") {
            // Other entries may stand beside `all`; sort_unique drops the repeats, so "fs,all"
            // still gives each capability once.
            out.caps.insert(out.caps.end(), CAPABILITIES().begin(), CAPABILITIES().end());
        } else if (in(CAPABILITIES(), p)) {
            out.caps.push_back(p);
        } else {
            // These words name effects that cannot be denied as capabilities, and they are
            // reported under a rule code of their own.
            bool effect = in({"io", "fail", "mutates", "unsafe", "spawn"}, p);
            return CapParse{{},
                            "`" + p + "` is not a capability; `--deny` takes a comma-separated list of " +
                                text::join(CAPABILITIES(), ", ") + " or `all` (" +
                                rules::code(effect ? Rule::eff_cap_3 : Rule::eff_cap_2) + ")"};
        }
    }
    sort_unique(out.caps);
    return out;
}

// For "fs.read,net" the names left denied are app, clock, env, hw, net.serve, proc, random, ui and
// unsafe.
CapParse parse_allow(const std::string& text) {
    std::vector<std::string> names;
    const std::string code = rules::code(Rule::eff_allow_2);
    for (const auto& p : pieces(text)) {
        // A text of nothing but these allows nothing, so every capability is denied, and unsafe
        // and hw with them.
        if (p.empty() || p == "none") continue;
        if (p == "all") {
            // The loop goes on after `all`, so a bad entry behind it is still reported.
            names = ALLOW_NAMES();
            continue;
        }
        std::string name = p;
        bool scoped = false;
        if (auto eq = p.find('='); eq != std::string::npos) {
            name = p.substr(0, eq);
            scoped = true;
            // Only the name before the first `=` is kept. The scope has to be non-empty but does
            // not affect the denied list: "fs=data" lifts the denial of fs just as "fs" does.
            if (eq + 1 == p.size())
                return CapParse{{}, "`" + p + "` has no scope after `=`; write `" + name + "=SCOPE`, or `" + name +
                                        "` for no limit (" + code + ")"};
        }
        if (!in(ALLOW_NAMES(), name))
            return CapParse{{}, "`" + name + "` is not something `--allow` takes; use " +
                                    text::join(ALLOW_NAMES(), ", ") + ", or `all` (" + code + ")"};
        if (scoped && !in(SCOPED_ALLOW_NAMES(), name))
            return CapParse{{}, "`" + name + "` has no scopes; write `" + name + "` alone (" + code + ")"};
        names.push_back(name);
    }
    // CAPABILITIES has no separate names for reading and writing files, so either one lifts the
    // denial of fs as a whole. In the same way net.serve lifts net, but net alone leaves net.serve
    // denied.
    auto covered = [&](const std::string& cap) {
        if (in(names, cap)) return true;
        if (cap == "fs") return in(names, "fs.read") || in(names, "fs.write");
        if (cap == "net") return in(names, "net.serve");
        return false;
    };
    CapParse out;
    for (const auto& c : CAPABILITIES())
        if (!covered(c)) out.caps.push_back(c);
    // Neither name is in CAPABILITIES, so the loop above cannot add them. hw is not a name
    // `--allow` takes; it is allowed or denied together with unsafe.
    if (!in(names, "unsafe")) {
        out.caps.push_back("unsafe");
        out.caps.push_back("hw");
    }
    text::sort(out.caps);
    return out;
}

}  // namespace zyl::check

namespace zyl::check {

// Both slash styles and a colon in second place, as in "C:", count on every platform.
static bool is_absolute(const std::string& p) {
    return (!p.empty() && (p[0] == '/' || p[0] == '\\')) || (p.size() > 1 && p[1] == ':');
}

// "/tmp" and "/var/tmp", then the temporary directories the environment
// names, worked out afresh at each use.
static std::vector<std::string> temp_dirs() {
    std::vector<std::string> out{"/tmp", "/var/tmp"};
    for (const char* var : {"TMPDIR", "TEMP", "TMP"}) {
        auto v = env::get(var);
        if (v && is_absolute(*v) && v->find(',') == std::string::npos &&
            std::find(out.begin(), out.end(), *v) == out.end())
            out.push_back(*v);
    }
    return out;
}

// With the root "/p", "fs=." becomes "fs=/p" and "fs.read=./data" is joined below "/p". Entries
// without a scope, with an absolute one or for another capability come back unchanged. The scope
// "@tmp" gives one entry for each temporary directory, which is why the result is a list.
std::vector<std::string> grant_rooted(const std::string& e, const std::string& root) {
    size_t eq = e.find('=');
    if (eq == std::string::npos) return {e};
    std::string name = e.substr(0, eq), scope = e.substr(eq + 1);
    if (name != "fs" && name != "fs.read" && name != "fs.write") return {e};
    if (scope == "@tmp") {
        std::vector<std::string> out;
        for (const auto& d : temp_dirs()) out.push_back(name + "=" + d);
        return out;
    }
    if (is_absolute(scope)) return {e};
    while (scope.rfind("./", 0) == 0) scope = scope.substr(2);
    // A scope of "./" has been stripped to nothing by now and means the root itself, as "." does.
    if (scope.empty() || scope == ".") return {name + "=" + root};
    return {name + "=" + path::join(root, scope)};
}

// A manifest in "app" under the base "/w" that grants "env" and "fs=data" roots the second at
// "/w/app", and the finished text also carries a "manifest=" entry.
std::string grant_abs(const ast::Program& prog, const std::string& base) {
    std::vector<std::string> out;
    bool own_seen = false, scoped = false;
    for (const auto& g : prog.grants) {
        std::string manifest;
        // The grant's line is a program-wide number; the last file with a base below it is the
        // manifest the grant came from.
        for (const auto& f : prog.files)
            if (f.base < g.pos.line) manifest = f.path;
        std::string dir = manifest.empty() ? "" : path::dir(manifest);
        std::string root = dir.empty() || dir == "." ? base : is_absolute(dir) ? dir : path::join(base, dir);
        if (g.own) {
            // Only an own grant with an empty package name adds its manifest, and a path with a
            // comma is left out since it would split the policy.
            if (g.package.empty() && !manifest.empty() && manifest.find(',') == std::string::npos)
                out.push_back("manifest=" + manifest);
            own_seen = true;
        }
        for (const auto& e : g.entries) {
            // This looks at the entry as written, so a scope counts even if its rooted form is
            // dropped below for a comma.
            if (e.find('=') != std::string::npos) scoped = true;
            for (const auto& r : grant_rooted(e, root))
                // The policy separates entries by ","; a directory whose
                // name holds one would read back as other grants.
                if (r.find(',') == std::string::npos && std::find(out.begin(), out.end(), r) == out.end())
                    out.push_back(r);
        }
    }
    if (!own_seen || !scoped) return "";
    text::sort(out);
    return text::join(out, ",");
}

}  // namespace zyl::check
