/*
 * Builds MIR instructions and terminators, reads them back, and sorts runtime calls by their
 * names. An instruction keeps its first three operands in fields and the others in a separate
 * list, and the constructors and accessors here hide that split. A terminator pairs each target
 * with an argument list at the same index. Helpers that take an instruction and change an operand
 * return a copy, so the caller has to store the result.
 */
#include "mir/ir/mir.hpp"

#include <iterator>

#include "host/text.hpp"

namespace zyl::mir {

ZYL_MEMBERS_DEFS(Inst)
ZYL_MEMBERS_DEFS(Term)
ZYL_MEMBERS_DEFS(Block)
ZYL_MEMBERS_DEFS(Func)
ZYL_MEMBERS_DEFS(Module)

int64_t nth(const Ids& xs, int64_t k) {
    // Any index outside the list, negative ones included, gives -1, the "none" id, so callers can
    // ask for operands that may not exist.
    return k >= 0 && k < static_cast<int64_t>(xs.size()) ? xs[k] : -1;
}

std::optional<Ids> tail_of(const Ids& xs) {
    // With five operands the tail holds two, and operand 3 is its element 0.
    if (xs.size() <= 3) return std::nullopt;
    return Ids(xs.begin() + 3, xs.end());
}

namespace {

// The count, the three fields and the tail are written together. Slots past the end become -1 and
// a short list clears the tail, so with_args leaves no operand of a longer list behind.
void set_operands(Inst& i, const Ids& args) {
    i.n = static_cast<int64_t>(args.size());
    i.a = nth(args, 0);
    i.b = nth(args, 1);
    i.c = nth(args, 2);
    i.rest = tail_of(args);
}

}  // namespace

Inst packed(int64_t dst, Opcode op, const Ids& args, int64_t imm, double fimm, const std::string& name,
            int64_t site) {
    Inst i;
    i.dst = dst;
    i.opcode = op;
    set_operands(i, args);
    i.imm = imm;
    i.fimm = fimm;
    i.name = name;
    // Only a "prim" gets a row from its name; for other opcodes the field stays Invalid.
    if (op == Opcode::Prim) i.prim = prim_of(name);
    i.site = site;
    return i;
}

Inst inst(int64_t dst, Opcode op, const Ids& args) { return packed(dst, op, args, 0, 0.0, "", -1); }

Inst prim_inst(Prim p, const Ids& args) {
    Inst i = packed(-1, Opcode::Prim, args, 0, 0.0, std::string(prim_text(p)), -1);
    // Sets the row directly, so it is p whatever the lookup by name in packed gave.
    i.prim = p;
    return i;
}

int64_t Inst::arg(int64_t k) const {
    if (k == 0) return a;
    if (k == 1) return b;
    if (k == 2) return c;
    if (!rest) return -1;
    return nth(*rest, k - 3);
}

// The result has exactly n entries: for n = 5, entries 0 to 2 come from the fields and entries 3
// and 4 from tail elements 0 and 1. A missing tail element reads as -1 and does not shorten the
// list.
Ids Inst::operands() const {
    if (n <= 0) return {};
    Ids out(static_cast<size_t>(n), -1);
    const int64_t lead[3] = {a, b, c};
    int64_t k = 0;
    for (; k < n && k < 3; ++k) out[k] = lead[k];
    for (; k < n; ++k) out[k] = rest ? nth(*rest, k - 3) : -1;
    return out;
}

Inst Inst::with_args(const Ids& args) const {
    Inst out = *this;
    set_operands(out, args);
    return out;
}

// Replaces an operand in a copy. The count n and the tail's length stay as they are, so this can't
// append: a k past the tail changes nothing.
Inst Inst::with_arg(int64_t k, int64_t v) const {
    Inst out = *this;
    if (k == 0) {
        out.a = v;
    } else if (k == 1) {
        out.b = v;
    } else if (k == 2) {
        out.c = v;
    } else if (out.rest && k - 3 < static_cast<int64_t>(out.rest->size())) {
        (*out.rest)[k - 3] = v;
    }
    return out;
}

Ids Term::uses() const {
    Ids out;
    // Each comparison adds 0 or 1, so the total matches what is pushed below and one allocation is
    // enough.
    size_t n = (cond >= 0) + (value >= 0);
    for (const Ids& edge : args) n += edge.size();
    out.reserve(n);
    if (cond >= 0) out.push_back(cond);
    for (const Ids& edge : args) out.insert(out.end(), edge.begin(), edge.end());
    if (value >= 0) out.push_back(value);
    return out;
}

Term jump_to(int64_t target, const Ids& args) {
    Term t;
    t.kind = TermKind::Jump;
    t.targets = {target};
    t.args = {args};
    return t;
}

Term branch_on(int64_t cond, int64_t yes, int64_t no) {
    Term t;
    t.kind = TermKind::Branch;
    t.cond = cond;
    t.targets = {yes, no};
    // Both edges start with an empty list, since walks over the edges expect args to be as long as
    // targets.
    t.args = {{}, {}};
    return t;
}

Term switch_on(int64_t v, const Ids& cases, int64_t dflt) {
    Term t;
    t.kind = TermKind::Switch;
    t.cond = v;
    t.targets = cases;
    // The default goes last: three cases give four targets with the default at index 3.
    // switch_in_range relies on this when it reads targets.back().
    t.targets.push_back(dflt);
    t.args.assign(t.targets.size(), Ids{});
    return t;
}

bool switch_in_range(const Func& f, const Term& t, bool loaded) {
    if (t.kind != TermKind::Switch || t.cond < 0) return false;
    const Block& d = f.blocks.at(t.targets.back());
    if (d.term.kind != TermKind::Unreachable || !d.insts.empty()) return false;
    auto is_enum = [&](int64_t v) { return v >= 0 && v < (int64_t)f.vals.size() && f.vals[v].tag == TyTag::Enum; };
    if (is_enum(t.cond)) return true;
    // A linear search through the whole function. A value no instruction defines, such as a block
    // parameter, gives null, and the tests below then answer false.
    auto def = [&](int64_t v) -> const Inst* {
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.dst == v) return &i;
        return nullptr;
    };
    const Inst* i = def(t.cond);
    if (i && i->opcode == Opcode::Copy && is_enum(i->a)) return true;
    // Looks through one copy only; a copy of a copy is not followed and the answer is false.
    if (loaded && i && i->opcode == Opcode::Copy) i = def(i->a);
    return loaded && i && i->opcode == Opcode::Load && i->imm == 0 && is_enum(i->a);
}

