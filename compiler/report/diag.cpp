/*
 * Turns syntax and checker diagnostics into the one form that reports use, leaving an empty syntax
 * help unset so that a default can still be filled in.
 */
#include "report/diag.hpp"

#include <utility>

#include "fix/fix.hpp"

namespace zyl::report {

ZYL_COPY_MEMBERS_DEFS(Diag)

Diag from_syntax_diag(const syntax::Diag& d) {
    Diag out;
    out.rule = d.rule;
    out.pos = d.pos;
    out.message = d.message;
    if (!d.help.empty()) out.help = d.help;
    // A title is listed only for a diagnostic marked `fixed`. The edits below don't look at that
    // flag, and those of a guess are never marked sure.
    if (d.fixed && !d.fix.empty()) out.fix_titles.push_back(d.fix);
    // Edits make a fix even without a title.
    if (!d.edits.empty()) out.edits.push_back(fix::Fix{d.fix, d.edits, !d.guess && fix::is_sure(d.rule, d.fix)});
    return out;
}

Diag from_check_diag(const check::Diag& d) {
    Diag out;
    out.rule = d.rule;
    out.pos = d.pos;
    out.message = d.message;
    out.help = d.help;
    out.notes = d.notes;
    out.warning = d.warning;
    for (const fix::Fix& f : d.fixes) out.fix_titles.push_back(f.title);
    out.edits = d.fixes;
    return out;
}

}  // namespace zyl::report
