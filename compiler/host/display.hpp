#pragma once
// Display texts of error values: "Type(field: text, ...)", with str fields
// quoted and escaped the way the language shows strings.
#include <string>
#include <vector>

namespace zyl {

// The string in double quotes: `"` and `\` escaped, \n \t \r \0, and every
// other control (below 0x20, 0x7f, U+0080 to U+009F) as \u{hex}.
std::string quote_display(const std::string& s);
const char* bool_text(bool b);

// One field of a display text, its value already turned into text.
struct DisplayField {
    std::string name;
    std::string text;
};

// "Type(a: 1, b: \"x\")"; the type's qualified name, fields in declaration order.
std::string display_text(const std::string& type, const std::vector<DisplayField>& fields);

}  // namespace zyl
