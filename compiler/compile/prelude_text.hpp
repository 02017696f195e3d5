#pragma once
// The prelude text compiled beside a program on the build road: only its
// module sections, and of those only the ones the program does not shadow.
// Lines are blanked, never removed, so positions inside the prelude hold.
#include <string>
#include <vector>

#include "mir/lower/core/lower.hpp"

namespace zyl::compile {

// The ten module sections ("json" to "fail") kept, every other line empty;
// one line per input line, then a line end.
std::string lazy_prelude_text(const std::string& prelude);
// The lazy text with the sections blanked that the sources don't want (a
// flag per `load::PRELUDE_SECTIONS` entry; none given, every section is
// wanted) or shadow: those declaring a type the root module declares (or
// "Fail" anywhere), and those that use a name a blanked section declared.
std::string prelude_text_for(const std::string& prelude, const std::vector<mir::Source>& units,
                             const std::vector<bool>& wanted = {});
// The struct and enum names a section declares.
std::vector<std::string> section_words(const std::vector<std::string>& lines);

}  // namespace zyl::compile
