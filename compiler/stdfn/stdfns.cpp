/*
 * Holds the table of standard functions and takes apart the small texts in its columns. Rows keep
 * parameters, results and effects as written, and the functions here split them anew on each call.
 * Lists are cut at commas by top_parts; the words "none" and "unlisted" and the empty text have
 * special meanings, which have to be tested before a column is split.
 */
#include "stdfn/stdfns.hpp"

#include "host/text.hpp"

namespace zyl::stdfn {

const std::vector<Row>& ROWS() {
    // The words of the typing, lowering and recorded columns.
    constexpr Typing SIG = Typing::Sig, OWN = Typing::Own, NOT_FN = Typing::NotFn;
    constexpr Lowering ROW = Lowering::Row, DECLARED = Lowering::Declared, OTHER = Lowering::Other;
    constexpr Recorded NO = Recorded::No, GUARD = Recorded::Guard, WRAP = Recorded::Wrap, UNIT = Recorded::Unit,
                       OPT = Recorded::Opt, STR = Recorded::Str, TEXT = Recorded::Text;
    // Both kinds of row land in one vector in file order and differ only in `later`, the last
    // field.
    static const std::vector<Row> t{
#define STD_FN(module, name, params, result, effects, entry, typing, lowering, optional, recorded) \
    Row{module, name, params, result, effects, entry, typing, lowering, optional, recorded, false},
#define STD_FN_LATER(module, name, params, result, effects, entry, typing, lowering, optional, recorded) \
    Row{module, name, params, result, effects, entry, typing, lowering, optional, recorded, true},
#include "stdfn/stdfns.def"
#undef STD_FN
    };
    return t;
}

// A linear scan in which the first match wins. The pointer leads into the static table, so it
// stays valid and is not the caller's to free.
const Row* find(std::string_view module, std::string_view name) {
    for (const auto& r : ROWS())
        if (module == r.module && name == r.name) return &r;
    return nullptr;
}

// `[a, b], c` gives `[a, b]` and `c`. Only square brackets protect a comma; round ones don't. An
// empty text gives one empty part, not an empty list.
std::vector<std::string> top_parts(std::string_view s) {
    std::vector<std::string> out;
    int64_t depth = 0;
    size_t from = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] == '[') ++depth;
        if (s[k] == ']') --depth;
        if (s[k] == ',' && depth == 0) {
            out.push_back(text::trim(s.substr(from, k - from)));
            from = k + 1;
        }
    }
    out.push_back(text::trim(s.substr(from)));
    return out;
}

namespace {

// A parameter written "name type" splits at its first space outside
// brackets; one written as its type alone has no name.
std::pair<std::string, std::string> named_part(const std::string& part) {
    // `x [a b]` gives the name `x` and the type `[a b]`. A type written without a name must
    // therefore have no space outside brackets, or its first word is taken for the name.
    int64_t depth = 0;
    for (size_t k = 0; k < part.size(); ++k) {
        if (part[k] == '[' || part[k] == '(') ++depth;
        if (part[k] == ']' || part[k] == ')') --depth;
        if (part[k] == ' ' && depth == 0) return {part.substr(0, k), text::trim(part.substr(k + 1))};
    }
    return {"", part};
}

std::vector<std::string> param_parts(const Row& r) {
    // Without this test "none" would come back as a parameter of type `none`.
    if (std::string_view(r.params) == "none") return {};
    return top_parts(r.params);
}

}  // namespace

std::vector<std::string> param_texts(const Row& r) {
    std::vector<std::string> out;
    for (const auto& p : param_parts(r)) out.push_back(named_part(p).second);
    return out;
}

std::vector<std::string> param_names(const Row& r) {
    std::vector<std::string> out;
    for (const auto& p : param_parts(r)) {
        std::string n = named_part(p).first;
        // One unnamed parameter drops all the names, so a caller gets either a name for each
        // parameter or an empty list.
        if (n.empty()) return {};
        out.push_back(n);
    }
    return out;
}

ResultText result_text(std::string_view text) {
    auto bang = text.find('!');
    // It is the `!` itself that sets `fails`, even with nothing written after it.
    if (bang == std::string_view::npos) return ResultText{text::trim(text), "", false};
    return ResultText{text::trim(text.substr(0, bang)), text::trim(text.substr(bang + 1)), true};
}

bool effects_listed(const Row& r) { return std::string_view(r.effects) != "unlisted"; }

std::vector<std::string> effect_names(const Row& r) {
    // An empty column would otherwise give one effect with an empty name. An unlisted row would
    // give the word "unlisted" as an effect, so ask effects_listed first.
    if (std::string_view(r.effects).empty()) return {};
    return top_parts(r.effects);
}

}  // namespace zyl::stdfn
