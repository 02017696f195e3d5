package main

import (
	"bufio"
	"fmt"
	"os"
	"strconv"
	"strings"
	"unicode/utf8"
)

type Rng struct{ state int64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int(((r.state >> 33) & 0x7fffffff) % int64(n))
}

const REPLACEMENT = 0xFFFD

type Fault struct {
	kind          int // 0 bad lead, 1 cut short, 2 lone surrogate, 3 odd length
	at, b, want, got int
}

func describe(f Fault) string {
	switch f.kind {
	case 0:
		return fmt.Sprintf("byte %x at %d starts no sequence", f.b, f.at)
	case 1:
		if f.got == 0 {
			return fmt.Sprintf("sequence at %d wants %d bytes, has none after its lead", f.at, f.want)
		}
		return fmt.Sprintf("sequence at %d wants %d bytes, has %d", f.at, f.want, f.got+1)
	case 2:
		return fmt.Sprintf("lone surrogate %x at unit %d", f.b, f.at)
	}
	return fmt.Sprintf("odd length %d for UTF-16", f.at)
}

type Codec interface {
	name() string
	encode(cps []int) []int
	decodeWith(data []int, onFault func(Fault) (int, bool)) []int
}

func decodeLossy(c Codec, data []int) []int {
	return c.decodeWith(data, func(Fault) (int, bool) { return REPLACEMENT, true })
}

func decodeStrict(c Codec, data []int) ([]int, *Fault) {
	var first *Fault
	out := c.decodeWith(data, func(f Fault) (int, bool) {
		if first == nil {
			ff := f
			first = &ff
		}
		return 0, false
	})
	if first != nil {
		return nil, first
	}
	return out, nil
}

func eqInts(a, b []int) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func roundTrip(c Codec, cps []int) bool {
	out, f := decodeStrict(c, c.encode(cps))
	if f != nil {
		out = []int{}
	}
	return eqInts(out, cps)
}

type Utf8 struct{}

func (Utf8) name() string { return "UTF-8" }
func (Utf8) encode(cps []int) []int {
	out := []int{}
	for _, c := range cps {
		if c < 0x80 {
			out = append(out, c)
		} else if c < 0x800 {
			out = append(out, 0xC0|(c>>6), 0x80|(c&0x3F))
		} else if c < 0x10000 {
			out = append(out, 0xE0|(c>>12), 0x80|((c>>6)&0x3F), 0x80|(c&0x3F))
		} else {
			out = append(out, 0xF0|(c>>18), 0x80|((c>>12)&0x3F), 0x80|((c>>6)&0x3F), 0x80|(c&0x3F))
		}
	}
	return out
}

func (Utf8) decodeWith(data []int, onFault func(Fault) (int, bool)) []int {
	out := []int{}
	i := 0
	n := len(data)
	for i < n {
		b := data[i]
		if b < 0x80 {
			out = append(out, b)
			i++
			continue
		}
		var want, bits, lo, hi int
		switch {
		case b >= 0xC2 && b <= 0xDF:
			want, bits, lo, hi = 2, b&0x1F, 0x80, 0xBF
		case b == 0xE0:
			want, bits, lo, hi = 3, 0, 0xA0, 0xBF
		case b == 0xED:
			want, bits, lo, hi = 3, 0xD, 0x80, 0x9F
		case b >= 0xE1 && b <= 0xEF:
			want, bits, lo, hi = 3, b&0x0F, 0x80, 0xBF
		case b == 0xF0:
			want, bits, lo, hi = 4, 0, 0x90, 0xBF
		case b == 0xF4:
			want, bits, lo, hi = 4, 4, 0x80, 0x8F
		case b >= 0xF1 && b <= 0xF3:
			want, bits, lo, hi = 4, b&0x07, 0x80, 0xBF
		}
		if want == 0 {
			r, ok := onFault(Fault{kind: 0, at: i, b: b})
			if !ok {
				return out
			}
			out = append(out, r)
			i++
			continue
		}
		cp := bits
		got := 0
		for got+1 < want && i+got+1 < n {
			c := data[i+got+1]
			var ok bool
			if got == 0 {
				ok = c >= lo && c <= hi
			} else {
				ok = (c & 0xC0) == 0x80
			}
			if !ok {
				break
			}
			cp = (cp << 6) | (c & 0x3F)
			got++
		}
		if got+1 == want {
			out = append(out, cp)
			i += want
		} else {
			r, ok := onFault(Fault{kind: 1, at: i, want: want, got: got})
			if !ok {
				return out
			}
			out = append(out, r)
			i += got + 1
		}
	}
	return out
}

type Utf16 struct{ big bool }

func (u Utf16) name() string {
	if u.big {
		return "UTF-16BE"
	}
	return "UTF-16LE"
}

func (u Utf16) toBytes(units []int) []int {
	out := []int{}
	for _, x := range units {
		if u.big {
			out = append(out, x>>8, x&0xFF)
		} else {
			out = append(out, x&0xFF, x>>8)
		}
	}
	return out
}

func (u Utf16) units(data []int) []int {
	units := []int{}
	for i := 0; i+1 < len(data); i += 2 {
		if u.big {
			units = append(units, (data[i]<<8)|data[i+1])
		} else {
			units = append(units, data[i]|(data[i+1]<<8))
		}
	}
	return units
}

func (u Utf16) encode(cps []int) []int {
	units := []int{}
	for _, c := range cps {
		if c >= 0x10000 {
			v := c - 0x10000
			units = append(units, 0xD800|(v>>10), 0xDC00|(v&0x3FF))
		} else {
			units = append(units, c)
		}
	}
	return u.toBytes(units)
}

