// The one compiled copy of what std_inst.hpp declares.
#include "host/std_inst.hpp"

#ifdef ZYL_STD_INST
namespace std {
// Each of these definitions emits the members' code in this one object file. The extern
// declarations in the header stop other files from generating it, so a declaration there without
// its partner here leaves calls that weren't inlined with nothing to link to.
template class basic_string<char>;
template class vector<string>;
template class vector<int64_t>;
template class vector<bool>;
// This names an internal member of the library, so the signature must match the template in its
// header exactly, or the file doesn't compile.
template void vector<string>::_M_realloc_insert(iterator, const string&);
template void vector<string>::_M_realloc_insert(iterator, string&&);
template string& vector<string>::emplace_back(string&&);
template string& vector<string>::emplace_back(const string&);
template void vector<int64_t>::_M_realloc_insert(iterator, const int64_t&);
template void vector<int64_t>::_M_realloc_insert(iterator, int64_t&&);
template int64_t& vector<int64_t>::emplace_back(int64_t&&);
template string operator+(const char*, const string&);
template string operator+(char, const string&);
template string operator+(const string&, const string&);
template string operator+(const string&, const char*);
template string operator+(string&&, string&&);
template string operator+(string&&, const string&);
template string operator+(const string&, string&&);
template string operator+(string&&, const char*);
template string operator+(const char*, string&&);
template string operator+(string&&, char);
template string operator+(const string&, char);
}  // namespace std
#endif
