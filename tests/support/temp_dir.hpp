#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zyl::test_support {

// Where a test's own files go: TMPDIR, else /tmp. The selftest points
// TMPDIR into a scratch folder of each binary, removed after its run with
// whatever a crashed or failed test left there.
inline std::string temp_base() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// A new folder of its own, PREFIX-XXXXXX below temp_base(); "" when it
// can't be made. Test binaries running side by side never meet there.
inline std::string make_temp_dir(const std::string& prefix) {
    std::string tmpl = temp_base() + "/" + prefix + "-XXXXXX";
    return ::mkdtemp(tmpl.data()) ? tmpl : "";
}

}  // namespace zyl::test_support
