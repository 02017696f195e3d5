// The frame of the program-model commands.
#include <algorithm>

#include "api/commands.hpp"
#include "derive/derive.hpp"
#include "host/sys.hpp"
#include "rules/rules.hpp"
#include "host/text.hpp"
#include "report/diag.hpp"
#include "report/report.hpp"

namespace zyl::api {

// Prepares the checked model that the commands work on. checked_model loads a file, can load it
// again with derived text, analyzes it and returns either the model or a Stop with status 2 and
// the text to show. reported prints such a Stop and hands on its status, and facts_of gathers the
// analysis results into one Facts.
Facts facts_of(const check::Analysis& a) {
    Facts f;
    f.effects = a.effects;
    f.fails = a.error_sets;
    f.resolved = a.symbols;
    f.indirect = a.weak_symbols;
    return f;
}

int64_t reported(const Stop& s) {
    if (!s.text.empty()) io::eprint(s.text);
    return s.status;
}

Stopping<CheckedModel> checked_model(const std::string& file, const std::string& std_dir, bool show_gaps, bool json, bool expanded,
                                     bool newline, const std::string& refusal) {
    auto loaded = load::load(file, std_dir);
    if (!loaded) return err(Stop{2, "error: " + loaded.error().message});
    if (expanded) {
        // all_of holds for an empty list, so a program without loader messages is expanded too. If
        // the second load fails, the first stays in use.
        bool only_ct = std::all_of(loaded->diags.begin(), loaded->diags.end(),
                                   [](const syntax::Diag& d) { return text::starts_with(d.rule, "ct."); });
        if (only_ct) {
            auto gens = derive::user_derive_texts(loaded->program, loaded->texts, file);
            if (!gens) return err(gens.error());
            if (!gens->empty()) {
                auto again = load::load_derived(file, std_dir, *gens);
                if (again) loaded = std::move(again);
            }
        }
    }
    std::vector<report::Diag> syntax_diags;
    for (const auto& d : loaded->diags) syntax_diags.push_back(report::from_syntax_diag(d));
    auto analysis = check::analyze(loaded->program, true, show_gaps);
    CheckedModel m{std::move(*loaded), std::move(analysis)};
    std::vector<report::Diag> deciding;
    // Loader messages, even warnings alone, take the place of the checker's.
    if (syntax_diags.empty()) {
        for (const auto& d : m.analysis.checked.diags)
            if (d.rule != rules::code(Rule::mod_main_1)) deciding.push_back(report::from_check_diag(d));
    } else {
        deciding = std::move(syntax_diags);
    }
    // One message that isn't a warning refuses the program, and the report then shows the whole
    // list, warnings included.
    for (const auto& d : deciding)
        if (!d.warning) {
            std::string text = report::report(m.loaded.program.files, m.loaded.texts, deciding, json) + (newline ? "\n" : "");
            if (!refusal.empty()) text += "\nerror: " + file + refusal;
            return err(Stop{2, text});
        }
    return m;
}

}  // namespace zyl::api
