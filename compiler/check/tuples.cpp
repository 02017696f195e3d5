// Numbered elements of tuples, `t.0`, and the built-in `zip`.
#include <algorithm>

#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

// Types the reading of a numbered element such as `t.0` and the call of `zip`. A misuse is
// reported and then answered with the unknown type, so checking can go on. The member name first
// becomes an index; a name that isn't all digits, read on something other than a tuple, yields no
// type and no message, which leaves it to the caller.
bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The index a member name reads, leading zeros allowed; none for a name that
// isn't a number a tuple could have.
std::optional<int64_t> element_index(const std::string& name) {
    if (!all_digits(name)) return std::nullopt;
    size_t first = name.find_first_not_of('0');
    // `007` becomes `7`, and `000`, which has no other digit, becomes `0`.
    std::string digits = first == std::string::npos ? "0" : name.substr(first);
    // Nine digits at most keep `std::stoll` within range; a longer number gives no index, as a
    // word does.
    if (digits.size() > 9) return std::nullopt;
    return std::stoll(digits);
}

}  // namespace

std::optional<Ty> Checker::tuple_field(const Ty& t, const std::string& name, ast::Pos at) {
    auto index = element_index(name);
    if (t.is(K::Tuple)) {
        // The cast comes before the subtraction, so the size isn't decremented as an unsigned
        // number. Three elements give `2`.
        std::string last = std::to_string(int64_t(t.args.size()) - 1);
        if (index && size_t(*index) < t.args.size()) return t.args[size_t(*index)];
        if (index)
            err_help(Rule::type_tuple_3, at, show(t) + " has no element " + std::to_string(*index),
                     "its elements are `.0` to `." + last + "`");
        else
            err_help(Rule::type_tuple_3, at, show(t) + " is a tuple, so it has no field `" + name + "`",
                     "read its elements by position, `.0` to `." + last + "`");
        return unknown_ty();
    }
    if (!all_digits(name)) return std::nullopt;
    // A number too long for an index is still all digits, so it is shown as written; `007` is
    // shown as `7`.
    std::string shown = index ? std::to_string(*index) : name;
    err_help(Rule::type_tuple_3, at, "`." + shown + "` reads an element of a tuple, but this is " + show(t),
             t.is(K::ListOf) ? "index a list with `[" + shown + "]`" : "only tuples have numbered elements");
    return unknown_ty();
}

Ty Checker::zip_call(const std::vector<ast::Arg>& args, ast::Pos at) {
    std::vector<Ty> elems;
    for (const auto& a : args) {
        ast::Pos ap = expr_pos(a.value);
        if (a.label || a.mutable_ || a.moved || a.param)
            err_help(Rule::type_tuple_9, ap, "`zip` takes two plain lists", "write `zip(a, b)`");
        Ty t = expr(a.value);
        move_arg(a, false);
        if (t.is(K::ListOf)) {
            elems.push_back(t.inner());
        } else if (t.is(K::Unknown)) {
            // An unknown type passes through without a further message.
            elems.push_back(t);
        } else if (unhandled_failure(t, ap)) {
            elems.push_back(unknown_ty());
        } else {
            std::string help = t.is(K::Str)                      ? "zip the characters with `s.chars()`"
                               : t.is(K::MapOf) || t.is(K::SetOf) ? "zip a list of its keys, e.g. `m.keys()`"
                                                                  : "pass two lists";
            err_help(Rule::type_tuple_9, ap, "`zip` takes lists, but this is " + show(t), help);
            // The placeholder keeps one entry for each argument, so the pair below still has two
            // elements.
            elems.push_back(unknown_ty());
        }
    }
    // The count is judged after the loop, so mistakes inside the arguments are reported even when
    // there are one or three of them.
    if (args.size() != 2) {
        err_help(Rule::type_tuple_9, at, "`zip` takes two lists, but " + was_were(int64_t(args.size())) + " given",
                 "write `zip(a, b)`; zip a third with `zip(zip(a, b), c)`");
        return unknown_ty();
    }
    // Lists of `int` and `str` give a list of `(int, str)`; zipping that with a list of `bool`
    // gives elements `((int, str), bool)`.
    Ty pair = Ty::of(K::Tuple);
    pair.args = elems;
    return Ty::wrap(K::ListOf, pair);
}

}  // namespace zyl::check
