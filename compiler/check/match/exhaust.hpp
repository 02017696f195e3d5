#pragma once
// Exhaustiveness and usefulness of `match` arms over pattern shapes: a
// matrix of rows is specialised by a constructor or reduced to its default
// rows, as in Maranget's usefulness algorithm.
#include "check/checker.hpp"
#include "check/match/patterns.hpp"

namespace zyl::check {

std::optional<std::vector<std::string>> ctors(const Checker& c, const Ty& t);
bool complete(const Checker& c, const Ty& t, const std::vector<std::string>& keys);
std::vector<Ty> ctor_types(const Checker& c, const Ty& t, const std::string& key);
bool np_useful(Checker& c, const std::vector<NRow>& rows, const NRow& q, const std::vector<Ty>& types);
std::vector<std::vector<std::string>> np_missing(Checker& c, const std::vector<NRow>& rows, const std::vector<Ty>& types,
                                                 size_t max);
std::string ctor_text(const Checker& c, const Ty& t, const std::string& key, const std::vector<std::string>& args);

}  // namespace zyl::check
