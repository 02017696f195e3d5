// Operand encoding, labels, jump relaxation and the 32-byte window rule.
#include "x64/asm.hpp"

#include <algorithm>

namespace zyl::x64 {

ZYL_COPY_MEMBERS_DEFS(Asm)

Mem at(Reg base, int64_t disp) { return Mem{base, -1, 1, disp, ""}; }
Mem at_index(Reg base, Reg index, int scale, int64_t disp) { return Mem{base, index, scale, disp, ""}; }
Mem at_sym(const std::string& sym, int64_t disp) { return Mem{-1, -1, 1, disp, sym}; }

bool fits_i8(int64_t v) { return v >= -128 && v <= 127; }
bool fits_i32(int64_t v) { return v >= -2147483648LL && v <= 2147483647LL; }
int ext(int r) { return r >= 8 ? 1 : 0; }
int low(int r) { return r & 7; }
int index_or_zero(const Mem& m) { return m.index == -1 ? 0 : m.index; }
int base_or_zero(const Mem& m) { return m.base == -1 ? 0 : m.base; }

Cond invert(Cond cc) { return Cond(cc ^ 1); }

Cond swap_cc(Cond cc) {
    switch (cc) {
        case CC_L: return CC_G;
        case CC_G: return CC_L;
        case CC_LE: return CC_GE;
        case CC_GE: return CC_LE;
        case CC_B: return CC_A;
        case CC_A: return CC_B;
        case CC_BE: return CC_AE;
        case CC_AE: return CC_BE;
        // Equality, sign, overflow and parity do not depend on the order.
        case CC_O: case CC_NO: case CC_E: case CC_NE: case CC_S: case CC_NS: case CC_P: case CC_NP: return cc;
    }
    return cc;
}

Asm new_asm() { return Asm{}; }

void Asm::fail(const std::string& message) {
    if (!fault) fault = Fault{message};
}

void Asm::byte(int64_t v) { code.push_back(uint8_t(v & 255)); }

void Asm::imm8(int64_t v) {
    if (v < -128 || v > 255) fail("immediate " + std::to_string(v) + " does not fit 8 bits");
    byte(v);
}

void Asm::imm32(int64_t v) {
    if (v < -2147483648LL || v > 4294967295LL) fail("immediate " + std::to_string(v) + " does not fit 32 bits");
    for (int i = 0; i < 4; i++) byte(int64_t(uint64_t(v) >> (8 * i)));
}

void Asm::simm32(int64_t v) {
    if (!fits_i32(v)) fail("immediate " + std::to_string(v) + " does not fit a signed 32-bit field");
    imm32(v);
}

void Asm::imm64(int64_t v) {
    for (int i = 0; i < 8; i++) byte(int64_t(uint64_t(v) >> (8 * i)));
}

void Asm::rex(int w, int r, int x, int b, bool force) {
    int v = 64 + 8 * w + 4 * ext(r) + 2 * ext(x) + ext(b);
    if (v != 64 || force) byte(v);
}

void Asm::modrm_reg(int reg, int rm) { byte(192 + 8 * low(reg) + low(rm)); }

void Asm::modrm_mem(int reg, const Mem& m, int64_t tail) {
    if (m.base < 0) {
        byte(8 * low(reg) + 5);
        fixups.push_back(Fixup{len(), -1, m.sym, tail});
        simm32(m.disp);
        return;
    }
    bool sib = m.index >= 0 || low(m.base) == 4;
    int rm = sib ? 4 : low(m.base);
    int mod = (m.disp == 0 && low(m.base) != 5) ? 0 : fits_i8(m.disp) ? 1 : 2;
    byte(64 * mod + 8 * low(reg) + rm);
    if (sib) {
        // Index field 4 without REX.X means "no index": RSP cannot be one.
        if (m.index == RSP) fail("rsp cannot be an index register");
        int i = m.index < 0 ? 4 : low(m.index);
        int ss = 0;
        if (m.index >= 0) {
            if (m.scale == 1) {
                ss = 0;
            } else if (m.scale == 2) {
                ss = 1;
            } else if (m.scale == 4) {
                ss = 2;
            } else if (m.scale == 8) {
                ss = 3;
            } else {
                fail("scale " + std::to_string(m.scale) + " is not 1, 2, 4 or 8");
            }
        }
        byte(64 * ss + 8 * i + low(m.base));
    }
    if (mod == 1) byte(m.disp);
    if (mod == 2) simm32(m.disp);
}

void Asm::op_rr(bool esc, int op, Reg reg, Reg rm) {
    rex(1, reg, 0, rm, false);
    if (esc) byte(0x0F);
    byte(op);
    modrm_reg(reg, rm);
}

void Asm::op_rm(bool esc, int op, Reg reg, const Mem& m) {
    rex(1, reg, index_or_zero(m), base_or_zero(m), false);
    if (esc) byte(0x0F);
    byte(op);
    modrm_mem(reg, m, 0);
}

bool Asm::label_ok(int64_t l) {
    if (l >= 0 && l < int64_t(labels.size())) return true;
    fail("label " + std::to_string(l) + " does not exist");
    return false;
}

int64_t Asm::new_label() {
    labels.push_back(-1);
    return int64_t(labels.size()) - 1;
}

void Asm::bind(int64_t l) {
    result_end = -1;
    if (drop_next_jumps && label_ok(l) && jump_at >= 0 && len() == jump_at + jump_len) {
        if (l == jump_label && !fixups.empty() && fixups.back().at == jump_at + 1 && fixups.back().label == l) {
            fixups.pop_back();
            code.resize(size_t(jump_at));
            for (int64_t e : after_jump) {
                labels[e] = jump_at;
                if (size_t(e) < label_cost.size()) label_cost[size_t(e)] = weight;
            }
            dead_at = -1;
            bind_at = -1;
            if (since > jump_at) since = jump_at;
            if (!spans.empty() && spans.back().to > jump_at) spans.pop_back();
            jump_at = -1;
        } else {
            after_jump.push_back(l);
        }
    }
    if (label_ok(l)) {
        labels[l] = len();
        if (pad_early || pad_prefix) bound.push_back(l);
        // What runs nops in front of the label: what falls into it, the
        // same for every label bound at one place.
        if (bind_at != len()) bind_cost = dead_at == len() ? 0 : weight;
        bind_at = len();
        if (label_cost.size() < labels.size()) label_cost.resize(labels.size(), 0);
        label_cost[size_t(l)] = bind_cost;
    }
    flag_end = -1;
}

void Asm::mark_flags(int64_t start) {
    flag_start = start;
    flag_end = len();
}

void Asm::mark_result(Alu op, Reg r) {
    if (op == Alu::cmp) return;
    result_end = len();
    result_reg = r;
    result_logic = op == Alu::and_ || op == Alu::or_ || op == Alu::xor_;
}

bool Asm::flags_test(Reg r, Cond cc) const {
    if (result_end != len() || result_reg != r) return false;
    return result_logic || cc == CC_E || cc == CC_NE || cc == CC_S || cc == CC_NS;
}

void Asm::rel32_label(int64_t l) {
    fixups.push_back(Fixup{len(), l, "", 0});
    imm32(0);
}

void Asm::rel8_label(int64_t l, int64_t jump) {
    Fixup f{len(), l, "", 0};
    f.jump = jump;
    f.short_form = true;
    fixups.push_back(f);
    byte(0);
}

bool Asm::marked_short(int64_t jump) const { return jump < int64_t(short_jumps.size()) && short_jumps[size_t(jump)]; }

void Asm::table_entry(int64_t start, int64_t l) {
    fixups.push_back(Fixup{len(), l, "", start - (len() + 4)});
    imm32(0);
    barrier();
}

bool Asm::reaches_back(int64_t l) {
    if (!label_ok(l)) return false;
    int64_t to = labels[l];
    // The window term covers the largest padding that may land in front of
    // the 2-byte jump.
    return to >= 0 && to - (len() + 2 + window) >= -128;
}

void Asm::close_short(int64_t l) {
    if (!label_ok(l) || code.empty()) return;
    int64_t rel = labels[l] - len();
    if (!fits_i8(rel)) fail("short jump of " + std::to_string(rel) + " bytes");
    code.back() = uint8_t(rel & 255);
    if (pad_back) backs.push_back(Back{len() - 1, l});
}

void Asm::jmp(int64_t l) {
    int64_t start = len();
    int64_t k = jumps++;
    if (reaches_back(l)) {
        byte(0xEB);
        byte(0);
        keep_in_window(start, true, l);
        close_short(l);
        dead_end();
        return;
    }
    bool near = !marked_short(k);
    byte(near ? 0xE9 : 0xEB);
    if (near) {
        rel32_label(l);
        fixups.back().jump = k;
    } else {
        rel8_label(l, k);
    }
    keep_in_window(start, true);
    dead_end();
    if (drop_next_jumps && label_ok(l) && labels[l] < 0) {
        jump_len = near ? 5 : 2;
        jump_at = len() - jump_len;
        jump_label = l;
        after_jump.clear();
    }
}

void Asm::jcc(Cond cc, int64_t l) {
    // A compare just before the jump moves with it as one fused unit.
    int64_t start = flag_end == len() ? flag_start : len();
    int64_t k = jumps++;
    if (reaches_back(l)) {
        byte(0x70 + cc);
        byte(0);
        keep_in_window(start, true, l);
        close_short(l);
    } else if (marked_short(k)) {
        byte(0x70 + cc);
        rel8_label(l, k);
        keep_in_window(start, true);
    } else {
        byte(0x0F);
        byte(0x80 + cc);
        rel32_label(l);
        fixups.back().jump = k;
        keep_in_window(start, true);
    }
}

void Asm::dead_end() {
    dead_at = len();
    since_cost = 0;
}

int64_t Asm::nop_count(int64_t n) const {
    int64_t most = long_nops ? 11 : 8;
    return (n + most - 1) / most;
}

Asm::NopPlace Asm::cold_nops(int64_t start, int64_t end, int64_t back, int64_t left,
                                           const std::vector<std::pair<int64_t, int64_t>>& puts) {
    int64_t w = window;
    auto in_window = [&](int64_t a, int64_t b) { return a % w == 0 || (a / w == (b - 1) / w && b % w != 0); };
    // Whether n nop bytes at q (in front of any label there) leave every
    // jump since `far` in its window and every short jump back in reach.
    auto fits = [&](int64_t q, int64_t n) {
        auto moved = [&](int64_t x) {
            int64_t d = x >= q ? n : 0;
            for (const auto& p : puts)
                if (p.first < x) d += p.second;
            return d;
        };
        int64_t d = moved(start);
        if (!in_window(start + d, end + d)) return false;
        if (back >= 0 && !fits_i8(labels[back] + moved(labels[back]) - (end + d))) return false;
        for (const Span& sp : spans) {
            if (sp.to <= q) continue;
            int64_t m = moved(sp.from);
            if (!in_window(sp.from + m, sp.to + m)) return false;
        }
        for (const Back& bk : backs) {
            int64_t to = labels[bk.label];
            if (bk.at < q || to >= q) continue;
            if (!fits_i8(to + moved(to) - (bk.at + moved(bk.at) + 1))) return false;
        }
        return true;
    };
    // A place goes before the end of the last branch only where it runs
    // less by the estimate and takes no more nops: the estimate (8 rounds
    // per loop) is rough, a loop that runs a round or two per entry runs
    // its entry about as often as its body.
    int64_t best_at = since, best_n = left, best = since_cost;
    int64_t most = nop_count(left);
    for (int64_t l : bound) {
        int64_t q = labels[l];
        if (q < far || q > start || q == since || size_t(l) >= label_cost.size()) continue;
        int64_t c = label_cost[size_t(l)];
        if (c >= best) continue;
        for (int64_t n = left; n < left + w && nop_count(n) <= most; ++n) {
            if (fits(q, n)) {
                best = c;
                best_at = q;
                best_n = n;
                break;
            }
        }
    }
    return NopPlace{best_at, best_n, best * nop_count(best_n)};
}

void Asm::keep_in_window(int64_t start, bool jump, int64_t back) {
    int64_t end = len(), w = window;
    if (w == 0 || start % w == 0 || (start / w == (end - 1) / w && end % w != 0)) {
        end_jump(start, jump);
        return;
    }
    int64_t pad = w - start % w;
    if ((!pad_early && !pad_prefix) || since > start) {
        nop_cost += weight * nop_count(pad);
        std::vector<uint8_t> saved(code.begin() + start, code.end());
        code.resize(size_t(start));
        nops(pad);
        code.insert(code.end(), saved.begin(), saved.end());
        for (size_t i = fixups.size(); i > 0 && fixups[i - 1].at >= start; i--) fixups[i - 1].at += pad;
        barrier();
        return;
    }
    // The instructions since the last branch take up to three prefixes
    // each (15 bytes at most), the last one first; the nops left go where
    // that branch ended, so a jump to a label there passes over them, or
    // else in front of the moved bytes.
    struct Put {
        int64_t at;
        int64_t k;
    };
    std::vector<Put> puts;
    int64_t left = pad;
    // The bytes an instruction may still take: at most three prefixes in
    // all and 15 bytes with them.
    auto room = [&](size_t i) {
        const Start& s = starts[i - 1];
        int64_t next = i < starts.size() ? std::min(starts[i].at, start) : start;
        return std::min({int64_t(3) - s.prefixes, 15 - (next - s.at), left});
    };
    if (pad_prefix) {
        for (size_t i = starts.size(); i > 0 && left > 0; i--) {
            const Start& s = starts[i - 1];
            if (s.at < since || s.at >= start || !s.prefixable) continue;
            int64_t k = room(i);
            if (k <= 0) continue;
            puts.push_back(Put{s.at, k});
            left -= k;
        }
    }
    // The shift of a position before `since` by the prefixes in front of
    // it (no nop lands there).
    auto moved = [&](int64_t x) {
        int64_t d = 0;
        for (const Put& p : puts)
            if (p.at < x) d += p.k;
        return d;
    };
    // Before the last branch, the jumps of the region keep their windows
    // and the short jumps back their reach.
    auto holds = [&]() {
        for (const Span& sp : spans) {
            int64_t a = sp.from + moved(sp.from), b = sp.to + moved(sp.from);
            if (a % w != 0 && (a / w != (b - 1) / w || b % w == 0)) return false;
        }
        for (const Back& bk : backs) {
            if (bk.at < region) continue;
            int64_t to = labels[bk.label];
            if (to >= region) to += moved(to);
            if (!fits_i8(to - (bk.at + moved(bk.at) + 1))) return false;
        }
        return true;
    };
    if (pad_prefix && pad_back && left > 0) {
        for (size_t i = starts.size(); i > 0 && left > 0; i--) {
            const Start& s = starts[i - 1];
            if (s.at >= since || s.at < region || !s.prefixable) continue;
            bool in_jump = false;
            for (const Span& sp : spans) in_jump = in_jump || (s.at >= sp.from && s.at < sp.to);
            int64_t k = in_jump ? 0 : room(i);
            if (k <= 0) continue;
            puts.push_back(Put{s.at, k});
            if (holds()) {
                left -= k;
            } else {
                puts.pop_back();
            }
        }
    }
    std::sort(puts.begin(), puts.end(), [](const Put& x, const Put& y) { return x.at < y.at; });
    // The shift of a position: the nops, then the prefixes in front of the
    // instructions before it (an instruction's own prefixes move its start
    // label onto them).
    int64_t at_nops = pad_early ? since : start;
    if (left > 0) nop_cost += (pad_early ? since_cost : weight) * nop_count(left);
    if (pad_cold && pad_early && left > 0) {
        std::vector<std::pair<int64_t, int64_t>> ps;
        for (const Put& p : puts) ps.emplace_back(p.at, p.k);
        auto [q, n, cost] = cold_nops(start, end, back, left, ps);
        nop_cost += cost - since_cost * nop_count(left);
        if (q != since) cold_moves += 1;
        at_nops = q;
        left = n;
    }
    auto shift = [&](int64_t x, bool label) {
        int64_t d = x >= at_nops ? left : 0;
        for (const Put& p : puts)
            if (p.at < x || (!label && p.at == x)) d += p.k;
        return d;
    };
    int64_t from = std::min(puts.empty() ? since : std::min(since, puts.front().at), at_nops);
    std::vector<uint8_t> saved(code.begin() + from, code.end());
    code.resize(size_t(from));
    size_t next = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        int64_t at = from + int64_t(i);
        if (at == at_nops) nops(left);
        if (next < puts.size() && puts[next].at == at) {
            for (int64_t k = 0; k < puts[next].k; ++k) code.push_back(0x2E);
            ++next;
        }
        code.push_back(saved[i]);
    }
    for (size_t i = fixups.size(); i > 0 && fixups[i - 1].at >= from; i--) fixups[i - 1].at += shift(fixups[i - 1].at, false);
    for (int64_t l : bound)
        if (labels[l] >= from) labels[l] += shift(labels[l], true);
    if (pad_back) {
        for (Start& st : starts) {
            if (st.at < from) continue;
            for (const Put& p : puts)
                if (p.at == st.at) st.prefixes += p.k;
            st.at += shift(st.at, true);
        }
        for (Span& sp : spans) {
            int64_t d = sp.from >= from ? shift(sp.from, true) : 0;
            sp.from += d;
            sp.to += d;
        }
        for (Back& bk : backs) {
            if (bk.at < from) continue;
            bk.at += shift(bk.at, false);
            code[size_t(bk.at)] = uint8_t((labels[bk.label] - (bk.at + 1)) & 255);
        }
        if (jump_at >= from) jump_at += shift(jump_at, true);
    }
    end_jump(len() - (end - start), jump);
}

