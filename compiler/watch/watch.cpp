#include "watch/watch.hpp"

#include <vector>

#include "host/text.hpp"

namespace zyl::watch {

namespace {

const std::string SERVE = "zyl_serve";
const std::string GFX = "zyl_gfx";

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
    return s;
}

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

bool has_clash(const std::string& text) {
    for (const std::string& line : text::lines(text)) {
        if (!text::starts_with(line, "use ")) continue;
        std::string rest = line.substr(4);
        std::string bound;
        size_t as = rest.find(" as ");
        if (as != std::string::npos) {
            std::string after = rest.substr(as + 4);
            size_t more = after.find(" as ");
            bound = text::trim(more == std::string::npos ? after : after.substr(0, more));
        } else {
            auto parts = text::split(text::trim(rest), ".");
            bound = parts.empty() ? "" : parts.back();
        }
        if ((bound == "attach" && text::trim(rest) != "std.attach") || bound == SERVE || bound == GFX) return true;
    }
    return false;
}

std::string retarget(const std::string& text) {
    bool served = (has(text, "app.run(") || has(text, "app.run_with(")) && has(text, "use std.app");
    bool watched = has(text, "host.run(") && has(text, "use std.gfx.host\n");
    if ((!served && !watched) || has_clash(text)) return text;
    std::vector<std::string> out;
    if (served) out.push_back("use std.attach.serve as " + SERVE);
    if (watched) out.push_back("use std.gfx.watch as " + GFX);
    if (!has(text, "use std.attach\n")) out.push_back("use std.attach");
    std::vector<std::string> types;
    for (const std::string& line : text::lines(text)) {
        if (text::starts_with(text::trim(line), "#")) {
            out.push_back(line);
            continue;
        }
        std::string l = line;
        if (served) {
            l = replace_all(l, "app.run(", SERVE + ".run(");
            l = replace_all(l, "app.run_with(", SERVE + ".run_with(");
        }
        if (watched) l = replace_all(l, "host.run(", GFX + ".run(");
        out.push_back(l);
        std::string rest;
        if (text::starts_with(line, "impl app.App for ")) {
            rest = line.substr(17);
        } else if (watched && text::starts_with(line, "impl gfx.Game for ")) {
            rest = line.substr(18);
        }
        if (rest.empty()) continue;
        std::string name = text::trim(rest);
        bool seen = false;
        for (const std::string& t : types) seen = seen || t == name;
        if (!has(name, "[") && !has(text, "Observe for " + name) && !seen) types.push_back(name);
    }
    for (const std::string& t : types) out.push_back("impl attach.Observe for " + t);
    return text::join(out, "\n") + "\n";
}

}  // namespace zyl::watch
