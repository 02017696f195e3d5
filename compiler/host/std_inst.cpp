// The one compiled copy of what std_inst.hpp declares.
#include "host/std_inst.hpp"

#ifdef ZYL_STD_INST
namespace std {
template class basic_string<char>;
template class vector<string>;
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
