// The start-up image of module constants: one initialiser per constant, a
// dump function that hands the computed values and their shapes to the
// runtime, and an "init.consts" that loads the imaged words when the
// program carries an image and computes everything otherwise.
#include "mir/lower/core/consts.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

namespace {

// A shape text past this length is not imaged: side-by-side copies of a
// struct are written out in full, which grows exponentially with nesting.
inline constexpr size_t IMAGE_SHAPE_MAX = 1 << 16;

// The shapes around the one being written, outermost first: outer[k] is a prefixed type name and
// offs[k] the offset in the whole text where its shape starts.
struct ImagePath {
    std::vector<std::string> outer;
    std::vector<int64_t> offs;

    // Returns an extended copy, so a shape sees the ones that enclose it but not its finished
    // siblings.
    ImagePath with(const std::string& name, int64_t off) const {
        ImagePath p = *this;
        p.outer.push_back(name);
        p.offs.push_back(off);
        return p;
    }
    // The offset of the enclosing shape of that name, or -1.
    int64_t at(const std::string& name) const {
        for (size_t k = 0; k < outer.size(); k++)
            if (outer[k] == name) return offs[k];
        return -1;
    }
};

std::string back_ref_image(const std::string& prefix, int64_t off) { return prefix + std::to_string(off) + ";"; }

// Writes a type as prefix text, one letter per kind followed by its parts. An empty text means the
// type cannot be imaged, and it passes outward: one such field rules out the whole type.
class Shaper {
public:
    explicit Shaper(const Lower& lw) : lw(lw) {}

    // base is where this shape starts in the whole text. Every caller must add the characters it
    // puts in front, or back references would point to the wrong place.
    std::string shape(const Ty& t, const ImagePath& p, int64_t base) const {
        switch (t.tag) {
            case TyTag::Opt: {
                std::string s = shape(t.t(), p, base + 1);
                return s.empty() ? "" : "O" + s;
            }
            case TyTag::Int:
            case TyTag::Char:
            case TyTag::Sized: return "i";
            case TyTag::Float: return "f";
            case TyTag::Bool: return "b";
            case TyTag::Str:
            case TyTag::Bytes: return "s";
            case TyTag::List: return list(t.e(), p, base);
            case TyTag::Struct: {
                // A struct inside itself becomes a reference, which ends the recursion. One with
                // an int and an optional of itself gives "S2;iO@0;", where 0 is the offset of its
                // own S.
                int64_t off = p.at("s:" + t.n);
                if (off >= 0) return back_ref_image("@", off);
                const auto* slots = lw.structs.find(t.n);
                if (!slots || lw.uniq_types.has(t.n)) return "";
                return fields("S", slot_tys(*slots), p.with("s:" + t.n, base), base);
            }
            case TyTag::Enum: {
                if (is_flat(lw, t.n)) return "i";
                int64_t off = p.at("e:" + t.n);
                if (off >= 0) return back_ref_image("@", off);
                const auto* cases = lw.enums.find(t.n);
                if (!cases) return "";
                // The cases follow one another after the head, each starting at base plus what is
                // already written. Cases with no field and with one int give "E2;V0;V1;i", the
                // second case at offset 6.
                std::string out = "E" + std::to_string(cases->size()) + ";";
                ImagePath inner = p.with("e:" + t.n, base);
                for (const auto& c : *cases) {
                    std::vector<Ty> ts;
                    for (const auto& f : c.fields)
                        ts.push_back(f.ty);
                    std::string one = fields("V", ts, inner, base + (int64_t)out.size());
                    if (one.empty()) return "";
                    out += one;
                    if (out.size() > IMAGE_SHAPE_MAX) return "";
                }
                return out;
            }
            case TyTag::Tuple: return fields("S", t.ts, p, base);
            default: return "";
        }
    }

private:
    const Lower& lw;