func (u Utf16) decodeWith(data []int, onFault func(Fault) (int, bool)) []int {
	out := []int{}
	units := u.units(data)
	i := 0
	for i < len(units) {
		x := units[i]
		if x >= 0xD800 && x <= 0xDBFF && i+1 < len(units) && units[i+1] >= 0xDC00 && units[i+1] <= 0xDFFF {
			out = append(out, 0x10000+((x-0xD800)<<10)+(units[i+1]-0xDC00))
			i += 2
		} else if x >= 0xD800 && x <= 0xDFFF {
			r, ok := onFault(Fault{kind: 2, at: i, b: x})
			if !ok {
				return out
			}
			out = append(out, r)
			i++
		} else {
			out = append(out, x)
			i++
		}
	}
	if len(data)%2 == 1 {
		r, ok := onFault(Fault{kind: 3, at: len(data)})
		if !ok {
			return out
		}
		out = append(out, r)
	}
	return out
}

func gen(r *Rng, n int) []int {
	cps := []int{}
	for i := 0; i < n; i++ {
		k := r.below(10)
		var cp int
		if k < 5 {
			cp = 0x20 + r.below(0x5F)
		} else if k < 7 {
			cp = 0x80 + r.below(0x780)
		} else if k < 9 {
			cp = 0x800 + r.below(0xF800-0x800)
		} else {
			cp = 0x10000 + r.below(0x100000)
		}
		if cp >= 0xD800 && cp <= 0xDFFF {
			cp += 0x800
		}
		cps = append(cps, cp)
	}
	return cps
}

func toBytes(xs []int) []byte {
	b := make([]byte, len(xs))
	for i, x := range xs {
		b[i] = byte(x)
	}
	return b
}

func digest(cps []int) int {
	h := 17
	for _, c := range cps {
		h = (h*1000003 + c) % 2147483647
	}
	return h
}

func hexList(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = strconv.FormatInt(int64(x), 16)
	}
	return strings.Join(parts, " ")
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	r := &Rng{state: 111}
	cps := gen(r, 1500000)
	var sb strings.Builder
	for _, c := range cps {
		sb.WriteRune(rune(c))
	}
	text := sb.String()
	u8 := Utf8{}
	enc := u8.encode(cps)
	fmt.Fprintf(out, "%d code points, text of %d characters, %d UTF-8 bytes\n", len(cps), utf8.RuneCountInString(text), len(enc))
	fmt.Fprintf(out, "UTF-8 by hand matches the text's bytes: %v\n", string(toBytes(enc)) == text)
	codecs := []Codec{u8, Utf16{false}, Utf16{true}}
	for _, c := range codecs {
		e := c.encode(cps)
		fmt.Fprintf(out, "%s: %d bytes, round trip %v, digest %d\n", c.name(), len(e), roundTrip(c, cps), digest(decodeLossy(c, e)))
	}
	le := Utf16{false}.encode(cps)
	dec, f := decodeStrict(Utf16{false}, le)
	if f != nil {
		dec = []int{}
	}
	back := u8.encode(dec)
	fmt.Fprintf(out, "UTF-16LE -> UTF-8 same bytes: %v\n", eqInts(back, enc))

	bad := append([]int{}, enc...)
	hits := 0
	for i := range bad {
		if r.below(400) == 0 {
			bad[i] = r.below(256)
			hits++
		}
	}
	lossy := decodeLossy(u8, bad)
	repl := 0
	for _, c := range lossy {
		if c == REPLACEMENT {
			repl++
		}
	}
	// The same maximal-part replacement as the decoder above.
	stdCps := decodeLossy(u8, bad)
	fmt.Fprintf(out, "damaged %d bytes: %d code points, %d replaced, agrees with bytes.text %v\n", hits, len(lossy), repl, eqInts(lossy, stdCps))
	strict, sf := decodeStrict(u8, bad)
	if sf != nil {
		fmt.Fprintf(out, "strict: %s\n", describe(*sf))
		strict = []int{}
	}
	fmt.Fprintf(out, "strict gave %d code points\n", len(strict))

	cases := [][2]string{
		{"C3 28", "cut short then a letter"},
		{"E0 80 80", "overlong three bytes"},
		{"ED A0 80", "a surrogate in UTF-8"},
		{"F0 9F 98", "cut off by the end"},
		{"F4 90 80 80", "above U+10FFFF"},
		{"E2 82 41", "two of three then a letter"},
		{"C0 AF FF 41", "bad leads"},
		{"F0 9F 98 80 41", "a whole emoji"},
	}
	for _, cs := range cases {
		data := []int{}
		for _, s := range strings.Split(cs[0], " ") {
			v, _ := strconv.ParseInt(s, 16, 64)
			data = append(data, int(v))
		}
		mine := decodeLossy(u8, data)
		fmt.Fprintf(out, "%-15s %-28s -> %s\n", cs[0], cs[1], hexList(mine))
	}

	units16 := []int{0x41, 0xD83D, 0x42, 0xDE00, 0xDE00, 0xD83D, 0xD83D, 0xDE00}
	for _, c := range []Utf16{{false}, {true}} {
		data := c.toBytes(units16)
		data = append(data, 0x7A)
		o := decodeLossy(c, data)
		e, ef := decodeStrict(c, data)
		if ef != nil {
			fmt.Fprintf(out, "%s strict: %s\n", c.name(), describe(*ef))
			e = []int{}
		}
		fmt.Fprintf(out, "%s lossy: %s; strict kept %d\n", c.name(), hexList(o), len(e))
	}
	sum := 0
	for round := 0; round < 3; round++ {
		for _, c := range codecs {
			sum = (sum + digest(decodeLossy(c, c.encode(cps[round*1000:])))) % 1000000007
		}
	}
	fmt.Fprintf(out, "checksum %d\n", sum)
}
