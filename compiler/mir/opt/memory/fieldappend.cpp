// Appends to a text field of a record in the frame: once a method such as
// `self.buf += t` is inlined into the function that owns the record, the
// field is loaded, concatenated onto and stored back. When the slot's
// address is only loaded and stored through, every text stored in the
// field is a literal or a fresh result that nothing else holds, and each
// text loaded from it is either appended to at once, its result the next
// thing stored there, or only read before the field next changes, then no
// one but the field holds its text: the append may write into the text's
// block (`rt.str_append`) instead of copying it every time.
#include <algorithm>
#include <map>
#include <set>

#include "mir/ir/text_calls.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool is_append(const Inst& i) { return i.opcode == Opcode::Call && i.name == "rt.str_cat" && i.argc() == 2 && i.dst >= 0; }

struct Place {
    size_t block = 0, at = 0;
};

// The instruction at p, or null for the block's terminator (a return).
const Inst* inst_at(const Func& f, const Place& p) {
    const auto& insts = f.blocks[p.block].insts;
    return p.at < insts.size() ? &insts[p.at] : nullptr;
}

// The places in block b that read through the address a (a string's, as
// inlined runtime code reads its length): loads, and loads of sums of it;
// false for any other use.
bool address_reads(const Func& f, const std::vector<std::vector<Place>>& reads, int64_t a, size_t b,
                   std::vector<Place>& out, int depth) {
    if (depth > 4) return false;
    for (const Place& r : reads[(size_t)a]) {
        const Inst* ip = inst_at(f, r);
        if (r.block != b || !ip) return false;
        const Inst& i = *ip;
        if (i.opcode == Opcode::Prim && (i.prim == Prim::Load64 || i.prim == Prim::Load8) && i.arg(0) == a &&
            (i.argc() < 2 || i.arg(1) != a)) {
            out.push_back(r);
            continue;
        }
        if (i.opcode != Opcode::Add || i.dst < 0 || !address_reads(f, reads, i.dst, b, out, depth + 1)) return false;
    }
    return true;
}

// Where values are defined and read in f.
struct Uses {
    std::vector<const Inst*> def;
    std::vector<Place> def_at;
    std::vector<std::vector<Place>> reads;
    std::vector<bool> in_term;  // passed along an edge
};

Uses uses_of(const Func& f) {
    size_t n = f.vals.size();
    Uses u{std::vector<const Inst*>(n, nullptr), std::vector<Place>(n), std::vector<std::vector<Place>>(n),
           std::vector<bool>(n, false)};
    for (size_t b = 0; b < f.blocks.size(); b++) {
        const Block& blk = f.blocks[b];
        for (size_t k = 0; k < blk.insts.size(); k++) {
            const Inst& i = blk.insts[k];
            if (i.dst >= 0) {
                u.def[(size_t)i.dst] = &i;
                u.def_at[(size_t)i.dst] = Place{b, k};
            }
            for (int64_t v : i.operands())
                if (v >= 0) u.reads[(size_t)v].push_back(Place{b, k});
        }
        // A returned value is read at the block's end; one passed along an
        // edge lives on in another block.
        bool ret = blk.term.kind == TermKind::Return;
        for (int64_t v : blk.term.uses())
            if (v >= 0 && ret) u.reads[(size_t)v].push_back(Place{b, blk.insts.size()});
            else if (v >= 0) u.in_term[(size_t)v] = true;
    }
    return u;
}

