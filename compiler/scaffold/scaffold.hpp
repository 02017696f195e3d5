#pragma once
// `zyl new`: a new project with a manifest, a first program with a test and
// the agent kit, or (`zyl new .`) the agent kit alone in a project.
#include <string>
#include <vector>

namespace zyl::scaffold {

int command(const std::vector<std::string>& words);
int kit_here(bool kit);
bool is_name(const std::string& name);
bool is_project();
// "my-app" is a fine directory but no package name: the manifest names the
// package with "_" for "-".
std::string package_name(const std::string& name);
std::string manifest_text(const std::string& name);
std::string main_text(const std::string& name);
const std::vector<std::string>& core_lines();
std::string agents_md();
std::string mcp_json();

}  // namespace zyl::scaffold