Ids return_words(const Term& t) {
    // A return made by return_of has no argument lists, so it yields no extra words.
    if (t.kind != TermKind::Return || t.args.empty()) return {};
    return t.args[0];
}

Term return_of(int64_t value) {
    Term t;
    t.kind = TermKind::Return;
    t.value = value;
    return t;
}

// A default Term already has the kind Unreachable, with no targets or values.
Term unreachable_term() { return Term{}; }

std::string_view term_word(TermKind k) {
    switch (k) {
        case TermKind::Jump: return "jump";
        case TermKind::Branch: return "branch";
        case TermKind::Switch: return "switch";
        case TermKind::Return: return "return";
        case TermKind::Unreachable: return "unreachable";
    }
    return "unreachable";
}

namespace {

// In SiteKind's order.
constexpr std::string_view SITE_KIND_TEXT[] = {
    "bounds", "call",  "frame", "arith", "div",  "neg",   "abs",         "shift", "float_int",
    "convert", "slice", "insert", "range", "runs", "tensor", "unreachable", "match", "hole",
};
// This checks the number of texts but not their order, and it counts up to Hole, so Hole has to
// stay the last kind.
static_assert(std::size(SITE_KIND_TEXT) == size_t(SiteKind::Hole) + 1, "one text per site kind");

}  // namespace

