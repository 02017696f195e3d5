// One shared dispatch for a `match` whose arms are plain int or variant
// keys, or short text literals as the words rt.str_key7 makes of them: a
// "switch" when the keys lie close together, else a search that halves the
// sorted keys at each compare. Anything else gets the arm by arm tests of
// lower_match.
#include <algorithm>

#include "host/num.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/control/match.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Counts distinct keys, not arms; below this the arms are tested one by one.
constexpr size_t TREE_MIN_KEYS = 5;
constexpr int64_t SWITCH_SPAN_MAX = 1024;
// This is 2^30. Keys within it on both sides can be subtracted without overflow, so dense checks
// it before it computes the span.
constexpr int64_t SWITCH_KEY_BOUND = 0x40000000;
// Ranges of at most this many keys are compared for equality one after another instead of being
// halved again.
constexpr int64_t LEAF_KEYS = 3;
// Seven bytes and the length byte fill a 64-bit word exactly.
constexpr size_t TEXT_KEY_MAX = 7;

// rt.str_key7's word for a text of at most TEXT_KEY_MAX bytes: its bytes
// little-endian, its length in the top byte.
std::optional<int64_t> text_key(const std::string& t) {
    // For "ab" the word is 0x0200000000006261: length 2 on top, then `b` (0x62) above `a` (0x61).
    // The length keeps texts apart that differ only in trailing zero bytes. A longer literal has
    // no key, which makes match_tree give up the dispatch.
    if (t.size() > TEXT_KEY_MAX) return std::nullopt;
    uint64_t k = uint64_t(t.size()) << 56;
    for (size_t i = 0; i < t.size(); i++)
        k |= uint64_t(uint8_t(t[i])) << (8 * i);
    return int64_t(k);
}

}  // namespace

// Relies on sorted keys, as the ends are taken for smallest and largest. Keys 1, 2, 3, 5, 9 span
// 9, within 3 * 5, so they are dense; 1, 10, 20, 30, 40 span 40 and are not. Keys of nonempty
// texts are at least 2^56, far past the bound, so text goes to the halving search.
bool dense(const std::vector<int64_t>& sv, bool switch_on) {
    if (!switch_on || sv.empty()) return false;
    if (sv.front() < -SWITCH_KEY_BOUND || sv.back() > SWITCH_KEY_BOUND) return false;
    int64_t span = sv.back() - sv.front() + 1;
    return span <= 3 * (int64_t)sv.size() && span <= SWITCH_SPAN_MAX;
}

// Lists the keys that select a pattern, or nullopt if keys alone can't decide it. No problem is
// reported here: lower_match then falls back to test_pattern, which reports bad literals and
// unknown variants itself.
std::optional<std::vector<int64_t>> tree_values(Lower& lw, const ast::Pattern& p, const Val& s) {
    using K = ast::Pattern::Kind;
    switch (p.kind()) {
        case K::Literal: {
            const auto& l = std::get<ast::Pattern::Literal>(p.v).value;
            if (l.kind() == ast::Literal::Kind::StrLit && s.ty.tag == TyTag::Str) {
                auto k = text_key(std::get<ast::Literal::StrLit>(l.v).value);
                if (!k) return std::nullopt;
                return std::vector<int64_t>{*k};
            }
            if (l.kind() != ast::Literal::Kind::IntLit) return std::nullopt;
            auto v = num::parse_int(std::get<ast::Literal::IntLit>(l.v).value);
            if (!v) return std::nullopt;
            return std::vector<int64_t>{*v};
        }
        case K::Variant: {
            if (s.ty.tag != TyTag::Enum) return std::nullopt;
            // The key is the variant's index. Plain bindings don't matter to it, as bind_fields
            // loads them in the arm's block.
            int64_t k = case_index(lw, s.ty.n, std::get<ast::Pattern::Variant>(p.v).name);
            if (k < 0) return std::nullopt;
            return std::vector<int64_t>{k};
        }
        case K::Alt: {
            std::vector<int64_t> out;
            for (const auto& a : std::get<ast::Pattern::Alt>(p.v).alts) {
                // One alternative without keys, such as a wildcard, rules out the whole pattern.
                auto ks = tree_values(lw, a, s);
                if (!ks) return std::nullopt;
                out.insert(out.end(), ks->begin(), ks->end());
            }
            return out;
        }
        default: return std::nullopt;
    }
}

