/*
 * Turns environment settings into the switch set that the passes consult, and lists the words that
 * leave a program's output alone. A comma-separated list becomes one bit per row of SWITCH_ROWS,
 * and a pass later finds its bit through PASS_WORD_ROW. Both directions settle on the first row
 * that carries a word, so passes sharing a word go off together.
 */
#include "mir/opt/switch_words.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace zyl::mir {

OptSwitches OptSwitches::parse(const std::string& list) {
    OptSwitches out;
    size_t start = 0;
    while (true) {
        size_t cut = list.find(',', start);
        std::string part = list.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        // Empty parts and words without an optional row are passed over silently.
        int64_t k = part.empty() ? -1 : switch_index(part.c_str());
        if (k >= 0) out.off_rows.set(size_t(k));
        if (cut == std::string::npos) return out;
        // After a trailing comma start equals the list's length, where substr still gives an empty
        // part instead of throwing.
        start = cut + 1;
    }
}

OptSwitches OptSwitches::read(Lookup lookup) {
    auto var = [lookup](const std::string& name) { return lookup(name).value_or(""); };
    OptSwitches out = parse(var("ZYL_OPT_OFF"));
    out.off_text = var("ZYL_OPT_OFF");
    out.verify_each = !var("ZYL_VERIFY_PASSES").empty();
    out.instrument = var("ZYL_INSTRUMENT");
    out.instrument_sites = var("ZYL_INSTRUMENT_SITES");
    out.explain = var("ZYL_PERF_EXPLAIN");
    out.sanitize = var("ZYL_SANITIZE");
    out.schedule = var("ZYL_SCHEDULE");
    // Unset reads as empty, which differs from "0", so this is on by default.
    out.auto_parallel = var("ZYL_PARALLEL") != "0" && var("ZYL_DETERMINISTIC").empty();
    out.build_check = var("ZYL_BUILD_CHECK") != "0";
    out.image_why = !var("ZYL_IMAGE_WHY").empty();
    // Asks lookup directly, since var would make a variable set to nothing look unset.
    out.check_gaps = lookup("ZYL_CHECK_GAPS").has_value();
    out.runtime_store_given = var("ZYL_RUNTIME_STORE");
    std::string threads = var("ZYL_BUILD_THREADS");
    // hardware_concurrency may return 0, which the clamp lifts to 1. A given number has no upper
    // cap, and text that is no number parses as 0 and becomes 1.
    out.threads = threads.empty() ? std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8)
                                  : size_t(std::max(1L, std::strtol(threads.c_str(), nullptr, 10)));
    return out;
}

bool OptSwitches::skips(Pass p) const {
    int16_t k = PASS_WORD_ROW[size_t(p)];
    return k >= 0 && off_rows.test(size_t(k));
}

std::string words_keeping_output() {
    std::string out;
    for (size_t k = 0; k < SWITCH_COUNT; ++k) {
        const SwitchRow& r = SWITCH_ROWS[k];
        // A word several passes share is listed at its first row.
        if (!r.optional || !r.keeps || switch_index(r.word) != int64_t(k)) continue;
        if (!out.empty()) out += ",";
        out += r.word;
    }
    return out;
}

}  // namespace zyl::mir
