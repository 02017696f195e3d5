#pragma once
// The rule codes that the build road prints, each written once.
namespace zyl::main {

inline constexpr const char* RULE_BUILD_INTERNAL = "native.build.2";
inline constexpr const char* RULE_BUILD_IO = "native.build.3";
inline constexpr const char* RULE_BUILD_CACHE = "native.build.5";
inline constexpr const char* RULE_ATTACH_OFF = "attach.run.2";

}  // namespace zyl::main
