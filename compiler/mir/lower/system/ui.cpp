// Bodies of standard-module functions that the runtime provides. The
// clipboard calls are recorded like the other standard-module calls; the
// readiness test reads only the program's own channel, the memo of
// compiled patterns keeps what the program would build again and the rows
// of big-number products compute what their loops would, so none of these
// ever is.
#include "mir/lower/system/ui.hpp"
#include "mir/opt/switch_words.hpp"

#include "host/text.hpp"

namespace zyl::mir {

namespace {

struct RtBody {
    const char* key;
    const char* entry;
    const char* recorded;  // nullptr: never recorded
    bool unit;
};

const std::vector<RtBody>& RT_BODIES() {
    static const std::vector<RtBody> t{
        {"std.ui.clipboard_set", "rt.ui_clip_set", "rt.rec_ui_clip_set", true},
        {"std.ui.clipboard_get", "rt.ui_clip_get", "rt.rec_ui_clip_get", false},
        {"std.ui.chan_ready", "rt.chan_ready", nullptr, false},
        {"std.regex.memo_get", "rt.regex_memo_get", nullptr, false},
        {"std.regex.memo_put", "rt.regex_memo_put", nullptr, true},
        {"std.regex.text_cut", "rt.str_cut", nullptr, false},
        {"std.csv.field_stop", "rt.bytes_field_stop", nullptr, false},
        {"std.csv.all_ascii", "rt.bytes_ascii_span", nullptr, false},
        {"std.csv.field_hash", "rt.bytes_field_hash", nullptr, false},
        {"std.csv.same_at", "rt.bytes_same_at", nullptr, false},
        {"std.bigint.row_mul", "rt.bigint_row_mul", nullptr, false},
        {"std.bigint.row_mul_add", "rt.bigint_row_mul_add", nullptr, false},
        {"std.bigint.row_mul_sub", "rt.bigint_row_mul_sub", nullptr, false},
        {"std.bigint.mag_mul_small", "rt.bigint_mul_small", nullptr, false},
        {"std.bigint.mag_mul_small_in", "rt.bigint_mul_small_in", nullptr, false},
        {"std.bigint.mag_add", "rt.bigint_add", nullptr, false},
        {"std.bigint.mag_sub", "rt.bigint_sub", nullptr, false},
        {"std.bigint.mag_add_in", "rt.bigint_add_in", nullptr, false},
        {"std.bigint.mag_sub_in", "rt.bigint_sub_in", nullptr, false},
        {"std.bigint.mag_add_word", "rt.bigint_add_word", nullptr, false},
        {"std.bigint.mag_sub_word", "rt.bigint_sub_word", nullptr, false},
        {"std.bigint.limbs_copy", "rt.bigint_copy", nullptr, false},
        {"std.bigint.mul_school", "rt.bigint_mul_school", nullptr, true},
        {"std.bigint.row_add", "rt.bigint_row_add", nullptr, false},
        {"std.bigint.row_sub", "rt.bigint_row_sub", nullptr, false},
        {"std.bigint.sqr_rows", "rt.bigint_sqr_rows", nullptr, true},
    };
    return t;
}

}  // namespace

bool runtime_body(Lower& lw, const ast::FnDecl& f, const std::string& key, const std::string& name,
                  const Ids& params) {
    // A standard module's test of a strategy of its own gives false when
    // the strategy's word is off.
    if ((key == "std.bigint.pow_down" && lw.opts.off("powdown")) ||
        (key == "std.bigint.div_inverse" && lw.opts.off("divinv")) ||
        (key == "std.bigint.chunk_wide" && lw.opts.off("chunk19")) ||
        (key == "std.bigint.odd_powers" && lw.opts.off("oddpow")) ||
        (key == "std.bigint.shift_once" && lw.opts.off("limbshift")) ||
        (key == "std.bigint.digit_pairs" && lw.opts.off("digitpairs")) ||
        (key == "std.bigint.toom_three" && lw.opts.off("toom3")) ||
        (key == "std.bigint.lehmer_steps" && lw.opts.off("lehmer")) ||
        (key == "std.bigint.mont_steps" && lw.opts.off("montgomery")) ||
        (key == "std.csv.read_pieces" && lw.opts.off("csvpieces")) ||
        (key == "std.csv.wide_seen" && lw.opts.off("csvseen")) ||
        (key == "std.csv.format_fields" && lw.opts.off("csvfields")) ||
        (key == "std.yaml.cut_slots" && lw.opts.off("yamlcuts")) ||
        (key == "std.regex.track_runs" && lw.opts.off("trackrun")) ||
        (key == "std.regex.anchor_start" && lw.opts.off("anchorstart")) ||
        (key == "std.regex.anchor_stop" && lw.opts.off("anchorstop")) ||
        (key == "std.regex.anchor_end" && lw.opts.off("anchorend")) ||
        (key == "std.regex.fold_context" && lw.opts.off("cxfold")) ||
        (key == "std.regex.anchor_track" && lw.opts.off("anchortrack")) ||
        (key == "std.regex.track_first" && lw.opts.off("trackfirst")) ||
        (key == "std.regex.track_joins" && lw.opts.off("trackjoin")) ||
        (key == "std.regex.scan_runs" && lw.opts.off("trackscan")) ||
        (key == "std.regex.lean_groups" && lw.opts.off("leangroups")) ||
        (key == "std.regex.track_in_res" && lw.opts.off("trackres")) ||
        (key == "std.regex.small_stack" && lw.opts.off("trackstack")) ||
        (key == "std.regex.bare_spans" && lw.opts.off("barespans"))) {
        lw.finish(return_of(lw.konst(0, Ty::Bool())));
        lw.end_fn(name, f.pos);
        return true;
    }
    const RtBody* row = nullptr;
    for (const RtBody& b : RT_BODIES())
        if (key == b.key) row = &b;
    // With the memo off, std.regex's own bodies keep nothing and find nothing
    // (with textcut off its pieces of text are checked byte by byte again;
    // with csvscan off std.csv scans its fields a byte at a time);
    // with the limb kernel off, std.bigint's rows keep their loops, and with
    // limbsum off its sums, differences and copies of limbs.
    if (!row || (text::starts_with(key, "std.regex.memo_") && lw.opts.off("regexmemo")) ||
        (key == "std.regex.text_cut" && lw.opts.off("textcut")) ||
        (text::starts_with(key, "std.csv.") && lw.opts.off("csvscan")) ||
        (text::starts_with(key, "std.bigint.") && lw.opts.off("limbrow")) ||
        ((key == "std.bigint.mag_add" || key == "std.bigint.mag_sub" || key == "std.bigint.limbs_copy" ||
          key == "std.bigint.mag_add_in" || key == "std.bigint.mag_sub_in" || key == "std.bigint.mag_add_word" ||
          key == "std.bigint.mag_sub_word") &&
         lw.opts.off("limbsum")))
        return false;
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
