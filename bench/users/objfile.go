package main

import (
	"bytes"
	"fmt"
	"sort"
	"strings"
	"unicode/utf8"
)

const (
	Abs64 = 1
	Rel32 = 2
)

type Reloc struct{ sec, kind, at, sym, addend int }

type Symbol struct {
	name         string
	section      int
	value        int
}

type Section struct {
	name string
	data []byte
}

type Object struct {
	sections []Section
	symbols  []Symbol
	relocs   []Reloc
}

type BadObject struct {
	kind string
	msg  string
}

func (e *BadObject) Error() string { return e.msg }

func bad(kind, format string, args ...any) *BadObject {
	return &BadObject{kind, fmt.Sprintf(format, args...)}
}

func crcTable() []int {
	t := make([]int, 256)
	for n := 0; n < 256; n++ {
		c := n
		for k := 0; k < 8; k++ {
			if c&1 != 0 {
				c = 0xedb88320 ^ (c >> 1)
			} else {
				c >>= 1
			}
		}
		t[n] = c
	}
	return t
}

func crc32(table []int, data []byte, n int) int {
	c := 0xffffffff
	for i := 0; i < n; i++ {
		c = table[(c^int(data[i]))&255] ^ (c >> 8)
	}
	return c ^ 0xffffffff
}

func put(out []byte, n, width int) []byte {
	for k := 0; k < width; k++ {
		out = append(out, byte(n>>(8*k)))
	}
	return out
}

func patch(out []byte, at, n, width int) {
	for k := 0; k < width; k++ {
		out[at+k] = byte(n >> (8 * k))
	}
}

const MAGIC = 0x4a424f5a

func addName(strs []byte, names map[string]int, name string) ([]byte, int) {
	if at, ok := names[name]; ok {
		return strs, at
	}
	at := len(strs)
	strs = append(strs, name...)
	strs = append(strs, 0)
	names[name] = at
	return strs, at
}

func write(obj *Object, table []int) []byte {
	var strs []byte
	names := map[string]int{}
	var out []byte
	out = put(out, MAGIC, 4)
	out = put(out, len(obj.sections), 2)
	out = put(out, len(obj.symbols), 4)
	out = put(out, len(obj.relocs), 4)
	var nameAt []int
	var at int
	for _, s := range obj.sections {
		strs, at = addName(strs, names, s.name)
		nameAt = append(nameAt, at)
	}
	for _, s := range obj.symbols {
		strs, at = addName(strs, names, s.name)
		nameAt = append(nameAt, at)
	}
	out = put(out, len(strs), 4)
	out = append(out, strs...)
	for i, s := range obj.sections {
		out = put(out, nameAt[i], 4)
		out = put(out, len(s.data), 4)
		out = append(out, s.data...)
	}
	for i, s := range obj.symbols {
		out = put(out, nameAt[len(obj.sections)+i], 4)
		out = put(out, s.section+1, 2)
		out = put(out, s.value, 4)
	}
	for _, r := range obj.relocs {
		out = append(out, byte(r.kind))
		out = put(out, r.sec, 2)
		out = put(out, r.at, 4)
		out = put(out, r.sym, 4)
		out = put(out, r.addend, 8)
	}
	return put(out, crc32(table, out, len(out)), 4)
}

type Reader struct {
	data []byte
	pos  int
}

func (r *Reader) int(width int) (int, error) {
	if r.pos+width > len(r.data) {
		return 0, bad("truncated", "the file ends at byte %d", len(r.data))
	}
	n := 0
	for k := 0; k < width; k++ {
		n |= int(r.data[r.pos+k]) << (8 * k)
	}
	r.pos += width
	return n, nil
}

func (r *Reader) take(n int) ([]byte, error) {
	if r.pos+n > len(r.data) {
		return nil, bad("truncated", "the file ends at byte %d", len(r.data))
	}
	r.pos += n
	return append([]byte(nil), r.data[r.pos-n:r.pos]...), nil
}

func nameAt(strs []byte, at int) (string, error) {
	end := at
	for end < len(strs) && strs[end] != 0 {
		end++
	}
	if end >= len(strs) || !utf8.Valid(strs[at:end]) {
		return "", bad("name", "the name at %d is not terminated text", at)
	}
	return string(strs[at:end]), nil
}