void Asm::end_jump(int64_t start, bool jump) {
    if (!jump || !pad_back || !pad_prefix) {
        barrier();
        return;
    }
    since = len();
    since_cost = weight;
    spans.push_back(Span{start, len()});
    // Prefixes go back three jumps at most and nops (`pad_cold`) eight, so
    // each placement looks at a few.
    size_t keep = pad_cold ? 8 : 3;
    if (spans.size() > 3) {
        region = spans[spans.size() - 4].to;
        starts.erase(std::remove_if(starts.begin(), starts.end(), [&](const Start& s) { return s.at < region; }),
                     starts.end());
    }
    if (spans.size() > keep) {
        far = spans.front().to;
        spans.erase(spans.begin());
        bound.erase(std::remove_if(bound.begin(), bound.end(), [&](int64_t l) { return labels[l] < far; }),
                    bound.end());
        backs.erase(std::remove_if(backs.begin(), backs.end(), [&](const Back& b) { return b.at < far; }),
                    backs.end());
    }
}

void Asm::barrier() {
    since = len();
    since_cost = weight;
    region = len();
    far = len();
    starts.clear();
    bound.clear();
    spans.clear();
    backs.clear();
}

Asm::Note::Note(Asm& a, bool prefixable) : a(a) {
    if (a.depth++ != 0 || !a.pad_prefix) return;
    if (!a.starts.empty() && a.starts.back().at == a.len()) {
        a.starts.back().prefixable = prefixable;
    } else {
        a.starts.push_back(Start{a.len(), prefixable});
    }
}

