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
const std::optional<ast::Program>& runtime_or_exit(const Build& b, const std::string& root,
                                                   const load::Loaded* checked) {
    auto rt = runtime_with(rt_dir_of(root), b.file, std::to_string(b.ms), std::to_string(b.mb), b.settings, checked);
    if (!rt) {
        io::eprint(error_head(RULE_BUILD_IO) + "can't read the runtime: " + rt.error().to_str());
        io::exit(2);
    }
    static auto* kept = new std::list<std::optional<ast::Program>>();
    kept->emplace_back(std::move(*rt));
    return kept->back();
}

}  // namespace

std::string default_out(const std::string& file) {
    std::string out = path::stem(file);
    if (out.empty() || fs::is_dir(out)) {
        std::string what = out.empty() ? "can't name the executable after " + file
                                       : "can't write the executable over the directory " + out;
        io::eprint(error_head(RULE_BUILD_IO) + what + ": name it with -o OUT");
        io::exit(2);
    }
    return out;
}

// The start-up image travels in the extra bytes of the Mach-O writer.
bool wants_const_image(const std::string& target, const mir::OptSwitches& settings) {
    const Target* t = find_target(target);
    return t && t->writer == Writer::Macho && !settings.off("constimage") && !settings.instrumented() &&
           settings.sanitize.empty() && host_target() == target;
}

namespace {

void emit_with_image(const mir::Module& m, const std::string& file, const std::string& out,
                     const std::string& target, const mir::OptSwitches& settings) {
    std::string name = macho_name(file);
    codegen::Image img = code_image(m, target, settings);
    auto bytes = image_executable(img, name, image_make(img, name, settings.image_why));
    if (!bytes) {
        io::eprint("error[" + bytes.error().rule + "]: " + bytes.error().to_str());
        io::exit(2);
    }
    write_executable(std::string(bytes->begin(), bytes->end()), out, target);
}

// The warnings the lowering printed.
std::string compile_checked(const Build& b, const std::string& root, const std::string& std,
                            const load::Loaded* checked) {
    const std::optional<ast::Program>& rt = runtime_or_exit(b, root, checked);
    std::string text;
    if (b.attach) {
        // A directory or an unreadable file has nothing to rewrite.
        auto own = fs::read_text(b.file);
        text = attach_retarget(own ? *own : std::string());
    }
    if (!text.empty()) {
        auto m = lower_file_mode(b.file, rt, std, text, "", b.settings, checked);
        if (m) {
            emit_executable(*m, b.file, b.out, b.target, b.settings);
            return lowered_notes(*m);
        }
        io::eprint("warning[" + std::string(RULE_ATTACH_OFF) + "]: attach is off for this run: " + m.error().to_str());
        Build again = b;
        again.attach = false;
        return compile_checked(again, root, std, checked);
    }
    std::string mode = wants_const_image(b.target, b.settings) ? CONST_IMAGE_MODE : "";
    auto m = lower_file_mode(b.file, rt, std, "", mode, b.settings, checked);
    if (!m) {
        io::eprint(error_head(RULE_BUILD_IO) + m.error().to_str());
        io::exit(1);
    }
    // The lowering made the image functions: the constants may come from a
    // start-up image the program writes of itself.
    if (m->image_dump)
        emit_with_image(*m, b.file, b.out, b.target, b.settings);
    else
        emit_executable(*m, b.file, b.out, b.target, b.settings);
    return lowered_notes(*m);
}

}  // namespace

std::string compile_fresh(const Build& b) {
    std::string root = compiler_dir();
    std::string std = path::join(path::dir(root), "std");
    // Checked before anything is lowered or written; the load serves the
    // loop verdicts too.
    BuildCheck checked = check_for_build(b.file, std, b.settings);
    if (checked.loaded) {
        const load::Loaded& l = *checked.loaded;
        auto bad = unresolved_c_fns(l.program, l.texts, b.target);
        if (!bad.empty()) {
            std::string text = report::report_next(l.program.files, l.texts, bad, false);
            if (text::ends_with(text, "\n")) text.pop_back();
            io::eprint(text);
            io::exit(2);
        }
    }
    std::string notes = compile_checked(b, root, std, checked.loaded ? &*checked.loaded : nullptr);
    if (notes.empty()) return checked.warnings;
    return checked.warnings.empty() ? notes : checked.warnings + "\n" + notes;
}

void emit_executable(const mir::Module& m, const std::string& file, const std::string& out,
                     const std::string& target, const mir::OptSwitches& settings) {
    write_executable(executable_bytes(m, file, target, settings), out, target);
}

void write_executable(const std::string& bytes, const std::string& out, const std::string& target) {
    // Written beside and renamed over, so a failed write leaves the old file whole.
    auto w = fs::replace_file(out, bytes, is_windows_target(target) ? 0644 : 0755);
    if (!w) {
        io::eprint(error_head(RULE_BUILD_IO) + "can't write " + out + ": " + fs::kind_text(w.error()));
        io::exit(2);
    }
}

}  // namespace zyl::compile
