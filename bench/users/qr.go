package main

import (
	"bytes"
	"fmt"
	"os"
	"strconv"
	"strings"
)

var blocksOf = [][3]int{{0, 0, 0}, {10, 1, 16}, {16, 1, 28}, {26, 1, 44}, {18, 2, 32}, {24, 2, 43}, {16, 4, 27}}

type Gf struct{ exp, log []int }

func newGf() *Gf {
	g := &Gf{make([]int, 512), make([]int, 256)}
	x := 1
	for i := 0; i < 255; i++ {
		g.exp[i] = x
		g.log[x] = i
		x <<= 1
		if x >= 256 {
			x ^= 285
		}
	}
	for i := 255; i < 512; i++ {
		g.exp[i] = g.exp[i-255]
	}
	return g
}

func (g *Gf) mul(a, b int) int {
	if a == 0 || b == 0 {
		return 0
	}
	return g.exp[g.log[a]+g.log[b]]
}

func (g *Gf) generator(n int) []int {
	p := []int{1}
	for i := 0; i < n; i++ {
		next := make([]int, len(p)+1)
		for j, c := range p {
			next[j] ^= c
			next[j+1] ^= g.mul(c, g.exp[i])
		}
		p = next
	}
	return p
}

func (g *Gf) remainder(data, gen []int) []int {
	n := len(gen) - 1
	r := make([]int, n)
	for _, d := range data {
		f := d ^ r[0]
		r = append(r[1:], 0)
		if f != 0 {
			for j := 0; j < n; j++ {
				r[j] ^= g.mul(gen[j+1], f)
			}
		}
	}
	return r
}

func (g *Gf) syndromesZero(cw []int, n int) bool {
	for i := 0; i < n; i++ {
		s := 0
		for _, c := range cw {
			s = g.mul(s, g.exp[i]) ^ c
		}
		if s != 0 {
			return false
		}
	}
	return true
}

type Symbol struct {
	size  int
	dark  []int
	fixed []bool
}

func (s *Symbol) set(x, y, v int) {
	s.dark[y*s.size+x] = v
	s.fixed[y*s.size+x] = true
}

func (s *Symbol) at(x, y int) int { return s.dark[y*s.size+x] }

func (s *Symbol) clone() *Symbol {
	return &Symbol{s.size, append([]int{}, s.dark...), append([]bool{}, s.fixed...)}
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}

func b2i(b bool) int {
	if b {
		return 1
	}
	return 0
}

func symbol(version int) *Symbol {
	size := 17 + 4*version
	s := &Symbol{size, make([]int, size*size), make([]bool, size*size)}
	for i := 0; i < size; i++ {
		s.set(6, i, b2i(i%2 == 0))
		s.set(i, 6, b2i(i%2 == 0))
	}
	for _, c := range [][2]int{{3, 3}, {size - 4, 3}, {3, size - 4}} {
		for dy := -4; dy <= 4; dy++ {
			for dx := -4; dx <= 4; dx++ {
				x, y := c[0]+dx, c[1]+dy
				if x >= 0 && x < size && y >= 0 && y < size {
					d := max(abs(dx), abs(dy))
					s.set(x, y, b2i(d != 2 && d != 4))
				}
			}
		}
	}
	if version >= 2 {
		c := size - 7
		for dy := -2; dy <= 2; dy++ {
			for dx := -2; dx <= 2; dx++ {
				s.set(c+dx, c+dy, b2i(max(abs(dx), abs(dy)) != 1))
			}
		}
	}
	for i := 0; i < 9; i++ {
		if i != 6 {
			s.set(8, i, 0)
			s.set(i, 8, 0)
		}
	}
	for i := 0; i < 8; i++ {
		s.set(size-1-i, 8, 0)
		s.set(8, size-1-i, 0)
	}
	s.set(8, size-8, 1)
	return s
}

func formatBits(mask int) int {
	rem := mask
	for i := 0; i < 10; i++ {
		rem = (rem << 1) ^ ((rem >> 9) * 1335)
	}
	return ((mask << 10) | rem) ^ 21522
}

func (s *Symbol) putFormat(mask int) {
	bits := formatBits(mask)
	size := s.size
	bit := func(i int) int { return (bits >> i) & 1 }
	for i := 0; i < 6; i++ {
		s.set(8, i, bit(i))
	}
	s.set(8, 7, bit(6))
	s.set(8, 8, bit(7))
	s.set(7, 8, bit(8))
	for i := 9; i < 15; i++ {
		s.set(14-i, 8, bit(i))
	}
	for i := 0; i < 8; i++ {
		s.set(size-1-i, 8, bit(i))
	}
	for i := 8; i < 15; i++ {
		s.set(8, size-15+i, bit(i))
	}
	s.set(8, size-8, 1)
}

