/*
 * Builds the names and lines that trap reports show and finds which global words a module uses.
 * Frame names are made from function names by cutting the marks of generated copies, or, for
 * constants, by removing a leading "=". The two global queries share one scan that sees only
 * indexes given by a Const instruction.
 */
#include "mir/ir/module_facts.hpp"

#include <algorithm>
#include <map>

#include "ast/pos.hpp"

namespace zyl::mir {

// The order of the cuts matters, as each suffix hides the one before it: "map[int].seq#ct$raw"
// loses "$raw", then "#ct", then ".seq", and last the brackets, leaving "map".
std::string plain_name(const std::string& name) {
    // A generated copy (NAME$raw, NAME$out) shows as the function it copies.
    std::string s = name.substr(0, name.find('$'));
    // So does a step-counted copy (NAME#ct) that a constant's value calls.
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "#ct") == 0) s.resize(s.size() - 3);
    if (s.size() >= 4 && s.compare(s.size() - 4, 4, ".seq") == 0) s.resize(s.size() - 4);
    std::string out;
    int depth = 0;
    for (char c : s) {
        if (c == '[') {
            depth += 1;
        } else if (c == ']' && depth > 0) {
            depth -= 1;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

std::string trap_head(const std::string& path, int64_t line, int64_t col, const std::string& rule) {
    std::string head = ast::place_text(path, ast::Pos{line, col}) + ": trap[";
    return rule.empty() ? head : head + rule + "]: ";
}

// frame_name looks for this "=" and then skips plain_name, so the key is shown whole and without
// parentheses.
std::string const_frame_func(const std::string& key) { return "=" + key; }

std::string frame_name(const std::string& fn, bool params) {
    if (!fn.empty() && fn[0] == '=') return fn.substr(1);
    return plain_name(fn) + (params ? "(..)" : "()");
}

std::string trap_frame(const std::string& path, int64_t line, int64_t col, const std::string& frame) {
    std::string where = path.empty() ? std::string() : path + ":";
    return "  at " + where + ast::pos_text(ast::Pos{line, col}) + " in " + frame + "\n";
}

namespace {

// Calls at(index) for each constant word index of the function's "global"
// primitives.
template <class At>
void each_const_global(const Func& f, At&& at) {
    // Gathered over the whole function first, so a constant is found even if its block is listed
    // after the use.
    std::map<int64_t, int64_t> consts;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Const && i.dst >= 0) consts[i.dst] = i.imm;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            if (i.prim != Prim::Global || i.n != 1) continue;
            auto it = consts.find(i.a);
            if (it != consts.end()) at(it->second);
        }
}

}  // namespace

int64_t globals_used(const Module& m) {
    int64_t count = RUNTIME_WORDS;
    // Index 90 needs 91 words; indexes below RUNTIME_WORDS leave the count unchanged.
    for (const Func& f : m.funcs) each_const_global(f, [&](int64_t k) { count = std::max(count, k + 1); });
    return count;
}

std::string global_outside(const Func& f, int64_t words) {
    std::string out;
    each_const_global(f, [&](int64_t k) {
        // Keeps the first offender only. With 84 words, 83 is the last valid index.
        if (out.empty() && (k < 0 || k >= words))
            out = f.name + ": global word " + std::to_string(k) + " lies outside the image's " + std::to_string(words) +
                  " words";
    });
    return out;
}

}  // namespace zyl::mir