void Asm::nops(int64_t n) {
    static const std::vector<std::vector<uint8_t>> forms = {
        {0x90},
        {0x66, 0x90},
        {0x0F, 0x1F, 0x00},
        {0x0F, 0x1F, 0x40, 0x00},
        {0x0F, 0x1F, 0x44, 0x00, 0x00},
        {0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00},
        {0x0F, 0x1F, 0x80, 0x00, 0x00, 0x00, 0x00},
        {0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    // Up to three operand-size prefixes make the 8-byte form one NOP of 9
    // to 11 bytes, which decodes as one instruction.
    int64_t most = long_nops ? 11 : 8;
    while (n > 0) {
        int64_t k = n < most ? n : most;
        for (int64_t p = 8; p < k; ++p) code.push_back(0x66);
        const auto& f = forms[size_t(std::min(k, int64_t(8)) - 1)];
        code.insert(code.end(), f.begin(), f.end());
        n -= k;
    }
}

Result<Unit, Fault> Asm::resolve_labels() {
    if (fault) return err(*fault);
    std::vector<Fixup> rest;
    for (const Fixup& f : fixups) {
        if (f.label < 0) {
            rest.push_back(f);
            continue;
        }
        if (f.label >= int64_t(labels.size())) return err(Fault{"label " + std::to_string(f.label) + " does not exist"});
        int64_t to = labels[f.label];
        if (to < 0) return err(Fault{"label " + std::to_string(f.label) + " was never placed"});
        if (f.short_form) {
            int64_t rel = to - (f.at + 1);
            if (fits_i8(rel)) {
                code[size_t(f.at)] = uint8_t(rel & 255);
            } else {
                too_far.push_back(f.jump);
            }
            continue;
        }
        int64_t rel = to - (f.at + 4 + f.tail);
        if (!fits_i32(rel)) return err(Fault{"label " + std::to_string(f.label) + " is out of 32-bit reach"});
        // The 2-byte form saves 3 bytes of a jmp (E9), 4 of a jcc (0F 8x):
        // a forward displacement shrinks with it, a backward one grows.
        if (f.jump >= 0) {
            int64_t saved = code[size_t(f.at - 1)] == 0xE9 ? 3 : 4;
            if (rel >= 0 ? rel <= 127 : rel + saved >= -128) could_short.push_back(f.jump);
        }
        for (int i = 0; i < 4; i++) code[size_t(f.at + i)] = uint8_t((uint64_t(rel) >> (8 * i)) & 255);
    }
    fixups = std::move(rest);
    if (!too_far.empty()) return err(Fault{"short jump " + std::to_string(too_far[0]) + " is out of reach"});
    return Unit{};
}

}  // namespace zyl::x64