    static std::vector<Ty> slot_tys(const std::vector<std::pair<std::string, Ty>>& slots) {
        std::vector<Ty> out;
        for (const auto& s : slots)
            out.push_back(s.second);
        return out;
    }

    std::string list(const Ty& e, const ImagePath& p, int64_t base) const {
        if (auto s = flat_struct_of(lw, e)) {
            // In-place elements are recorded under "v:", apart from the "s:" of the same struct on
            // its own, since the two shapes differ. The offset is base + 1, that of the V after
            // the L.
            int64_t off = p.at("v:" + *s);
            if (off >= 0) return back_ref_image("L@", off);
            std::string one = fields("V", slot_tys(flat_slots(lw, *s)), p.with("v:" + *s, base + 1), base + 1);
            return one.empty() ? "" : "L" + one;
        }
        std::string inner = shape(e, p, base + 1);
        return inner.empty() ? "" : "L" + inner;
    }

    std::string fields(const std::string& letter, const std::vector<Ty>& ts, const ImagePath& p, int64_t base) const {
        // The head counts towards the offsets: in "S2;is" the first field starts at base + 3 and
        // the second at base + 4.
        std::string head = letter + std::to_string(ts.size()) + ";", out;
        for (const Ty& t : ts) {
            std::string s = shape(t, p, base + (int64_t)(head.size() + out.size()));
            if (s.empty()) return "";
            out += s;
            // Tested after each field, so an oversized shape is given up while it grows instead of
            // being written out in full first.
            if (head.size() + out.size() > IMAGE_SHAPE_MAX) return "";
        }
        return head + out;
    }
};

}  // namespace

std::string image_shape(const Lower& lw, const Ty& t) { return Shaper(lw).shape(t, ImagePath{}, 0); }

namespace {

// The slot of a constant the image holds.
std::optional<int64_t> imaged_slot(const Lower& lw, const std::string& key) {
    const GlobalSlot* g = lw.globals.find(key);
    // image_consts gives slot -1 to a constant that could not be lowered, which keeps it out of
    // the image here.
    if (g && g->slot >= 0 && !image_shape(lw, g->ty).empty()) return g->slot;
    return std::nullopt;
}

}  // namespace

std::vector<int64_t> image_slots(const Lower& lw) {
    std::vector<int64_t> out;
    for (const auto& [key, c] : lw.global_consts) {
        (void)c;
        if (auto s = imaged_slot(lw, key)) out.push_back(*s);
    }
    return out;
}

// slots must come from image_slots with the globals unchanged since: this walk applies the same
// tests in the same order, so shapes[k] describes slots[k].
void image_dump_fn(Lower& lw, const std::vector<int64_t>& slots) {
    std::vector<std::string> shapes;
    for (const auto& [key, c] : lw.global_consts) {
        (void)c;
        const GlobalSlot* g = lw.globals.find(key);
        if (!g || g->slot < 0) continue;
        std::string s = image_shape(lw, g->ty);
        if (!s.empty()) shapes.push_back(s);
    }
    lw.sigs.set("init.image.dump", Sig{{}, Ty::Unit(), false});
    lw.begin_fn("init.image.dump", Ty::Unit(), {});
    int64_t n = lw.konst((int64_t)slots.size(), Ty::Int());
    int64_t words = lw.call("rt.list_new", {n}, Ty::List(Ty::Int()));
    int64_t texts = lw.call("rt.list_new", {n}, Ty::List(Ty::Str()));
    for (size_t k = 0; k < slots.size(); k++) {
        // The slot is read as a plain word whatever the constant's type; the shape text pushed
        // beside it tells what the word stands for.
        int64_t w = load(lw, global_addr(lw, slots[k]), 0, Ty::Int());
        lw.call("rt.list_push", {words, w}, Ty::Unit());
        lw.call("rt.list_push", {texts, lw.str_value(shapes[k])}, Ty::Unit());
    }
    lw.call("rt.image_dump", {words, texts}, Ty::Unit());
    lw.finish(return_of(-1));
    lw.end_fn("init.image.dump", {1, 1});
    switch_file(lw, 0);
}

