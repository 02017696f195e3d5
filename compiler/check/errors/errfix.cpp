// The error set that the body of a public function infers, offered as the
// certain fix of the report that asks the function to name its errors.
#include "check/checker.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

std::string Checker::error_written(const Ty& t, const std::string& home) const {
    std::string name = ty_name(t);
    std::optional<std::string> decl;
    if (t.is(Ty::Kind::Struct)) decl = module_of(prog, prog.structs[size_t(t.index)].pos.line);
    if (t.is(Ty::Kind::Enum)) decl = module_of(prog, prog.enums[size_t(t.index)].pos.line);
    if (!decl) return name;
    if (!home.empty() && text::starts_with(name, home + ".")) return name.substr(home.size() + 1);
    if (name.find('.') != std::string::npos || *decl == home || decl->empty()) return name;
    return decl->substr(decl->rfind('.') == std::string::npos ? 0 : decl->rfind('.') + 1) + "." + name;
}

Diag Checker::with_error_set(const Diag& d, int64_t i, ast::Pos at) const {
    std::string home = module_of(prog, prog.fns[size_t(i)].pos.line);
    std::vector<std::string> names;
    for (const auto& t : inferred[size_t(i)]) names.push_back(error_written(t, home));
    std::string joined = text::join(names, " | ");
    ast::Pos after{at.line, at.col + 1};
    const Ty& ret = sigs[size_t(i)].ret;
    if (ret.is(Ty::Kind::Res) && !ret.inner().is(Ty::Kind::Unit))
        return d.with_help("its body fails with `" + joined + "`: write `T ! " + joined + "` as the return type")
            .with_sure_fix("name the errors: `T ! " + joined + "`",
                           {fix::delete_(at, after), fix::at_line_end(at, " ! " + joined)});
    return d.with_help("its body fails with `" + joined + "`: write `! " + joined + "` as the return type")
        .with_sure_fix("name the errors: `! " + joined + "`", {fix::insert(after, " " + joined)});
}

void Checker::attach_error_set_fixes() {
    for (auto& d : diags) {
        if (d.rule != rules::code(Rule::err_type_3)) continue;
        for (size_t i = 0; i < prog.fns.size(); ++i) {
            const auto& f = prog.fns[i];
            if (f.ret && f.ret->pos == d.pos && i < inferred.size() && !inferred[i].empty()) {
                d = with_error_set(d, int64_t(i), f.ret->pos);
                break;
            }
        }
    }
}

}  // namespace zyl::check
