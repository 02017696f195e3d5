#include "compile/compile.hpp"

#include <algorithm>
#include <list>
#include <optional>

#include "watch/watch.hpp"

#include "compile/build_rules.hpp"
#include "compile/c_symbols.hpp"
#include "compile/lower_file.hpp"
#include "compile/program_check.hpp"
#include "compile/runtime_sources.hpp"
#include "compile/start_image.hpp"
#include "compile/target.hpp"
#include "compile/toolchain_dirs.hpp"
#include "host/phases.hpp"
#include "host/stack.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/opt/switch_words.hpp"
#include "report/report.hpp"

namespace zyl::compile {

namespace {

const char* const CONST_IMAGE_MODE = "<const-image>";

std::string error_head(const std::string& rule) { return "error[" + rule + "]: "; }

// An attached run starts the app through the served app module.
std::string attach_retarget(const std::string& text) { return watch::retarget(text); }

std::string rt_dir_of(const std::string& root) { return path::join(root, "rt/native"); }

// The runtime's tree lives as long as the process: taking megabytes of
// nodes apart just before the exit would cost more than lowering hello.
Stopping<const std::optional<ast::Program>*> runtime_kept(const Build& b, const std::string& root,
                                                          const load::Loaded* checked) {
    auto rt = runtime_with(rt_dir_of(root), b.file, std::to_string(b.ms), std::to_string(b.mb), b.settings, checked);
    if (!rt && rt.error().stop) return err(*rt.error().stop);
    if (!rt) return err(Stop{2, error_head(RULE_BUILD_IO) + "can't read the runtime: " + rt.error().to_str()});
    static auto* kept = new std::list<std::optional<ast::Program>>();
    kept->emplace_back(std::move(*rt));
    return &kept->back();
}

}  // namespace

Stopping<std::string> default_out(const std::string& file) {
    std::string out = path::stem(file);
    if (out.empty() || fs::is_dir(out)) {
        std::string what = out.empty() ? "can't name the executable after " + file
                                       : "can't write the executable over the directory " + out;
        return err(Stop{2, error_head(RULE_BUILD_IO) + what + ": name it with -o OUT"});
    }
    return out;
}

// The start-up image travels in the extra bytes of the Mach-O writer.
bool wants_const_image(const std::string& target, const mir::OptSwitches& settings) {
    const Target* t = find_target(target);
    return t && t->writer == Writer::Macho && !settings.off("constimage") && !settings.instrumented() &&
           settings.sanitize.empty() && host_target() == target;
}

mir::OptSwitches with_target(const mir::OptSwitches& settings, const std::string& target) {
    mir::OptSwitches out = settings;
    const Target* t = find_target(target);
    if (!t) return out;
    bool a64 = t->back_end == BackEnd::A64;
    out.target_cpu = a64 ? 1 : 0;
    out.target_os = t->system == System::Windows ? 3 : t->system == System::Macos ? 2 : a64 ? 1 : 0;
    return out;
}

namespace {

Stopping<Unit> emit_with_image(const mir::Module& m, const std::string& file, const std::string& out,
                               const std::string& target, const mir::OptSwitches& settings) {
    std::string name = macho_name(file);
    auto img = code_image(m, target, settings);
    if (!img) return err(img.error());
    auto bytes = image_executable(*img, name, image_make(*img, name, settings.image_why));
    if (!bytes) return err(Stop{2, "error[" + bytes.error().rule + "]: " + bytes.error().to_str()});
    return write_executable(std::string(bytes->begin(), bytes->end()), out, target);
}

// The warnings the lowering printed.
Stopping<std::string> compile_checked(const Build& b, const std::string& root, const std::string& std,
                                      const load::Loaded* checked) {
    auto kept = runtime_kept(b, root, checked);
    phases::mark("the runtime's tree");
    if (!kept) return err(kept.error());
    const std::optional<ast::Program>& rt = **kept;
    std::string text;
    if (b.attach) {
        // A directory or an unreadable file has nothing to rewrite.
        auto own = fs::read_text(b.file);
        text = attach_retarget(own ? *own : std::string());
    }
    if (!text.empty()) {
        auto m = lower_file_mode(b.file, rt, std, text, "", with_target(b.settings, b.target), checked);
        if (m) {
            if (auto w = emit_executable(*m, b.file, b.out, b.target, b.settings); !w) return err(w.error());
            return lowered_notes(*m);
        }
        if (m.error().stop) return err(*m.error().stop);
        io::eprint("warning[" + std::string(RULE_ATTACH_OFF) + "]: attach is off for this run: " + m.error().to_str());
        Build again = b;
        again.attach = false;
        return compile_checked(again, root, std, checked);
    }
    std::string mode = wants_const_image(b.target, b.settings) ? CONST_IMAGE_MODE : "";
    auto m = lower_file_mode(b.file, rt, std, "", mode, with_target(b.settings, b.target), checked);
    if (!m && m.error().stop) return err(*m.error().stop);
    if (!m) return err(Stop{1, error_head(RULE_BUILD_IO) + m.error().to_str()});
    // The lowering made the image functions: the constants may come from a
    // start-up image the program writes of itself.
    auto w = m->image_dump ? emit_with_image(*m, b.file, b.out, b.target, b.settings)
                           : emit_executable(*m, b.file, b.out, b.target, b.settings);
    if (!w) return err(w.error());
    std::string notes = lowered_notes(*m);
    // The functions are let go side by side: one after another they cost a
    // few milliseconds of every build.
    if (b.settings.on("freeapart"))
        stack::run_each(m->funcs.size(), b.settings.threads, [&](size_t k) { m->funcs[k] = mir::Func{}; });
    return notes;
}

}  // namespace

Stopping<std::string> compile_fresh(const Build& b) {
    auto root = compiler_dir();
    if (!root) return err(root.error());
    std::string std = path::join(path::dir(*root), "std");
    // Checked before anything is lowered or written; the load serves the
    // loop verdicts too.
    auto checked = check_for_build(b.file, std, b.settings);
    phases::mark("check");
    if (!checked) return err(checked.error());
    // Unchecked, a C function no library has traps when it is called.
    if (checked->loaded && b.settings.build_check) {
        const load::Loaded& l = *checked->loaded;
        auto bad = unresolved_c_fns(l.program, l.texts, b.target);
        if (!bad.empty()) {
            std::string text = report::report_next(l.program.files, l.texts, bad, false);
            if (text::ends_with(text, "\n")) text.pop_back();
            return err(Stop{2, text});
        }
    }
    auto notes = compile_checked(b, *root, std, checked->loaded ? &*checked->loaded : nullptr);
    if (!notes) return err(notes.error());
    const std::string& warnings = checked->warnings;
    if (notes->empty()) return warnings;
    return warnings.empty() ? *notes : warnings + "\n" + *notes;
}

Stopping<Unit> emit_executable(const mir::Module& m, const std::string& file, const std::string& out,
                               const std::string& target, const mir::OptSwitches& settings) {
    phases::mark("verified");
    auto bytes = executable_bytes(m, file, target, settings);
    phases::mark("executable image");
    if (!bytes) return err(bytes.error());
    return write_executable(*bytes, out, target);
}

Stopping<Unit> write_executable(const std::string& bytes, const std::string& out, const std::string& target) {
    // Written beside and renamed over, so a failed write leaves the old file
    // whole; not synced: the next build makes it again, and the sync was
    // most of a cache hit's time.
    auto w = fs::replace_file(out, bytes, is_windows_target(target) ? 0644 : 0755, fs::Durable::Unsynced);
    phases::mark("written");
    if (!w) return err(Stop{2, error_head(RULE_BUILD_IO) + "can't write " + out + ": " + out_failure(out, w.error())});
    return Unit{};
}

}  // namespace zyl::compile