func zigzag(s *Symbol) []int {
	size := s.size
	order := []int{}
	for right := size - 1; right >= 1; right -= 2 {
		if right == 6 {
			right = 5
		}
		upward := ((right + 1) & 2) == 0
		for vert := 0; vert < size; vert++ {
			y := vert
			if upward {
				y = size - 1 - vert
			}
			for j := 0; j < 2; j++ {
				x := right - j
				if !s.fixed[y*size+x] {
					order = append(order, y*size+x)
				}
			}
		}
	}
	return order
}

func masked(mask, x, y int) bool {
	switch mask {
	case 0:
		return (x+y)%2 == 0
	case 1:
		return y%2 == 0
	case 2:
		return x%3 == 0
	case 3:
		return (x+y)%3 == 0
	case 4:
		return (x/3+y/2)%2 == 0
	case 5:
		return x*y%2+x*y%3 == 0
	case 6:
		return (x*y%2+x*y%3)%2 == 0
	}
	return ((x+y)%2+x*y%3)%2 == 0
}

var finderFwd = []int{1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0}
var finderBack = []int{0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1}

func penalty(s *Symbol) int {
	n := s.size
	p := 0
	get := func(pass, a, b int) int {
		if pass == 0 {
			return s.at(b, a)
		}
		return s.at(a, b)
	}
	for pass := 0; pass < 2; pass++ {
		for a := 0; a < n; a++ {
			run := 1
			for b := 1; b < n; b++ {
				if get(pass, a, b) == get(pass, a, b-1) {
					run++
					if run == 5 {
						p += 3
					} else if run > 5 {
						p++
					}
				} else {
					run = 1
				}
			}
			for b := 0; b < n-10; b++ {
				fwd, back := true, true
				for k := 0; k < 11; k++ {
					v := get(pass, a, b+k)
					if v != finderFwd[k] {
						fwd = false
					}
					if v != finderBack[k] {
						back = false
					}
				}
				if fwd {
					p += 40
				}
				if back {
					p += 40
				}
			}
		}
	}
	dark := 0
	for y := 0; y < n; y++ {
		for x := 0; x < n; x++ {
			c := s.at(x, y)
			dark += c
			if x+1 < n && y+1 < n && c == s.at(x+1, y) && c == s.at(x, y+1) && c == s.at(x+1, y+1) {
				p += 3
			}
		}
	}
	total := n * n
	return p + 10*(abs(dark*100-50*total)/(5*total))
}

func codewords(g *Gf, msg []byte, version int) []int {
	ec, blocks, per := blocksOf[version][0], blocksOf[version][1], blocksOf[version][2]
	capacity := blocks * per
	bits := []int{}
	put := func(v, n int) {
		for i := 0; i < n; i++ {
			bits = append(bits, (v>>(n-1-i))&1)
		}
	}
	put(4, 4)
	put(len(msg), 8)
	for _, b := range msg {
		put(int(b), 8)
	}
	term := capacity*8 - len(bits)
	if term > 4 {
		term = 4
	}
	for i := 0; i < term; i++ {
		bits = append(bits, 0)
	}
	for len(bits)%8 != 0 {
		bits = append(bits, 0)
	}
	data := []int{}
	for i := 0; i < len(bits)/8; i++ {
		v := 0
		for k := 0; k < 8; k++ {
			v = (v << 1) | bits[i*8+k]
		}
		data = append(data, v)
	}
	pad := 236
	for len(data) < capacity {
		data = append(data, pad)
		if pad == 236 {
			pad = 17
		} else {
			pad = 236
		}
	}
	gen := g.generator(ec)
	datas, checks := [][]int{}, [][]int{}
	for b := 0; b < blocks; b++ {
		d := data[b*per : (b+1)*per]
		datas = append(datas, d)
		checks = append(checks, g.remainder(d, gen))
	}
	out := []int{}
	for i := 0; i < per; i++ {
		for _, d := range datas {
			out = append(out, d[i])
		}
	}
	for i := 0; i < ec; i++ {
		for _, c := range checks {
			out = append(out, c[i])
		}
	}
	return out
}