// The appends of one text field (the slot's offset off) that may write in
// place, or none when any reader or writer of the field fails the terms.
std::vector<Place> field_appends_of(const Func& f, const Uses& u, int64_t slot, int64_t off, bool shared_literals) {
    const auto at = [&](const Place& p) -> const Inst& { return f.blocks[p.block].insts[p.at]; };
    auto touches = [&](const Inst& i) {
        return (i.opcode == Opcode::Load || i.opcode == Opcode::Store) && i.a == slot && i.imm == off;
    };
    // The next instruction after p in its block that loads or stores the
    // field, if any.
    auto next_touch = [&](const Place& p) -> std::optional<Place> {
        const auto& insts = f.blocks[p.block].insts;
        for (size_t k = p.at + 1; k < insts.size(); k++)
            if (touches(insts[k])) return Place{p.block, k};
        return std::nullopt;
    };
    std::vector<Place> out;
    std::set<int64_t> texts;  // the values the field's texts pass through
    for (size_t b = 0; b < f.blocks.size(); b++)
        for (size_t k = 0; k < f.blocks[b].insts.size(); k++) {
            const Inst& i = f.blocks[b].insts[k];
            if (!touches(i)) continue;
            texts.insert(i.opcode == Opcode::Load ? i.dst : i.b);
        }
    for (int64_t v : texts) {
        if (v < 0 || f.vals[(size_t)v].tag != TyTag::Str) return {};
        const Inst* d = u.def[(size_t)v];
        // A literal is never written in place, whoever else holds it (the
        // same "" may start another text too).
        if (d && d->opcode == Opcode::Str && shared_literals) continue;
        if (!d || u.in_term[(size_t)v]) return {};
        bool loaded = d->opcode == Opcode::Load;
        if (loaded ? !touches(*d) : d->opcode != Opcode::Str && !fresh_str_call(*d)) return {};
        const Place dp = u.def_at[(size_t)v];
        std::optional<Place> appended, stored;
        // Every place that reads the text, through its address too.
        std::vector<Place> reads;
        for (const Place& r : u.reads[(size_t)v]) {
            if (r.block != dp.block || r.at <= dp.at) return {};
            reads.push_back(r);
            // Returned: the caller holds it once nothing here can append.
            if (!inst_at(f, r)) continue;
            const Inst& i = at(r);
            if (touches(i)) {
                stored = r;
                continue;
            }
            if (is_append(i) && i.arg(0) == v && i.arg(1) != v && !appended) {
                appended = r;
                continue;
            }
            bool addr = i.opcode == Opcode::Prim && i.prim == Prim::StrAddr && i.dst >= 0;
            if (addr ? !address_reads(f, u.reads, i.dst, r.block, reads, 0) : !reads_str_only(i)) return {};
        }
        // Nothing reads the text once an append may have written into it.
        if (appended)
            for (const Place& r : reads)
                if (r.at > appended->at) return {};
        if (loaded) {
            // The field holds the same text until it next changes: every
            // read, the append's too, comes before that.
            auto change = next_touch(dp);
            for (const Place& r : reads)
                if (change && r.at > change->at) return {};
        } else if (appended) {
            // A text stored and then appended to: nothing loads the field
            // between, where a load would hold the text too.
            if (!stored || stored->at > appended->at) return {};
            auto after = next_touch(*stored);
            if (after && after->at < appended->at) return {};
        }
        if (!appended) continue;
        // The result is the next text stored in the field.
        const Inst& cat = at(*appended);
        auto next = next_touch(*appended);
        if (!next || at(*next).opcode != Opcode::Store || at(*next).b != cat.dst) return {};
        out.push_back(*appended);
    }
    return out;
}

}  // namespace

void field_appends(Func& f, const OptSwitches& sw) {
    Uses u = uses_of(f);
    std::vector<Place> found;
    for (const Block& blk : f.blocks)
        for (const Inst& s : blk.insts) {
            if (s.opcode != Opcode::Salloc || s.dst < 0) continue;
            // The slot's address is only loaded and stored through.
            bool kept = !u.in_term[(size_t)s.dst];
            std::set<int64_t> offs;
            for (const Place& r : u.reads[(size_t)s.dst]) {
                const Inst* ip = inst_at(f, r);
                if (!ip) {
                    kept = false;
                    continue;
                }
                const Inst& i = *ip;
                bool through = (i.opcode == Opcode::Load || i.opcode == Opcode::Store) && i.a == s.dst &&
                               (i.opcode == Opcode::Load || i.b != s.dst);
                if (!through) kept = false;
                if (through && f.vals[(size_t)(i.opcode == Opcode::Load ? i.dst : i.b)].tag == TyTag::Str)
                    offs.insert(i.imm);
            }
            if (!kept) continue;
            for (int64_t off : offs) {
                auto more = field_appends_of(f, u, s.dst, off, !sw.off("fieldlit"));
                found.insert(found.end(), more.begin(), more.end());
            }
        }
    // Later places first, so that an erased append leaves the earlier ones
    // where they were.
    std::sort(found.begin(), found.end(),
              [](const Place& a, const Place& b) { return a.block != b.block ? a.block > b.block : a.at > b.at; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Place& a, const Place& b) { return a.block == b.block && a.at == b.at; }),
                found.end());
    for (const Place& p : found) {
        auto& insts = f.blocks[p.block].insts;
        Inst& cat = insts[p.at];
        cat.name = "rt.str_append";
        // An interpolation made just before and read by nothing else goes
        // onto the text from the builder.
        if (sw.off("textonto") || p.at == 0) continue;
        const Inst& text = insts[p.at - 1];
        int64_t t = cat.arg(1);
        if (text.opcode != Opcode::Call || text.name != "rt.sb_text" || text.dst != t || t < 0 ||
            u.reads[(size_t)t].size() != 1 || u.in_term[(size_t)t])
            continue;
        insts[p.at - 1] = packed(cat.dst, Opcode::Call, {cat.arg(0)}, 0, 0.0, "rt.sb_text_onto", cat.site);
        insts.erase(insts.begin() + (ptrdiff_t)p.at);
    }
}

}  // namespace zyl::mir
