// Methods of a compiled regular expression, `regex.Regex`, and of a finished
// process's result, `proc.Output`.
#include <algorithm>

#include "check/calls/args.hpp"
#include "check/stdlib/regex_method.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

// Types the methods of compiled patterns, pattern errors and process results. regex_method and
// regex_error_text record the call's position in the checker's two sets, then build a signature
// for check_call, whereas output_method works out the type itself and records nothing. In
// regex_method and output_method an unlisted name is reported with a near match or the full list,
// and yields the unknown type.
const std::vector<std::string>& REGEX_METHODS() {
    static const std::vector<std::string> t{"captures", "find",  "find_all", "is_match",
                                            "replace",  "replace_first", "split"};
    return t;
}

}  // namespace

// Accepts structs and other declarations alike, choosing the kind from the definition, whereas
// std_struct_ty turns anything but a struct into the unknown type.
Ty std_decl_ty(const Checker& c, const std::string& name) {
    const TypeDef* d = c.type_defs.find(name);
    if (!d) return unknown_ty();
    return Ty::indexed(d->kind == TypeDef::Kind::DStruct ? K::Struct : K::Enum, d->index);
}

Ty regex_method(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                         const std::optional<Ty>& expect) {
    const auto& names = REGEX_METHODS();
    if (std::find(names.begin(), names.end(), n) == names.end()) {
        args_only(c, args);
        Diag d = Diag::new_(rules::code(Rule::std_regex_25), at, "`regex.Regex` has no method `" + n + "`");
        auto near = suggest(n, names);
        c.push(near ? d.did_you_mean(*near) : d.with_help("its methods are " + list_names(names)));
        return unknown_ty();
    }
    c.regex_calls.insert(check::pos_key(at));
    c.std_uses.insert(check::pos_key(at));
    Ty s = Ty::of(K::Str);
    // One text parameter is the default, and the branches below then change only the result type.
    std::vector<Ty> ps{s};
    // The names of std/regex/regex.zyl, which the build reads.
    std::vector<std::string> labels{"text"};
    Ty ret = s;
    if (n == "is_match") ret = Ty::of(K::Bool);
    else if (n == "find") ret = Ty::wrap(K::Opt, std_decl_ty(c, "regex.Match"));
    else if (n == "find_all") ret = Ty::wrap(K::ListOf, std_decl_ty(c, "regex.Match"));
    else if (n == "captures") ret = Ty::wrap(K::Opt, std_decl_ty(c, "regex.Captures"));
    else if (n == "split") ret = Ty::wrap(K::ListOf, s);
    else {
        // Reached by `replace` and `replace_first`, which take a second text and keep the str
        // result. A name added to REGEX_METHODS without its own branch would also land here.
        ps = {s, s};
        labels.push_back("repl");
    }
    Sig sig = plain_sig(false, ps, ret);
    // The labels must match the parameters in number and order; both lists grow together in the
    // last branch above.
    sig.names = std::move(labels);
    return check_call(c, "regex.Regex." + n, sig, {}, args, &recv, at, expect);
}

Ty regex_error_text(Checker& c, const ast::Expr& recv, ast::Pos at, const std::vector<ast::Arg>& args,
                    const std::optional<Ty>& expect) {
    c.regex_calls.insert(check::pos_key(at));
    c.std_uses.insert(check::pos_key(at));
    return check_call(c, "regex.RegexError.text", plain_sig(false, {}, Ty::of(K::Str)), {}, args, &recv, at, expect);
}

Ty output_method(Checker& c, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args) {
    // The arguments are visited before any test, so they are covered on the error paths too.
    args_only(c, args);
    static const std::vector<std::string> names{"ok", "text"};
    if (std::find(names.begin(), names.end(), n) == names.end()) {
        Diag d = Diag::new_(rules::code(Rule::std_proc_9), at, "`proc.Output` has no method `" + n + "`");
        auto near = suggest(n, names);
        c.push(near ? d.did_you_mean(*near) : d.with_help("a process result's methods are " + list_names(names)));
        return unknown_ty();
    }
    if (!args.empty()) {
        c.err(Rule::std_proc_9, at, "`" + n + "` takes no arguments");
        return unknown_ty();
    }
    // Only `ok` and `text` get this far, so whatever is not `ok` is `text`.
    return Ty::of(n == "ok" ? K::Bool : K::Str);
}

}  // namespace zyl::check
