// Bodies of the UI module that the runtime provides. The clipboard calls
// are recorded like the other standard-module calls; the readiness test
// reads only the program's own channel, so it never is.
#include "mir/lower/system/ui.hpp"

namespace zyl::mir {

namespace {

struct UiBody {
    const char* key;
    const char* entry;
    const char* recorded;  // nullptr: never recorded
    bool unit;
};

const std::vector<UiBody>& UI_BODIES() {
    static const std::vector<UiBody> t{
        {"std.ui.clipboard_set", "rt.ui_clip_set", "rt.rec_ui_clip_set", true},
        {"std.ui.clipboard_get", "rt.ui_clip_get", "rt.rec_ui_clip_get", false},
        {"std.ui.chan_ready", "rt.chan_ready", nullptr, false},
    };
    return t;
}

}  // namespace

bool ui_builtin_body(Lower& lw, const ast::FnDecl& f, const std::string& key, const std::string& name,
                     const Ids& params) {
    const UiBody* row = nullptr;
    for (const UiBody& b : UI_BODIES())
        if (key == b.key) row = &b;
    if (!row) return false;
    std::string entry = row->entry;
    if (row->recorded && lw.instr.rec) {
        lw.call("rt.rec_at", {lw.str_value(lw.path), lw.konst(f.pos.line, Ty::Int()), lw.konst(f.pos.col, Ty::Int())},
                Ty::Unit());
        entry = row->recorded;
    }
    Ty ret = row->unit ? Ty::Unit() : lw.ret;
    int64_t v = lw.call(entry, params, ret);
    lw.finish(return_of(row->unit ? -1 : v));
    lw.end_fn(name, f.pos);
    return true;
}

}  // namespace zyl::mir
