#pragma once
// Whether lists of the signed kinds below 64 bits keep their own width
// (i32 in 4 bytes, sign-extended when read) or a word each. The build sets
// it from ZYL_OPT_OFF before lowering; the back end reads the same widths
// through Ty::elem_bytes.
namespace zyl::mir {

void set_narrow_signed(bool on);
bool narrow_signed();
// The same for chars: 4 bytes each, zero-extended, or a word each.
void set_narrow_char(bool on);
bool narrow_char();

}  // namespace zyl::mir
