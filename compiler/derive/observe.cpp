// Observe generator: `observed`, and with `@tool` methods `tools` and `call`,
// the methods through which an attached agent reads and drives a value.
#include "derive/derive.hpp"
#include "host/text.hpp"

namespace zyl::derive {

namespace {

// Builds the generated methods as lists of source lines and joins them into one text at the end.
// derive_observe writes `observed` from the marked fields and, when the facts hold tools, appends
// what tool_lines writes. Inside `call`, arg_lines turns JSON arguments into typed locals, and
// value_lines turns the result back into JSON text with the same encoder the fields use.
// observe_facts gathers the facts from the parsed programs beforehand. The first type that can't
// be handled ends the whole derive with a DeriveError.
const std::string S4 = "    ";
const std::string S8 = "        ";
const std::string S12 = "            ";

// Element types nest only as deep as the parsed type does; the cap guards
// hand-made facts.
constexpr int64_t MAX_LIST_NESTING = 256;

bool contains_name(const std::vector<std::string>& v, const std::string& s) {
    for (auto& x : v)
        if (x == s) return true;
    return false;
}

void append(std::vector<std::string>& out, const std::vector<std::string>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Emits statements that assign the JSON text of `expr` to `var`, which the surrounding generated
// code must already have declared as `mut`. `n` numbers the helper locals and grows with each list
// level: `List[List[int]]` starting from 0 uses e0, p0 and parts0 outside, and e1, p1 and parts1
// inside.
Lines value_at(const std::string& ty, const std::string& expr, const std::string& var, const ObserveFacts& facts,
               int64_t n, const std::string& pad, int64_t depth) {
    if (ty == "int" || ty == "float" || ty == "bool") return std::vector<std::string>{pad + var + " = \"{" + expr + "}\""};
    // A str goes through Json.Str because bare interpolation, as used for numbers, would lack the
    // quotes and escapes JSON needs.
    if (ty == "str") return std::vector<std::string>{pad + var + " = Json.Str(" + expr + ").to_text()"};
    // A list type at the depth cap isn't unwrapped further; it falls through to the enum lookup
    // and the error after it, which ends the recursion.
    if (auto inner = list_inner(ty); inner && depth < MAX_LIST_NESTING) {
        std::string e = "e" + std::to_string(n), p = "p" + std::to_string(n), l = "parts" + std::to_string(n);
        std::vector<std::string> out = {pad + "mut " + l + " := List[str]()", pad + "for " + e + " in " + expr,
                                        pad + "    mut " + p + " := \"\""};
        // The element's lines sit one indent deeper because they belong to the `for` body, where
        // `p` is declared afresh for each element.
        auto body = value_at(*inner, e, p, facts, n + 1, pad + S4, depth + 1);
        if (!body) return body;
        append(out, *body);
        out.push_back(pad + S4 + l + ".push(" + p + ")");
        out.push_back(pad + var + " = \"[{" + l + ".join(\",\")}]\"");
        return out;
    }
    // A variant is reported as a JSON string of its name: for Red the arm reads `Red => v0 =
    // "\"Red\""`.
    if (auto variants = facts.enums.find(ty)) {
        std::vector<std::string> out = {pad + "match " + expr};
        for (auto& w : *variants) out.push_back(pad + S4 + w + " => " + var + " = \"\\\"" + w + "\\\"\"");
        return out;
    }
    return err(DeriveError{"`@observe` can't report a `" + ty +
                           "`: use int, float, bool, str, an enum without payloads, or a List of those"});
}

}  // namespace

// Peels one list layer. The wrapper takes six characters, so `List[List[int]]` with 15 leaves the
// nine of `List[int]`. `List[]` yields an empty inner type, not nullopt.
std::optional<std::string> list_inner(const std::string& type_text) {
    if (!text::starts_with(type_text, "List[") || !text::ends_with(type_text, "]") || type_text.size() < 6)
        return std::nullopt;
    return type_text.substr(5, type_text.size() - 6);
}

// Callers choose `n`, the first number for helper locals; the nesting depth is counted separately
// from 0.
Lines value_lines(const std::string& ty, const std::string& expr, const std::string& var,
                  const ObserveFacts& facts, int64_t n, const std::string& pad) {
    return value_at(ty, expr, var, facts, n, pad, 0);
}

Lines arg_lines(const std::string& tool, const std::string& param, const std::string& ty, const std::string& var,
                const ObserveFacts& facts) {
    // This generated `return` serves two failures: an argument that can't be read as its type and,
    // for enums, text that matches no variant.
    std::string bad = "return attach.bad_arg(" + str_literal(tool) + ", " + str_literal(param) + ", " +
                      str_literal(ty) + ")";
    // The accessor's name is built from the type, so an int parameter is read with
    // `attach.arg_int` and a str with `attach.arg_str`.
    if (ty == "int" || ty == "float" || ty == "bool" || ty == "str")
        return std::vector<std::string>{S8 + var + " := attach.arg_" + ty + "(zyl_args, " + str_literal(param) +
                                        ") else " + bad};
    if (auto variants = facts.enums.find(ty)) {
        // Must come before the first variant is taken as a starting value, since indexing an empty
        // vector is undefined.
        if (variants->empty())
            return err(DeriveError{"a `@tool` parameter can't be the enum `" + ty + "`, which has no variants"});
        // The raw text gets its own local, `a0_0s` beside `a0_0`. The enum local starts at the
        // first variant as a placeholder: the if chain either assigns the matching variant or
        // returns through the final else.
        std::string s = var + "s";
        std::vector<std::string> out = {
            S8 + s + " := attach.arg_str(zyl_args, " + str_literal(param) + ") else " + bad,
            "        mut " + var + " := " + ty + "." + (*variants)[0]};
        for (size_t i = 0; i < variants->size(); i++) {
            const std::string& w = (*variants)[i];
            out.push_back(S8 + (i == 0 ? "if" : "elif") + " " + s + " == " + str_literal(w));
            out.push_back(S12 + var + " = " + ty + "." + w);
        }
        out.push_back("        else");
        out.push_back(S12 + bad);
        return out;
    }
    // Lists end here too, although value_lines accepts them as results.
    return err(DeriveError{"a `@tool` parameter can't be a `" + ty +
                           "`: use int, float, bool, str or an enum without payloads (attach.tool.2)"});
}

Lines tool_lines(const ObserveFacts& facts) {
    std::vector<std::string> out = {"", "fn tools(self) List[attach.Tool]", "    ["};
    for (auto& t : facts.tools) {
        std::vector<std::string> ps, ts;
        for (auto& p : t.params) ps.push_back(str_literal(p));
        for (auto& ty : t.types) ts.push_back(str_literal(ty));
        out.push_back("        attach.tool(" + str_literal(t.name) + ", " + str_literal(t.doc) + ", [" +
                      text::join(ps, ", ") + "], [" + text::join(ts, ", ") + "], " + str_literal(t.ret) + "),");
    }
    out.push_back("    ]");
    out.push_back("");
    out.push_back("fn call(mut self, zyl_tool str, zyl_args Json) str");
    for (size_t j = 0; j < facts.tools.size(); j++) {
        const ToolFn& t = facts.tools[j];
        std::string js = std::to_string(j);
        out.push_back("    if zyl_tool == " + str_literal(t.name));
        std::vector<std::string> names;
        // Every argument is read before the call line, so a bad one returns before the method has
        // run. `a1_0` is the first argument of the second tool.
        for (size_t k = 0; k < t.params.size(); k++) {
            std::string a = "a" + js + "_" + std::to_string(k);
            auto lines = arg_lines(t.name, t.params[k], k < t.types.size() ? t.types[k] : "", a, facts);
            if (!lines) return lines;
            append(out, *lines);
            names.push_back(a);
        }
        std::string call = "self." + t.name + "(" + text::join(names, ", ") + ")";
        // An empty `ret` means there is no value to encode, so success is reported as JSON null.
        if (t.ret.empty()) {
            // ` else err` opens a block in the generated code, and the failure return indented
            // below it is its body.
            if (t.fails) {
                out.push_back(S8 + call + " else err");
                out.push_back("            return attach.call_failed(\"{err}\")");
            } else {
                out.push_back(S8 + call);
            }
            out.push_back("        return attach.called(\"null\")");
            continue;
        }
        std::string r = "r" + js, rv = "rv" + js;
        out.push_back(S8 + r + " := " + call + (t.fails ? " else err" : ""));
        if (t.fails) out.push_back("            return attach.call_failed(\"{err}\")");
        out.push_back("        mut " + rv + " := \"\"");
        // Tool 0 numbers its list helpers from 100 and tool 1 from 200, so lists nested fewer than
        // 100 deep share no numbers between tools.
        auto lines = value_lines(t.ret, r, rv, facts, 100 * (int64_t(j) + 1), S8);
        if (!lines) return lines;
        append(out, *lines);
        out.push_back("        return attach.called(" + rv + ")");
    }
    // Each tool's branch ends in a return, so this closing expression is reached when no name
    // matched.
    out.push_back("    attach.no_tool(zyl_tool)");
    return out;
}

Text derive_observe(const TypeInfo& ti, const ObserveFacts& facts) {
    if (ti.kind == TypeKind::Enum) return err(DeriveError{"`Observe` is for a struct with `@observe` fields"});
    std::vector<std::string> out = {"fn observed(self) List[attach.Observed]", "    mut out := List[attach.Observed]()"};
    // Counts reported fields, not declared ones: if the first and third are marked, they become v0
    // and v1.
    int64_t k = 0;
    for (auto& f : ti.fields) {
        if (!contains_name(facts.observed, f.name)) continue;
        std::string v = "v" + std::to_string(k);
        out.push_back("    mut " + v + " := \"\"");
        auto lines = value_lines(f.type_text, "self." + f.name, v, facts, 0, S4);
        if (!lines) return err(lines.error());
        append(out, *lines);
        out.push_back("    out.push(attach.observed(\"" + f.name + "\", \"" + f.type_text + "\", " + v + "))");
        k++;
    }
    out.push_back("    out");
    if (!facts.tools.empty()) {
        auto lines = tool_lines(facts);
        if (!lines) return err(lines.error());
        append(out, *lines);
    }
    return text::join(out, "\n") + "\n";
}

// Types are matched by the last segment of their declared name, in all programs.
ObserveFacts observe_facts(const std::vector<ast::Program>& programs, const std::string& name) {
    ObserveFacts facts;
    for (auto& p : programs)
        for (auto& s : p.structs)
            if (last(s.name) == name)
                for (auto& f : s.fields)
                    if (f.observe) facts.observed.push_back(f.name);
    for (auto& p : programs)
        for (auto& e : p.enums) {
            if (!e.generics.empty()) continue;
            bool plain = true;
            std::vector<std::string> names;
            for (auto& v : e.variants) {
                plain = plain && v.fields.empty();
                names.push_back(v.name);
            }
            // An enum with a payload in some variant is left out, so using it as a field,
            // parameter or result type ends in an error. One without variants is kept with an
            // empty list.
            if (plain) facts.enums.set(last(e.name), names);
        }
    for (auto& p : programs)
        for (auto& f : p.fns) {
            if (!f.owner || last(f.owner->name) != name) continue;
            bool tool = false;
            for (auto& a : f.attrs) tool = tool || a.name == "tool";
            if (!tool) continue;
            ToolFn t;
            t.name = f.name;
            t.doc = text::trim(f.doc.value_or(""));
            for (auto& prm : f.params) {
                t.params.push_back(prm.name);
                t.types.push_back(show_type(prm.ty));
            }
            if (f.ret) {
                // `!int` gives `ret` "int" with `fails` set; a bare `!` sets `fails` and leaves
                // `ret` empty.
                if (f.ret->shape.kind() == ast::TypeShape::Kind::Fallible) {
                    auto& fb = std::get<ast::TypeShape::Fallible>(f.ret->shape.v);
                    t.fails = true;
                    t.ret = fb.ok ? show_type(**fb.ok) : "";
                } else {
                    t.ret = show_type(*f.ret);
                }
            }
            facts.tools.push_back(std::move(t));
        }
    return facts;
}

}  // namespace zyl::derive
