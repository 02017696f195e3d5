// Methods of the standard window and key values, and the named colours of
// the `ui` module.
#include <algorithm>
#include <utility>

#include "check/calls/args.hpp"
#include "check/stdlib/regex_method.hpp"
#include "check/stdlib/ui.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

// One row describes one window method. ui_method takes the receiver check, the signature and the
// argument labels from it, so a new method needs a row here and no branch of its own there.
struct WindowMethod {
    std::string name;
    // When true, ui_method demands a mutable receiver; `size`, `font_size` and `modifiers` set it
    // to false and so can be called on a window that isn't `mut`.
    bool mut_self = true;
    // Each parameter's name in std/ui/ui.zyl (a call may label its
    // arguments as the build, which reads that source, takes them) and
    // type text: `int`, `str` or a `ui.` type.
    std::vector<std::pair<std::string, std::string>> params;
    std::string ret;                  // "" for no value
};

// The lookup is a linear search, so it doesn't depend on the rows' order, but the help for an
// unknown method lists the names in this order.
const std::vector<WindowMethod>& UI_WINDOW_METHODS() {
    static const std::vector<WindowMethod> t{
        {"clear", true, {{"bg", "int"}}, ""},
        {"close", true, {}, ""},
        {"cursor", true, {{"col", "int"}, {"row", "int"}}, ""},
        {"font_size", false, {}, "int"},
        {"modifiers", false, {}, "ui.Modifiers"},
        {"next_event", true, {}, "ui.Event"},
        {"poll_event", true, {}, "ui.Event?"},
        {"present", true, {}, ""},
        {"put", true, {{"col", "int"}, {"row", "int"}, {"text", "str"}, {"fg", "int"}, {"bg", "int"}}, ""},
        {"put_styled", true,
         {{"col", "int"}, {"row", "int"}, {"text", "str"}, {"fg", "int"}, {"bg", "int"}, {"style", "ui.Style"}}, ""},
        {"set_cursor", true, {{"col", "int"}, {"row", "int"}, {"style", "ui.Cursor"}}, ""},
        {"set_font_size", true, {{"n", "int"}}, ""},
        {"set_title", true, {{"title", "str"}}, ""},
        {"size", false, {}, "ui.Size"},
    };
    return t;
}

const std::vector<std::string>& UI_COLORS() {
    static const std::vector<std::string> t{"BLACK", "BLUE",   "CYAN", "GRAY",  "GREEN",
                                            "MAGENTA", "ORANGE", "RED", "WHITE", "YELLOW"};
    return t;
}

}  // namespace

// Finds the row for `n`, turns its type texts into types and hands the resulting signature to
// check_call, which gives the type of the call. An unknown name gets a diagnostic and the unknown
// type.
Ty ui_method(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                      const std::optional<Ty>& expect) {
    const auto& table = UI_WINDOW_METHODS();
    auto row = std::find_if(table.begin(), table.end(), [&](const WindowMethod& m) { return m.name == n; });
    if (row == table.end()) {
        args_only(c, args);
        std::vector<std::string> names;
        for (const auto& m : table) names.push_back(m.name);
        Diag d = Diag::new_(rules::code(Rule::std_ui_2), at, "`ui.Window` has no method `" + n + "`");
        auto near = suggest(n, names);
        // A close enough name is offered as the correction; otherwise the help lists every method
        // in the table.
        c.push(near ? d.did_you_mean(*near) : d.with_help("a window's methods are " + list_names(names)));
        return unknown_ty();
    }
    if (row->mut_self) require_mutable(c, recv, Rule::trait_method_3, "the receiver of a `mut self` method");
    // Both sets are keyed by the call's position and filled after the name is known to be a
    // method, so a misspelt call leaves no entry.
    c.ui_calls.insert(check::pos_key(at));
    c.std_uses.insert(check::pos_key(at));
    // The empty text is tested first because `back()` needs a non-empty string. `ui.Event?` loses
    // its last character, `ui.Event` is resolved, and the result is wrapped as an optional.
    auto ty = [&](const std::string& text) {
        if (text.empty()) return Ty::of(K::Unit);
        if (text == "int") return Ty::of(K::Int);
        if (text == "str") return Ty::of(K::Str);
        if (text.back() == '?') return Ty::wrap(K::Opt, std_decl_ty(c, text.substr(0, text.size() - 1)));
        return std_decl_ty(c, text);
    };
    std::vector<Ty> ps;
    for (const auto& p : row->params) ps.push_back(ty(p.second));
    Sig s = plain_sig(row->mut_self, ps, ty(row->ret));
    // The labels must stay parallel to `ps`: `cursor` gives the types int, int and the names
    // `col`, `row`.
    for (const auto& p : row->params) s.names.push_back(p.first);
    return check_call(c, "ui.Window." + n, s, {}, args, &recv, at, expect);
}

Ty key_method(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                       const std::optional<Ty>& expect) {
    if (n != "name" && n != "text") {
        args_only(c, args);
        c.err_help(Rule::std_ui_7, at, "`ui.KeyCode` has no method `" + n + "`", "a key's methods are `name` and `text`");
        return unknown_ty();
    }
    c.ui_calls.insert(check::pos_key(at));
    c.std_uses.insert(check::pos_key(at));
    // `name` gives a `str`, while `text` gives a `str?` that the caller has to unwrap.
    Ty ret = n == "name" ? Ty::of(K::Str) : Ty::wrap(K::Opt, Ty::of(K::Str));
    return check_call(c, "ui.KeyCode." + n, plain_sig(false, {}, ret), {}, args, &recv, at, expect);
}

// A colour has the type `int`, which is what the `fg` and `bg` parameters of the window methods
// take.
Ty ui_color(Checker& c, const std::string& module, const std::string& member, ast::Pos at) {
    const auto& colors = UI_COLORS();
    if (std::find(colors.begin(), colors.end(), member) != colors.end()) return Ty::of(K::Int);
    c.err_help(Rule::std_ui_17, at, "module `" + module + "` has no color `" + member + "`",
             "the colors are " + list_names(colors));
    return unknown_ty();
}

}  // namespace zyl::check
