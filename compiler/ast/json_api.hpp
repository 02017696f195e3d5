#pragma once
// The JSON writer and reader members that every syntax tree type declares.
// Definitions live in the *_json.cpp files, all driven by one field list per
// type (ast/json_io.hpp).
#include "host/result.hpp"

namespace zyl {
struct Json;
struct JsonError;
}  // namespace zyl

#define ZYL_AST_JSON(T)           \
    ::zyl::Json to_json() const; \
    static ::zyl::Result<T, ::zyl::JsonError> from_json(const ::zyl::Json& j);