// Every empty return comes before the first new block, so the caller can start its own tests from
// an untouched state.
std::vector<int64_t> match_tree(Lower& lw, const std::vector<ast::Arm>& arms, const Val& s, int64_t tag,
                                       const std::string& en, const ast::Pos& pos) {
    if (lw.opts.off("matchtree")) return {};
    bool text = s.ty.tag == TyTag::Str;
    if (en.empty() && s.ty.tag != TyTag::Int && !(text && lw.opts.on("strtree"))) return {};
    std::vector<int64_t> keys, owner;
    int64_t dflt = -1;
    for (size_t i = 0; i < arms.size(); i++) {
        // A failed guard would have to go on to later arms, which a jump by key can't do.
        if (arms[i].guard) return {};
        if (arms[i].pat.kind() == ast::Pattern::Kind::Wildcard) {
            dflt = (int64_t)i;
            // Arms after the wildcard can't be reached; they keep -1 in the result.
            break;
        }
        auto ks = tree_values(lw, arms[i].pat, s);
        if (!ks) return {};
        // The first arm to list a key owns it, as in source order. Arms `1 | 2` and `2 | 3` give
        // keys 1, 2, 3 with owners 0, 0, 1.
        for (int64_t k : *ks)
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) {
                keys.push_back(k);
                owner.push_back((int64_t)i);
            }
    }
    if (keys.size() < TREE_MIN_KEYS) return {};
    // Indexes are sorted rather than the keys, so that each key stays paired with its owner.
    std::vector<size_t> order(keys.size());
    for (size_t k = 0; k < order.size(); k++)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<int64_t> bodies(arms.size(), -1);
    for (size_t k = 0; k < keys.size(); k++)
        if (bodies[owner[k]] < 0) bodies[owner[k]] = lw.new_block();
    int64_t target = lw.new_block();
    // The wildcard arm's body is the miss block itself; lower_match seals it when it reaches that
    // arm.
    if (dflt >= 0) bodies[dflt] = target;
    std::vector<int64_t> sv, sb;
    for (size_t k : order) {
        sv.push_back(keys[k]);
        sb.push_back(bodies[owner[k]]);
    }
    int64_t d = text ? lw.call("rt.str_key7", {tag}, Ty::Int()) : en.empty() ? tag : lw.op(Opcode::Copy, {tag}, Ty::Int());
    if (dense(sv, lw.opts.on("switch")))
        switch_emit(lw, sv, sb, d, target);
    else
        tree_emit(lw, sv, sb, 0, sv.size(), d, target);
    if (dflt < 0) {
        // All jumps to the miss block have been emitted, and with no wildcard arm to fill it, it
        // has to be ended here.
        lw.seal(target);
        lw.cur = target;
        // Every variant has an arm and a tag is always one of them: the
        // switch's default is never taken, so it needs no range test.
        const auto* cs = en.empty() ? nullptr : lw.enums.find(en);
        if (cs && cs->size() == keys.size() && dense(sv, lw.opts.on("switch")) && lw.opts.on("tagswitch"))
            lw.finish(unreachable_term());
        else
            no_arm_trap(lw, s, pos);
    }
    return bodies;
}

void switch_emit(Lower& lw, const std::vector<int64_t>& sv, const std::vector<int64_t>& sb, int64_t d, int64_t target) {
    int64_t lo = sv.front();
    int64_t span = sv.back() - lo + 1;
    int64_t index = lo == 0 ? d : lw.op(Opcode::Sub, {d, lw.konst(lo, Ty::Int())}, Ty::Int());
    // Every entry starts as a miss, then the keys overwrite theirs. Keys 3, 4, 5, 7, 8 make six
    // entries with index d - 3, and entry 3, the value 6, still leads to `target`.
    Ids cases((size_t)span, target);
    for (size_t k = 0; k < sv.size(); k++)
        cases[(size_t)(sv[k] - lo)] = sb[k];
    int64_t from = lw.cur;
    lw.finish(switch_on(index, cases, target));
    // Each target lists the switching block once, however many keys lead there.
    std::vector<int64_t> seen;
    for (int64_t b : cases) {
        if (std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
        seen.push_back(b);
        Ids kept;
        bool first = true;
        // Predecessors other than the switching block are kept as they are; only its repeats are
        // dropped.
        for (int64_t p : lw.preds[b]) {
            if (p == from) {
                if (!first) continue;
                first = false;
            }
            kept.push_back(p);
        }
        lw.preds[b] = kept;
    }
}

void tree_emit(Lower& lw, const std::vector<int64_t>& sv, const std::vector<int64_t>& sb, size_t lo, size_t hi,
                      int64_t d, int64_t target) {
    // Misses chain from one key to the next, and the last one goes to `target`. The range must not
    // be empty, or the current block would be left open; the minimum key count and the halving
    // ensure that.
    if ((int64_t)(hi - lo) <= LEAF_KEYS) {
        for (size_t k = lo; k < hi; k++) {
            bool last = k + 1 == hi;
            int64_t other = last ? target : lw.new_block();
            lw.branch(lw.op(Opcode::Eq, {d, lw.konst(sv[k], Ty::Int())}, Ty::Bool()), sb[k], {}, other, {});
            if (!last) {
                lw.seal(other);
                lw.cur = other;
            }
        }
        return;
    }
    // The left half gets the keys below sv[mid], the right half sv[mid] and up. Five keys split
    // into two and three, both small enough to compare directly.
    size_t mid = lo + (hi - lo) / 2;
    int64_t left = lw.new_block();
    int64_t right = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {d, lw.konst(sv[mid], Ty::Int())}, Ty::Bool()), left, {}, right, {});
    lw.seal(left);
    lw.cur = left;
    tree_emit(lw, sv, sb, lo, mid, d, target);
    lw.seal(right);
    lw.cur = right;
    tree_emit(lw, sv, sb, mid, hi, d, target);
}

}  // namespace zyl::mir