func read(data []byte, table []int) (*Object, error) {
	if len(data) < 8 {
		return nil, bad("truncated", "the file ends at byte %d", len(data))
	}
	r := &Reader{data: data}
	if m, _ := r.int(4); m != MAGIC {
		return nil, bad("magic", "not an object file")
	}
	end := len(data) - 4
	tail := &Reader{data: data, pos: end}
	want, _ := tail.int(4)
	got := crc32(table, data, end)
	if want != got {
		return nil, bad("checksum", "checksum %x where %x was written", got, want)
	}
	var err error
	var nsec, nsym, nrel, n int
	if nsec, err = r.int(2); err != nil {
		return nil, err
	}
	if nsym, err = r.int(4); err != nil {
		return nil, err
	}
	if nrel, err = r.int(4); err != nil {
		return nil, err
	}
	if n, err = r.int(4); err != nil {
		return nil, err
	}
	strs, err := r.take(n)
	if err != nil {
		return nil, err
	}
	obj := &Object{}
	for i := 0; i < nsec; i++ {
		at, err := r.int(4)
		if err != nil {
			return nil, err
		}
		name, err := nameAt(strs, at)
		if err != nil {
			return nil, err
		}
		size, err := r.int(4)
		if err != nil {
			return nil, err
		}
		d, err := r.take(size)
		if err != nil {
			return nil, err
		}
		obj.sections = append(obj.sections, Section{name, d})
	}
	for i := 0; i < nsym; i++ {
		at, err := r.int(4)
		if err != nil {
			return nil, err
		}
		name, err := nameAt(strs, at)
		if err != nil {
			return nil, err
		}
		sec, err := r.int(2)
		if err != nil {
			return nil, err
		}
		sec--
		value, err := r.int(4)
		if err != nil {
			return nil, err
		}
		if sec >= nsec || (sec >= 0 && value > len(obj.sections[sec].data)) {
			return nil, bad("symbol", "symbol %d lies outside its section", i)
		}
		obj.symbols = append(obj.symbols, Symbol{name, sec, value})
	}
	for i := 0; i < nrel; i++ {
		var f [5]int
		for k, w := range []int{1, 2, 4, 4, 8} {
			if f[k], err = r.int(w); err != nil {
				return nil, err
			}
		}
		kind, sec, at, sym, addend := f[0], f[1], f[2], f[3], f[4]
		width := 4
		if kind == 1 {
			width = 8
		}
		if sec >= nsec || at+width > len(obj.sections[sec].data) {
			return nil, bad("relocation", "relocation %d: its place is outside the section", i)
		}
		if sym >= nsym {
			return nil, bad("relocation", "relocation %d: no symbol %d", i, sym)
		}
		if kind != 1 && kind != 2 {
			return nil, bad("relocation", "relocation %d: unknown kind %d", i, kind)
		}
		obj.relocs = append(obj.relocs, Reloc{sec, kind, at, sym, addend})
	}
	return obj, nil
}

