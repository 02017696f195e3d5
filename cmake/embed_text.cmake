# Writes OUT, a C++ source whose function FN (declared in HEADER) returns
# the bytes of IN unchanged. Run as: cmake -DIN=... -DOUT=... -DFN=...
# -DHEADER=... -P embed_text.cmake
file(READ "${IN}" hex HEX)
# Sixteen bytes a row, each as 0xNN (CMake's regexes have no {n}).
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${IN}" NAME)
file(WRITE "${OUT}"
  "// Generated from ${name} at build time; edit that file instead.\n"
  "#include <string>\n\n"
  "#include \"${HEADER}\"\n\n"
  "static const unsigned char embedded[] = {\n    ${bytes}0};\n\n"
  "const std::string& ${FN}() {\n"
  "    static const std::string text(reinterpret_cast<const char*>(embedded), sizeof embedded - 1);\n"
  "    return text;\n"
  "}\n")