void image_consts(Lower& lw, const std::vector<int64_t>& order) {
    std::vector<std::string> all, every_start;
    for (int64_t k : order) {
        const auto& [key, c] = lw.global_consts[k];
        // k is the constant's index in global_consts, not its place in order, so the name does not
        // depend on the order of computing.
        std::string name = "init.consts." + std::to_string(k);
        lw.sigs.set(name, Sig{{}, Ty::Unit(), false});
        lw.begin_fn(name, Ty::Unit(), {});
        switch_file(lw, lw.const_files.get_or(key, 0));
        lw.ct_const = c.name;
        lw.ct_key = key;
        auto v = lw.lower_value(c.value, std::nullopt);
        // Lowering may give no value, or may end the current block; in both cases there is nothing
        // to store.
        bool ok = v && !lw.done();
        if (ok) {
            int64_t slot = new_global(lw, key, v->ty);
            store(lw, global_addr(lw, slot), 0, v->id);
            mark_ready(lw, key);
        } else {
            lw.globals.set(key, GlobalSlot{-1, Ty::Unknown()});
        }
        if (!lw.done()) lw.finish(return_of(-1));
        lw.end_fn(name, {1, 1});
        all.push_back(name);
        // These initialisers run even when an image is loaded, because the image has no word for
        // their constants.
        if (!ok || image_shape(lw, v->ty).empty()) every_start.push_back(name);
    }
    lw.ct_const.clear();
    lw.ct_key.clear();
    switch_file(lw, 0);
    // The slots and types exist only once the loop above has lowered every initialiser. The dump
    // function is built before "init.consts" is begun, as begin_fn clears the builder state.
    std::vector<int64_t> slots = image_slots(lw);
    if (!slots.empty()) {
        image_dump_fn(lw, slots);
    }
    lw.sigs.set("init.consts", Sig{{}, Ty::Unit(), false});
    lw.begin_fn("init.consts", Ty::Unit(), {});
    auto call_each = [&](const std::vector<std::string>& names) {
        for (const auto& n : names)
            lw.emit_void(packed(-1, Opcode::Call, {}, 0, 0.0, n, -1));
    };
    if (!slots.empty()) {
        int64_t img = lw.call("rt.image_load", {lw.konst((int64_t)slots.size(), Ty::Int())}, Ty::Int());
        int64_t from_image = lw.new_block(), compute = lw.new_block();
        // A result of 0 from the load means there is no image to use, and control goes to the
        // block that computes everything.
        lw.branch(lw.op(Opcode::Ne, {img, lw.konst(0, Ty::Int())}, Ty::Bool()), from_image, {}, compute, {});
        lw.cur = from_image;
        // Word k of the image belongs to slots[k], the order in which the dump function lists
        // them.
        for (size_t k = 0; k < slots.size(); k++)
            store(lw, global_addr(lw, slots[k]), 0, load(lw, img, (int64_t)k, Ty::Int()));
        // The imaged constants are ready; the rest say so as they are computed.
        for (const auto& [key, c] : lw.global_consts) {
            (void)c;
            if (imaged_slot(lw, key)) mark_ready(lw, key);
        }
        // Runs after the stores and the ready marks, since these initialisers may read constants
        // that came from the image.
        call_each(every_start);
        lw.finish(return_of(-1));
        lw.cur = compute;
    }
    // This lands in the compute block when there are slots, else in the entry block. The dump call
    // has to follow, as it reads the slots these calls fill.
    call_each(all);
    if (!slots.empty()) lw.emit_void(packed(-1, Opcode::Call, {}, 0, 0.0, "init.image.dump", -1));
    lw.finish(return_of(-1));
    end_generated(lw, "init.consts");
    switch_file(lw, 0);
}

}  // namespace zyl::mir
