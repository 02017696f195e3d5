/*
 * Builds the MIR text form from the inside out: value names first, then instructions and
 * terminators, then blocks, functions and the module. Each function returns its piece without a
 * trailing newline, and the caller adds the separators and indents around it.
 */
#include "mir/ir/text.hpp"

#include "host/num.hpp"

namespace zyl::mir {

namespace {

bool in_range(const Func& f, int64_t id) {
    return id >= 0 && id < static_cast<int64_t>(f.vals.size());
}

std::string typed(const Func& f, int64_t id) {
    // An id outside vals has no type to show; "?" keeps the line readable.
    std::string ty = in_range(f, id) ? f.vals[id].name() : "?";
    return val(f, id) + " " + ty;
}

std::string typed_list(const Func& f, const Ids& ids) {
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ", ";
        out += typed(f, ids[i]);
    }
    return out;
}

// An edge without its leading "b".
std::string edge_rest(const Func& f, const Term& t, size_t k) {
    // `args` may be shorter than `targets`: an edge without a list of its own passes nothing and
    // prints as `3()`. The target itself must exist.
    const Ids none;
    const Ids& args = k < t.args.size() ? t.args[k] : none;
    return std::to_string(t.targets[k]) + "(" + vals_text(f, args) + ")";
}

}  // namespace

std::string val(const Func& f, int64_t id) {
    std::string out = "v" + std::to_string(id);
    // `names` may be shorter than `vals`, so a value past its end prints as unnamed.
    if (id >= 0 && id < static_cast<int64_t>(f.names.size()) && !f.names[id].empty())
        out += ":" + f.names[id];
    return out;
}

std::string vals_text(const Func& f, const Ids& ids) {
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ", ";
        out += val(f, ids[i]);
    }
    return out;
}

std::string inst_text(const Func& f, const Inst& i) {
    const std::string op(op_text(i.opcode));
    std::string args = vals_text(f, i.operands());
    switch (op_info(i.opcode).form) {
        case Form::Const: return op + " " + std::to_string(i.imm);
        case Form::Fconst: return op + " " + num::float_text(i.fimm);
        case Form::Str: return op + " #" + std::to_string(i.imm);
        case Form::Named: return op + " " + i.name + "(" + args + ")";
        // With operands v1 and v2, an imm of 8 and an element offset of 16, the text after the
        // opcode is `v1, v2 *8 +16`. An offset of zero is left out.
        case Form::Indexed: {
            std::string out = op + " " + args + " *" + std::to_string(i.imm);
            if (i.elem_off() != 0) out += " +" + std::to_string(i.elem_off());
            return out;
        }
        // Here the offset is printed even when it is zero, unlike in the Indexed and Select forms.
        case Form::Offset: return op + " " + args + " +" + std::to_string(i.imm);
        case Form::Select: {
            std::string out = op + " " + args;
            if (i.imm != 0) out += " +" + std::to_string(i.imm);
            return out;
        }
        case Form::Plain: break;
    }
    std::string out = op + " " + args;
    // Only the Plain form gets here, so the other forms never show their site. A negative site
    // means there is none.
    if (i.site >= 0) out += " !s" + std::to_string(i.site);
    return out;
}

std::string term_text(const Func& f, const Term& t) {
    switch (t.kind) {
        case TermKind::Jump: return "jump b" + edge_rest(f, t, 0);
        case TermKind::Branch:
            return "branch " + val(f, t.cond) + ", b" + edge_rest(f, t, 0) + ", b" + edge_rest(f, t, 1);
        case TermKind::Switch: {
            std::string out = "switch " + val(f, t.cond) + ", [";
            for (size_t k = 0; k < t.targets.size(); ++k) {
                if (k > 0) out += ", ";
                out += "b" + edge_rest(f, t, k);
            }
            return out + "]";
        }
        case TermKind::Return: {
            // A negative value marks a return that gives nothing back; further result words are
            // looked at only after a first value.
            if (t.value < 0) return "return";
            std::string out = "return " + val(f, t.value);
            for (int64_t w : return_words(t)) out += ", " + val(f, w);
            return out;
        }
        case TermKind::Unreachable: break;
    }
    return std::string(term_word(t.kind));
}

std::string func_text(const Func& f) {
    std::string out = "fn " + f.name + "(" + typed_list(f, f.params) + ") " + f.ret.name();
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        out += "\n  b" + std::to_string(b);
        // The entry block repeats the function's parameters here, with their types, when it has
        // any.
        if (!blk.params.empty()) out += "(" + typed_list(f, blk.params) + ")";
        out += ":";
        for (const Inst& i : blk.insts) {
            out += "\n    ";
            // A negative dst means the instruction has no result, so the line starts with the
            // opcode.
            if (i.dst >= 0) out += typed(f, i.dst) + " = ";
            out += inst_text(f, i);
        }
        out += "\n    " + term_text(f, blk.term);
    }
    return out;
}

std::string module_text(const Module& m) {
    std::string out = "# MIR (unstable) of " + m.path;
    for (const Func& f : m.funcs) out += "\n\n" + func_text(f);
    return out;
}

}  // namespace zyl::mir
