#pragma once
// The standard string and the lists of strings, numbers and flags, compiled
// once: every file of the compiler uses them, and in C++20 the standard
// library leaves them to be instantiated in each file that does (its own
// compiled copies are declared for C++17 only), which then compiles
// `_M_replace`, `operator+`, a list's growth and the rest again at -O2. These declarations make files call the copies
// that std_inst.cpp compiles; the inline members are still inlined where the
// optimiser wants them. Only for GCC's library, whose own C++17 build makes
// the same explicit instantiations.
#include <cstdint>
#include <string>
#include <vector>

#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
#define ZYL_STD_INST 1
namespace std {
extern template class basic_string<char>;
extern template class vector<string>;
extern template class vector<int64_t>;
extern template class vector<bool>;
// Members that are templates of their own are not in the class's.
extern template void vector<string>::_M_realloc_insert(iterator, const string&);
extern template void vector<string>::_M_realloc_insert(iterator, string&&);
extern template string& vector<string>::emplace_back(string&&);
extern template string& vector<string>::emplace_back(const string&);
extern template void vector<int64_t>::_M_realloc_insert(iterator, const int64_t&);
extern template void vector<int64_t>::_M_realloc_insert(iterator, int64_t&&);
extern template int64_t& vector<int64_t>::emplace_back(int64_t&&);
extern template string operator+(const char*, const string&);
extern template string operator+(char, const string&);
extern template string operator+(const string&, const string&);
extern template string operator+(const string&, const char*);
extern template string operator+(string&&, string&&);
extern template string operator+(string&&, const string&);
extern template string operator+(const string&, string&&);
extern template string operator+(string&&, const char*);
extern template string operator+(const char*, string&&);
extern template string operator+(string&&, char);
extern template string operator+(const string&, char);
}  // namespace std
#endif
