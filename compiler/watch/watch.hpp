#pragma once
// An attached run's rewrite of the main source: the app starts through the
// served app module, a game through the watched game module, and each app
// or game type implements `attach.Observe`. Works on text lines.
#include <string>

namespace zyl::watch {

// The rewritten text, or the text itself when nothing is to change or the
// rewrite's names would clash with the program's.
std::string retarget(const std::string& text);
bool has_clash(const std::string& text);

}  // namespace zyl::watch
