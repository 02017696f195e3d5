// The error set that the body of a public function infers, offered as the
// certain fix of the report that asks the function to name its errors.
#include "check/checker.hpp"
#include "check/errors/errfix.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// Gives the name as it should be written in module `home`. With home `app.db`, `app.db.Bad`
// becomes `Bad`; an undotted `Bad` declared in `net.http` becomes `http.Bad`. Types that are
// neither struct nor enum keep their name.
std::string error_written(const Checker& c, const Ty& t, const std::string& home) {
    std::string name = c.ty_name(t);
    std::optional<std::string> decl;
    if (t.is(Ty::Kind::Struct)) decl = module_of(c.prog, c.prog.structs[size_t(t.index)].pos.line);
    if (t.is(Ty::Kind::Enum)) decl = module_of(c.prog, c.prog.enums[size_t(t.index)].pos.line);
    if (!decl) return name;
    if (!home.empty() && text::starts_with(name, home + ".")) return name.substr(home.size() + 1);
    if (name.find('.') != std::string::npos || *decl == home || decl->empty()) return name;
    return decl->substr(decl->rfind('.') == std::string::npos ? 0 : decl->rfind('.') + 1) + "." + name;
}

// Needs a valid function index with a filled inferred set, which attach_error_set_fixes makes sure
// of.
Diag with_error_set(const Checker& c, const Diag& d, int64_t i, ast::Pos at) {
    std::string home = module_of(c.prog, c.prog.fns[size_t(i)].pos.line);
    std::vector<std::string> names;
    for (const auto& t : c.inferred[size_t(i)]) names.push_back(error_written(c, t, home));
    std::string joined = text::join(names, " | ");
    ast::Pos after{at.line, at.col + 1};
    const Ty& ret = c.sigs[size_t(i)].ret;
    // With a value, the one character at `at` is deleted and the errors go to the line's end: `!T`
    // becomes `T ! A | B`. Without one, the names are inserted right after it: `!` becomes `! A |
    // B`.
    if (ret.is(Ty::Kind::Res) && !ret.inner().is(Ty::Kind::Unit))
        return d.with_help("its body fails with `" + joined + "`: write `T ! " + joined + "` as the return type")
            .with_sure_fix("name the errors: `T ! " + joined + "`",
                           {fix::delete_(at, after), fix::at_line_end(at, " ! " + joined)});
    return d.with_help("its body fails with `" + joined + "`: write `! " + joined + "` as the return type")
        .with_sure_fix("name the errors: `! " + joined + "`", {fix::insert(after, " " + joined)});
}

// Has to run once the error sets are inferred. Report and function are matched by the position of
// the return type, and a function whose set is empty leaves its report unchanged.
void attach_error_set_fixes(Checker& c) {
    for (auto& d : c.diags) {
        if (d.rule != rules::code(Rule::err_type_3)) continue;
        for (size_t i = 0; i < c.prog.fns.size(); ++i) {
            const auto& f = c.prog.fns[i];
            if (f.ret && f.ret->pos == d.pos && i < c.inferred.size() && !c.inferred[i].empty()) {
                d = with_error_set(c, d, int64_t(i), f.ret->pos);
                break;
            }
        }
    }
}

}  // namespace zyl::check
