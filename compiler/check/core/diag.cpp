/*
 * Builds diagnostics by value and writes them as JSON. The builder methods are const: they copy
 * the diagnostic, change the copy and return it, so calls chain and the receiver keeps its state.
 * A position's line counts across all loaded files, so to_json first finds the file whose base
 * lies below it, then moves the line and the fixes' edits into that file's own numbering. The
 * edits must be moved before the fixes are settled, since settling works against the lines of that
 * one file.
 */
#include "check/diag.hpp"

#include <utility>

#include "ast/lines.hpp"
#include "host/json.hpp"

namespace zyl::check {

ZYL_COPY_MEMBERS_DEFS(Diag)

Diag Diag::new_(std::string rule, ast::Pos pos, std::string message) {
    Diag d;
    d.rule = std::move(rule);
    d.pos = pos;
    d.message = std::move(message);
    return d;
}

Diag Diag::with_note(ast::Pos at, std::string text) const {
    Diag d = *this;
    d.notes.push_back(Note{at, std::move(text), ""});
    return d;
}

Diag Diag::with_help(std::string text) const {
    Diag d = *this;
    d.help = std::move(text);
    return d;
}

Diag Diag::did_you_mean(const std::string& name) const { return with_help("did you mean `" + name + "`?"); }

Diag Diag::with_fix(std::string title, std::vector<fix::Edit> edits) const {
    Diag d = *this;
    d.fixes.push_back(fix::Fix{std::move(title), std::move(edits), false});
    return d;
}

Diag Diag::with_sure_fix(std::string title, std::vector<fix::Edit> edits) const {
    Diag d = *this;
    d.fixes.push_back(fix::sure_fix(std::move(title), std::move(edits)));
    return d;
}

// The edit starts at this diagnostic's own `pos`, so `pos` must be where `old_name` stands. The
// help text is set too, replacing any given earlier.
Diag Diag::replace_fix(const std::string& old_name, const std::string& new_name) const {
    return did_you_mean(new_name).with_fix("replace `" + old_name + "` with `" + new_name + "`",
                                           {fix::replace(pos, old_name, new_name)});
}

std::string quote(const std::string& s) { return json_quote(s); }

fix::Edit shifted(const fix::Edit& e, int64_t base) {
    fix::Edit out = e;
    out.pos.line -= base;
    out.end.line -= base;
    return out;
}

static std::string num(int64_t n) { return std::to_string(n); }

std::string fix_json(const fix::Fix& f, const std::vector<std::string>& expects) {
    std::string out = "{\"title\":" + quote(f.title);
    if (f.sure) out += ",\"certain\":true";
    out += ",\"edits\":[";
    for (size_t i = 0; i < f.edits.size(); ++i) {
        const fix::Edit& e = f.edits[i];
        if (i) out += ",";
        out += "{\"line\":" + num(e.pos.line) + ",\"col\":" + num(e.pos.col) + ",\"end_line\":" + num(e.end.line) +
               ",\"end_col\":" + num(e.end.col) + ",\"text\":" + quote(e.text) +
               ",\"expect\":" + quote(i < expects.size() ? expects[i] : "") + "}";
    }
    return out + "]}";
}

std::string Diag::to_json(const std::vector<ast::SourceFile>& files,
                          const OrderedMap<std::string, fix::Lines>& lines) const {
    std::string file;
    int64_t line = pos.line;
    int64_t base = 0;
    // A prelude position keeps its line and gets an empty path.
    if (!ast::in_prelude(pos)) {
        for (const ast::SourceFile& f : files) {
            if (f.base < pos.line) {
                file = f.path;
                line = pos.line - f.base;
                base = f.base;
            }
        }
    }
    std::string out = "{\"severity\":\"";
    out += warning ? "warning" : "error";
    // The rule code goes in unescaped, so it must hold no character that JSON escapes.
    out += "\",\"rule\":\"" + rule + "\",\"file\":" + quote(file) + ",\"line\":" + num(line) +
           ",\"col\":" + num(pos.col) + ",\"message\":" + quote(message);
    if (help) out += ",\"help\":" + quote(*help);
    const fix::Lines* src = lines.find(file);
    if (!fixes.empty() && src) {
        std::vector<fix::Fix> local;
        for (const fix::Fix& f : fixes) {
            fix::Fix l{f.title, {}, f.sure};
            for (const fix::Edit& e : f.edits) l.edits.push_back(shifted(e, base));
            local.push_back(std::move(l));
        }
        std::vector<fix::Fix> settled = fix::settle_fixes(local, *src);
        // Settling can leave nothing, and then the `fixes` key is left out.
        if (!settled.empty()) {
            auto expects = fix::expected_texts(settled, *src);
            out += ",\"fixes\":[";
            for (size_t i = 0; i < settled.size(); ++i) {
                if (i) out += ",";
                out += fix_json(settled[i], expects[i]);
            }
            out += "]";
        }
    }
    return out + "}";
}

}  // namespace zyl::check
