// The access policy of a program's package grants.
#include <gtest/gtest.h>

#include <string>

#include "check/effects/caps.hpp"

using namespace zyl;

namespace {

ast::Program granted(const std::string& manifest, const std::string& entry) {
    ast::Program p;
    p.files = {ast::SourceFile{manifest, "", 0}};
    p.grants = {ast::Grant{"", {"fs"}, {entry}, ast::Pos{2, 1}, true}};
    return p;
}

TEST(Grants, ScopesAreRootedAtTheirManifest) {
    EXPECT_EQ(check::grant_abs(granted("/w/app/zyl.toml", "fs=data"), "/cwd"),
              "fs=/w/app/data,manifest=/w/app/zyl.toml");
}

TEST(Grants, ASeparatorInADirectoryNameAddsNoGrant) {
    // Read back, "fs=/w/a,fs=/etc/data" would grant all of /etc.
    EXPECT_EQ(check::grant_abs(granted("/w/a,fs=/etc/zyl.toml", "fs=data"), "/cwd"), "");
    EXPECT_EQ(check::grant_abs(granted("/w/app/zyl.toml", "fs=x,fs=/etc"), "/cwd"), "manifest=/w/app/zyl.toml");
}

}  // namespace