std::string_view site_kind_text(SiteKind k) { return SITE_KIND_TEXT[size_t(k)]; }

int64_t pos_word(int64_t file, int64_t line, int64_t col) {
    return (file << 44) + (line << 20) + col;
}
int64_t pos_file(int64_t w) { return w >> 44; }
int64_t pos_line(int64_t w) { return (w >> 20) & 0xFFFFFF; }
int64_t pos_col(int64_t w) { return w & 0xFFFFF; }

// Every name not listed gives 8, even one that is no push, so 8 alone doesn't identify a push.
// That is why is_push names the 8-byte entries itself and uses this only for the narrower ones.
int64_t push_bytes(const std::string& callee) {
    if (callee == "rt.list_pushb") return 1;
    if (callee == "rt.list_pushw") return 2;
    if (callee == "rt.list_pushd") return 4;
    return 8;
}

bool is_push(const std::string& callee) {
    return callee == "rt.list_push" || callee == "rt.list_pushf" || push_bytes(callee) < 8;
}

bool is_poll(const std::string& callee) { return callee == POLL_CALL; }

std::string flat_end_name(const std::string& entry) { return entry + "#in"; }

bool is_flat_end(const std::string& callee) { return text::ends_with(callee, "#in"); }

// Cuts three characters, the length of "#in", without checking for them, so ask is_flat_end first.
std::string flat_end_entry(const std::string& callee) { return callee.substr(0, callee.size() - 3); }

namespace {

// rt.list_new_n1, _n2 and _n4 make lists of narrow numbers, storage sized by their width.
bool is_narrow_new(const std::string& callee) {
    return callee == "rt.list_new_n1" || callee == "rt.list_new_n2" || callee == "rt.list_new_n4";
}

}  // namespace

bool is_list_new(const std::string& callee) {
    return callee == "rt.list_new" || callee == "rt.list_new_leaf" || is_narrow_new(callee);
}

bool is_list_new_for(const std::string& callee) {
    return callee == "rt.list_new_for" || callee == "rt.list_new_for_leaf" || callee == "rt.list_new_for_zero";
}

// The three narrow makers share one sized form with the leaf maker, so the element width can't be
// read back from the result. Any other name gives the plain form.
const char* list_new_for_of(const std::string& list_new) {
    return list_new == "rt.list_new_leaf" || is_narrow_new(list_new) ? "rt.list_new_for_leaf" : "rt.list_new_for";
}

bool keeps_registers(const std::string& callee) { return is_push(callee) || is_poll(callee) || is_flat_end(callee); }

// The answer can depend on the instruction as well as its opcode: an Unchecked opcode is pure with
// site -1 but not with site 0 or above. A pass that gives an instruction a site must not reuse an
// earlier answer.
bool is_pure_inst(const Inst& i) {
    switch (op_info(i.opcode).pure) {
        case Pure::Yes: return true;
        case Pure::No: return false;
        // Integer operations with a site are checked and can trap.
        case Pure::Unchecked: return i.site < 0;
    }
    return false;
}

// Columns count from 1 and in characters, not bytes, hence the decoding. For column 3 the loop
// runs for 0 and 1, so two pad characters put the caret under the third; column 1 gets no padding.
// Past the end of the line the padding is spaces.
std::string excerpt(const std::string& line_text, int64_t line, int64_t col) {
    std::string gutter = std::to_string(line);
    std::vector<char32_t> cs = text::chars(line_text);
    std::string pad;
    // Tabs copied from the line keep the caret under the column.
    for (int64_t c = 0; c <= col - 2; ++c) {
        bool tab = c < static_cast<int64_t>(cs.size()) && cs[c] == U'\t';
        pad += tab ? '\t' : ' ';
    }
    // The second line has as many blanks as the line number has digits, so the two bars line up.
    return "  " + gutter + " | " + line_text + "\n" + "  " + std::string(gutter.size(), ' ') +
           " | " + pad + "^\n";
}

}  // namespace zyl::mir