func encode(g *Gf, msg []byte) (*Symbol, int, int) {
	version := 1
	for blocksOf[version][1]*blocksOf[version][2] < len(msg)+2 {
		version++
	}
	cw := codewords(g, msg, version)
	base := symbol(version)
	order := zigzag(base)
	placed := base.clone()
	for i, at := range order {
		if i < len(cw)*8 {
			placed.dark[at] = (cw[i/8] >> (7 - i%8)) & 1
		}
	}
	best, bestMask, bestPen := base, -1, 0
	for mask := 0; mask < 8; mask++ {
		s := placed.clone()
		for _, at := range order {
			if masked(mask, at%s.size, at/s.size) {
				s.dark[at] ^= 1
			}
		}
		s.putFormat(mask)
		pen := penalty(s)
		if bestMask < 0 || pen < bestPen {
			best, bestMask, bestPen = s, mask, pen
		}
	}
	return best, version, bestMask
}

func read(g *Gf, s *Symbol) ([]byte, string) {
	size := s.size
	version := (size - 17) / 4
	bits := 0
	for i := 0; i < 6; i++ {
		bits |= s.at(8, i) << i
	}
	bits |= s.at(8, 7)<<6 | s.at(8, 8)<<7 | s.at(7, 8)<<8
	for i := 9; i < 15; i++ {
		bits |= s.at(14-i, 8) << i
	}
	mask := -1
	for m := 0; m < 8; m++ {
		if formatBits(m) == bits {
			mask = m
		}
	}
	if mask < 0 {
		return nil, fmt.Sprintf("format bits %d match no mask at level M", bits)
	}
	order := zigzag(symbol(version))
	ec, blocks, per := blocksOf[version][0], blocksOf[version][1], blocksOf[version][2]
	total := blocks * (ec + per)
	cw := make([]int, total)
	for i := 0; i < total*8; i++ {
		at := order[i]
		v := s.dark[at]
		if masked(mask, at%size, at/size) {
			v ^= 1
		}
		cw[i/8] |= v << (7 - i%8)
	}
	data := []int{}
	for b := 0; b < blocks; b++ {
		block := []int{}
		for i := 0; i < per; i++ {
			block = append(block, cw[i*blocks+b])
		}
		for i := 0; i < ec; i++ {
			block = append(block, cw[blocks*per+i*blocks+b])
		}
		if !g.syndromesZero(block, ec) {
			return nil, fmt.Sprintf("block %d fails its syndromes", b)
		}
		data = append(data, block[:per]...)
	}
	if data[0]>>4 != 4 {
		return nil, fmt.Sprintf("mode %d is not bytes", data[0]>>4)
	}
	n := (data[0]&15)<<4 | data[1]>>4
	out := []byte{}
	for i := 0; i < n; i++ {
		out = append(out, byte((data[1+i]&15)<<4|data[2+i]>>4))
	}
	return out, ""
}

func verdict(g *Gf, s *Symbol) string {
	back, e := read(g, s)
	if e != "" {
		return e
	}
	return fmt.Sprintf("read %d bytes", len(back))
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

func list(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = strconv.Itoa(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	count := 600
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			count = v
		}
	}
	g := newGf()
	r := &Rng{12}
	byVersion := make([]int, 7)
	byMask := make([]int, 8)
	sum, readBack := 0, 0
	alphabet := "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 :/.-"
	for k := 0; k < count; k++ {
		msg := "HELLO WORLD"
		if k != 0 {
			n := 1 + r.next(100)
			idx := make([]int, n)
			for i := range idx {
				idx[i] = r.next(len(alphabet))
			}
			var sb strings.Builder
			for _, c := range idx {
				sb.WriteByte(alphabet[c])
			}
			msg = sb.String()
		}
		in := []byte(msg)
		s, version, mask := encode(g, in)
		byVersion[version]++
		byMask[mask]++
		for i, d := range s.dark {
			sum = (sum*3 + d + i%7) % 1000000007
		}
		back, e := read(g, s)
		if e != "" {
			fmt.Printf("message %d: %s\n", k, e)
			continue
		}
		if bytes.Equal(back, in) {
			readBack++
		}
		if k == 0 {
			fmt.Printf("\"%s\": version %d, mask %d, %dx%d\n", msg, version, mask, s.size, s.size)
			for y := 0; y < s.size; y++ {
				var sb strings.Builder
				for x := 0; x < s.size; x++ {
					if s.at(x, y) == 1 {
						sb.WriteByte('#')
					} else {
						sb.WriteByte('.')
					}
				}
				fmt.Println(sb.String())
			}
			hurt := s.clone()
			hurt.dark[s.size*(s.size-1)-3] ^= 1
			fmt.Printf("one module flipped: %s\n", verdict(g, hurt))
			blank := s.clone()
			blank.dark[8*s.size+2] ^= 1
			fmt.Printf("format bit flipped: %s\n", verdict(g, blank))
		}
	}
	fmt.Printf("%d messages, read back %d, versions %s, masks %s, checksum %d\n", count, readBack, list(byVersion[1:]), list(byMask), sum)
}