func load(obj *Object, bases []int, externs map[string]int) ([][]byte, error) {
	image := make([][]byte, len(obj.sections))
	for i, s := range obj.sections {
		image[i] = append([]byte(nil), s.data...)
	}
	addr := func(s Symbol) (int, bool) {
		if s.section < 0 {
			v, ok := externs[s.name]
			return v, ok
		}
		return bases[s.section] + s.value, true
	}
	for i, r := range obj.relocs {
		target, ok := addr(obj.symbols[r.sym])
		if !ok {
			return nil, bad("relocation", "relocation %d: %s is undefined", i, obj.symbols[r.sym].name)
		}
		if r.kind == Abs64 {
			patch(image[r.sec], r.at, target+r.addend, 8)
		} else {
			delta := target + r.addend - (bases[r.sec] + r.at + 4)
			if delta < -2147483648 || delta > 2147483647 {
				return nil, bad("relocation", "relocation %d: %s is out of reach", i, obj.symbols[r.sym].name)
			}
			patch(image[r.sec], r.at, delta&0xffffffff, 4)
		}
	}
	return image, nil
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

type fix struct{ addend, at, sym, width int }

func generate(r *Rng, id int, bases []int, externs map[string]int, externNames []string) (*Object, [][]byte) {
	var text []byte
	var symbols []Symbol
	var relocs []Reloc
	nfun := 4 + r.below(12)
	ndata := 2 + r.below(6)
	for k := 0; k < nfun; k++ {
		symbols = append(symbols, Symbol{fmt.Sprintf("m%d_f%d", id, k), 0, 0})
	}
	for k := 0; k < ndata; k++ {
		symbols = append(symbols, Symbol{fmt.Sprintf("m%d_d%d", id, k), 1, k * 16})
	}
	for _, e := range externNames {
		symbols = append(symbols, Symbol{e, -1, 0})
	}
	data := make([]byte, ndata*16)
	dataDone := make([]byte, ndata*16)
	var fixes []fix
	for k := 0; k < nfun; k++ {
		symbols[k].value = len(text)
		n := 20 + r.below(80)
		for i := 0; i < n; i++ {
			switch r.below(10) {
			case 0:
				sym := r.below(len(symbols))
				text = append(text, 0xe8)
				relocs = append(relocs, Reloc{0, Rel32, len(text), sym, 0})
				fixes = append(fixes, fix{0, len(text), sym, 4})
				text = put(text, 0, 4)
			case 1:
				sym := nfun + r.below(ndata)
				addend := r.below(16)
				text = append(text, 0x48, 0xb8)
				relocs = append(relocs, Reloc{0, Abs64, len(text), sym, addend})
				fixes = append(fixes, fix{addend, len(text), sym, 8})
				text = put(text, 0, 8)
			default:
				text = append(text, byte(r.below(256)))
			}
		}
		text = append(text, 0xc3)
	}
	for k := 0; k < ndata; k++ {
		if r.below(2) == 0 {
			sym := r.below(len(symbols))
			relocs = append(relocs, Reloc{1, Abs64, k * 16, sym, 0})
			fixes = append(fixes, fix{-1, k * 16, sym, 8})
		}
	}
	done := append([]byte(nil), text...)
	addr := func(s int) int {
		if symbols[s].section < 0 {
			return externs[symbols[s].name]
		}
		return bases[symbols[s].section] + symbols[s].value
	}
	for _, f := range fixes {
		if f.addend == -1 {
			patch(dataDone, f.at, addr(f.sym), 8)
		} else if f.width == 8 {
			patch(done, f.at, addr(f.sym)+f.addend, 8)
		} else {
			patch(done, f.at, (addr(f.sym)-(bases[0]+f.at+4))&0xffffffff, 4)
		}
	}
	obj := &Object{sections: []Section{{".text", text}, {".data", data}}, symbols: symbols, relocs: relocs}
	return obj, [][]byte{done, dataDone}
}

func main() {
	table := crcTable()
	externNames := []string{"memcpy", "printf", "malloc"}
	externs := map[string]int{"memcpy": 0x500010, "printf": 0x500020, "malloc": 0x500030}
	bases := []int{0x400000, 0x600000}
	r := &Rng{state: 42}
	refused := map[string]int{}
	first := ""
	for batch := 0; batch < 4; batch++ {
		size, syms, relocs, same, digest := 0, 0, 0, 0, 0
		for id := 0; id < 1500; id++ {
			obj, want := generate(r, batch*1000+id, bases, externs, externNames)
			file := write(obj, table)
			size += len(file)
			back, err := read(file, table)
			if err != nil {
				fmt.Printf("module %d refused: %v\n", id, err)
				continue
			}
			syms += len(back.symbols)
			relocs += len(back.relocs)
			image, err := load(back, bases, externs)
			if err != nil {
				fmt.Printf("module %d not loaded: %v\n", id, err)
				continue
			}
			if len(image) == len(want) && bytes.Equal(image[0], want[0]) && bytes.Equal(image[1], want[1]) {
				same++
			}
			digest = (digest*31 + crc32(table, image[0], len(image[0]))) % 1000000007
			b := append([]byte(nil), file...)
			switch r.below(4) {
			case 0:
				i := 4 + r.below(len(b)-4)
				b[i] ^= 0x20
			case 1:
				b = b[:r.below(len(b))]
			case 2:
				b[0] = 0x7f
			default:
				i := 4 + r.below(len(b)-8)
				b[i] ^= byte(1 << r.below(8))
				patch(b, len(b)-4, crc32(table, b, len(b)-4), 4)
			}
			if _, err := read(b, table); err != nil {
				k := err.(*BadObject).kind
				refused[k]++
				if first == "" && k == "checksum" {
					first = err.Error()
				}
				continue
			}
			refused["accepted"]++
		}
		fmt.Printf("batch %d: %d bytes, %d symbols, %d relocations, %d images as expected, digest %d\n", batch, size, syms, relocs, same, digest)
	}
	var keys []string
	for k := range refused {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	var parts []string
	for _, k := range keys {
		parts = append(parts, fmt.Sprintf("%s %d", k, refused[k]))
	}
	fmt.Println("damaged copies: " + strings.Join(parts, ", "))
	fmt.Println("e.g. " + first)
}
