package main

import (
	"fmt"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) below(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

const (
	Local = iota
	Global
	Weak
)

type Symbol struct {
	name, section string
	offset, bind  int
}

const (
	Abs64 = iota
	Rel32
)

type Reloc struct {
	section string
	offset  int
	symbol  string
	kind    int
	addend  int
}

type Section struct {
	name        string
	align, size int
	data        []byte
}

type Object struct {
	name     string
	sections []Section
	symbols  []Symbol
	relocs   []Reloc
}

type LinkError struct {
	kind, text string
}

func (e *LinkError) Error() string { return e.text }

type Def struct {
	addr   int
	weak   bool
	object string
}

type Image struct {
	entry      int
	sizes      []int
	text, data []byte
	overridden int
}

var output = []string{".text", ".data", ".bss"}

const base = 0x400000
const page = 4096

func alignUp(x, a int) int { return (x + a - 1) / a * a }

func put(buf []byte, at, value, width int) {
	v := value
	for i := 0; i < width; i++ {
		buf[at+i] = byte(v & 255)
		v >>= 8
	}
}

type key struct {
	obj  int
	name string
}

func link(objs []Object) (*Image, *LinkError) {
	place := map[key]int{}
	var starts, sizes []int
	addr := base
	for _, out := range output {
		addr = alignUp(addr, page)
		starts = append(starts, addr)
		size := 0
		for i, o := range objs {
			for _, s := range o.sections {
				if s.name == out {
					size = alignUp(size, s.align)
					place[key{i, out}] = addr + size
					size += s.size
				}
			}
		}
		sizes = append(sizes, size)
		addr += size
	}
	globals := map[string]Def{}
	locals := map[key]int{}
	overridden := 0
	for i, o := range objs {
		for _, sym := range o.symbols {
			if sym.section == "" {
				continue
			}
			at := place[key{i, sym.section}] + sym.offset
			if sym.bind == Local {
				locals[key{i, sym.name}] = at
				continue
			}
			weak := sym.bind == Weak
			if old, ok := globals[sym.name]; ok {
				if !old.weak && !weak {
					return nil, &LinkError{"duplicate", fmt.Sprintf("duplicate symbol %s in %s and %s", sym.name, old.object, o.name)}
				}
				if old.weak && !weak {
					globals[sym.name] = Def{at, false, o.name}
				}
				overridden++
			} else {
				globals[sym.name] = Def{at, weak, o.name}
			}
		}
	}
	text := make([]byte, sizes[0])
	data := make([]byte, sizes[1])
	for i, o := range objs {
		for _, s := range o.sections {
			if s.name == ".bss" {
				continue
			}
			if s.name == ".text" {
				copy(text[place[key{i, s.name}]-starts[0]:], s.data)
			} else {
				copy(data[place[key{i, s.name}]-starts[1]:], s.data)
			}
		}
		weakRefs := map[string]bool{}
		for _, sym := range o.symbols {
			if sym.section == "" && sym.bind == Weak {
				weakRefs[sym.name] = true
			}
		}
		for _, r := range o.relocs {
			target, ok := locals[key{i, r.symbol}]
			if !ok {
				if d, found := globals[r.symbol]; found {
					target = d.addr
				} else if !weakRefs[r.symbol] {
					return nil, &LinkError{"undefined", fmt.Sprintf("undefined symbol %s, referenced from %s", r.symbol, o.name)}
				} else {
					target = 0
				}
			}
			p := place[key{i, r.section}] + r.offset
			buf, start := text, starts[0]
			if r.section != ".text" {
				buf, start = data, starts[1]
			}
			at := p - start
			if r.kind == Abs64 {
				put(buf, at, target+r.addend, 8)
			} else {
				d := target + r.addend - (p + 4)
				if d < -2147483648 || d > 2147483647 {
					return nil, &LinkError{"out of range", fmt.Sprintf("relocation against %s in %s out of range (%d)", r.symbol, o.name, d)}
				}
				put(buf, at, d, 4)
			}
		}
	}
	m, ok := globals["main"]
	if !ok {
		return nil, &LinkError{"no entry", "no entry point main"}
	}
	return &Image{m.addr, sizes, text, data, overridden}, nil
}

func makeObject(rng *Rng, job, i, count int) Object {
	name := fmt.Sprintf("m%d.o", i)
	text := 512 + rng.below(2048)
	data := 64 + rng.below(512)
	bss := 16 + rng.below(256)
	if job%11 == 9 && i == count-1 {
		bss = 3000000000
	}
	var syms []Symbol
	for k := 0; k < 6; k++ {
		syms = append(syms, Symbol{fmt.Sprintf("f%d_%d", i, k), ".text", k * text / 6, Global})
		syms = append(syms, Symbol{fmt.Sprintf("l%d", k), ".text", k * text / 7, Local})
	}
	for k := 0; k < 3; k++ {
		syms = append(syms, Symbol{fmt.Sprintf("d%d_%d", i, k), ".data", k * data / 3, Global})
	}
	syms = append(syms, Symbol{fmt.Sprintf("buf%d", i), ".bss", bss - 8, Global})
	if i%5 == 0 && i < 40 {
		syms = append(syms, Symbol{fmt.Sprintf("hook%d", i/5), ".text", 16, Global})
	}
	syms = append(syms, Symbol{fmt.Sprintf("hook%d", rng.below(8)), ".text", 0, Weak})
	syms = append(syms, Symbol{fmt.Sprintf("opt%d", i), "", 0, Weak})
	if i == 0 {
		syms = append(syms, Symbol{"main", ".text", 0, Global})
	}
	if job%7 == 5 && i == count-1 {
		syms = append(syms, Symbol{"f0_1", ".text", 8, Global})
	}
	var relocs []Reloc
	n := 20 + rng.below(40)
	for k := 0; k < n; k++ {
		r := rng.below(10)
		other := rng.below(count)
		var sym string
		switch {
		case r < 4:
			sym = fmt.Sprintf("f%d_%d", other, rng.below(6))
		case r < 6:
			sym = fmt.Sprintf("l%d", rng.below(6))
		case r < 7:
			sym = fmt.Sprintf("d%d_%d", other, rng.below(3))
		case r < 8:
			sym = fmt.Sprintf("hook%d", rng.below(8))
		case r < 9:
			sym = fmt.Sprintf("opt%d", i)
		default:
			sym = fmt.Sprintf("buf%d", other)
		}
		inData := rng.below(4) == 0
		size, sec := text, ".text"
		if inData {
			size, sec = data, ".data"
		}
		off := rng.below(size - 8)
		kind := Rel32
		if rng.below(2) == 0 {
			kind = Abs64
		}
		relocs = append(relocs, Reloc{sec, off, sym, kind, rng.below(16) - 8})
	}
	if job%7 == 3 && i == count/2 {
		relocs = append(relocs, Reloc{".text", 0, fmt.Sprintf("missing%d", job), Rel32, 0})
	}
	tb := make([]byte, text)
	for k := range tb {
		tb[k] = byte(rng.below(256))
	}
	db := make([]byte, data)
	for k := range db {
		db[k] = byte(rng.below(256))
	}
	sections := []Section{{".text", 16, text, tb}, {".data", 8, data, db}, {".bss", 32, bss, nil}}
	return Object{name, sections, syms, relocs}
}

func digest(buf []byte) int {
	h := 0
	for _, b := range buf {
		h = (h*131 + int(b)) % 1000000007
	}
	return h
}

func main() {
	rng := &Rng{1234}
	ok, sums := 0, 0
	errors := map[string]int{}
	var order []string
	for job := 0; job < 500; job++ {
		count := 20 + rng.below(30)
		objs := make([]Object, count)
		relocs := 0
		for i := range objs {
			objs[i] = makeObject(rng, job, i, count)
			relocs += len(objs[i].relocs)
		}
		img, err := link(objs)
		if err != nil {
			if job < 12 {
				fmt.Printf("link %2d: %d objects, %d relocations: error: %s\n", job, count, relocs, err.text)
			}
			if _, seen := errors[err.kind]; !seen {
				order = append(order, err.kind)
			}
			errors[err.kind]++
			continue
		}
		ok++
		sums = (sums + digest(img.text) + digest(img.data)) % 1000000007
		if job < 12 {
			fmt.Printf("link %2d: %d objects, %d relocations, text %d data %d bss %d, entry %x, %d weak overridden, sums %d %d\n", job, count, relocs, img.sizes[0], img.sizes[1], img.sizes[2], img.entry, img.overridden, digest(img.text), digest(img.data))
		}
	}
	var parts []string
	for _, k := range order {
		parts = append(parts, fmt.Sprintf("%d %s", errors[k], k))
	}
	fmt.Printf("%d linked (image sum %d); failed: %s\n", ok, sums, strings.Join(parts, ", "))
}
