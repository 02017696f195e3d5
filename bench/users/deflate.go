package main

import (
	"bytes"
	"compress/flate"
	"fmt"
	"hash/crc32"
	"io"
	"strings"
)

var lenBase = []int{3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258}
var lenExtra = []int{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0}
var distBase = []int{1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073,
	4097, 6145, 8193, 12289, 16385, 24577}
var distExtra = []int{0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13}
var clOrder = []int{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15}

type Tables struct{ lenCode, distCode []int }

func tables() Tables {
	lc := make([]int, 259)
	for c := 0; c < 29; c++ {
		end := 259
		if c != 28 {
			end = lenBase[c+1]
		}
		for l := lenBase[c]; l < end; l++ {
			lc[l] = c
		}
	}
	lc[258] = 28
	dc := make([]int, 32769)
	for c := 0; c < 30; c++ {
		end := 32769
		if c != 29 {
			end = distBase[c+1]
		}
		for d := distBase[c]; d < end; d++ {
			dc[d] = c
		}
	}
	return Tables{lc, dc}
}

type BitWriter struct {
	out []byte
	acc uint64
	n   uint
}

func (w *BitWriter) put(v int, bits int) {
	w.acc |= uint64(v) << w.n
	w.n += uint(bits)
	for w.n >= 8 {
		w.out = append(w.out, byte(w.acc))
		w.acc >>= 8
		w.n -= 8
	}
}

func (w *BitWriter) finish() {
	if w.n > 0 {
		w.out = append(w.out, byte(w.acc))
	}
	w.acc, w.n = 0, 0
}

func codeLengths(freq []int, limit int) []int {
	f := append([]int(nil), freq...)
	used := 0
	for _, x := range f {
		if x > 0 {
			used++
		}
	}
	for k := 0; used < 2; k++ {
		if f[k] == 0 {
			f[k] = 1
			used++
		}
	}
	for {
		weight := []int{}
		parent := []int{}
		live := []int{}
		for _, x := range f {
			weight = append(weight, x)
			parent = append(parent, -1)
		}
		for i, x := range f {
			if x > 0 {
				live = append(live, i)
			}
		}
		for len(live) > 1 {
			a, b := 0, 1
			if weight[live[b]] < weight[live[a]] {
				a, b = 1, 0
			}
			for j := 2; j < len(live); j++ {
				w := weight[live[j]]
				if w < weight[live[a]] {
					b = a
					a = j
				} else if w < weight[live[b]] {
					b = j
				}
			}
			na, nb := live[a], live[b]
			node := len(weight)
			weight = append(weight, weight[na]+weight[nb])
			parent = append(parent, -1)
			parent[na] = node
			parent[nb] = node
			hi, lo := a, b
			if a < b {
				hi, lo = b, a
			}
			live = append(live[:hi], live[hi+1:]...)
			live = append(live[:lo], live[lo+1:]...)
			live = append(live, node)
		}
		lens := make([]int, len(f))
		longest := 0
		for i := range f {
			if f[i] > 0 {
				d := 0
				at := i
				for parent[at] >= 0 {
					at = parent[at]
					d++
				}
				lens[i] = d
				if d > longest {
					longest = d
				}
			}
		}
		if longest <= limit {
			return lens
		}
		for i := range f {
			if f[i] > 0 {
				f[i] = (f[i] + 1) / 2
			}
		}
	}
}

func reverseBits(code, n int) int {
	r := 0
	for k := 0; k < n; k++ {
		r = r<<1 | code&1
		code >>= 1
	}
	return r
}

func canonical(lens []int) []int {
	count := make([]int, 16)
	for _, l := range lens {
		count[l]++
	}
	count[0] = 0
	next := make([]int, 16)
	code := 0
	for bits := 1; bits < 16; bits++ {
		code = (code + count[bits-1]) << 1
		next[bits] = code
	}
	codes := make([]int, len(lens))
	for i, l := range lens {
		if l > 0 {
			codes[i] = reverseBits(next[l], l)
			next[l]++
		}
	}
	return codes
}

type Tokens struct{ lens, vals []int }

func lz77(d []byte, from, to int, head, prev []int) Tokens {
	toks := Tokens{}
	i := from
	for i < to {
		best, dist := 0, 0
		if i+2 < len(d) {
			h := (int(d[i])<<10 ^ int(d[i+1])<<5 ^ int(d[i+2])) & 32767
			cand := head[h]
			steps := 0
			limit := 258
			if to-i < 258 {
				limit = to - i
			}
			for cand >= 0 && i-cand <= 32768 && steps < 32 {
				if d[cand+best] == d[i+best] {
					n := 0
					for n < limit && d[cand+n] == d[i+n] {
						n++
					}
					if n > best {
						best = n
						dist = i - cand
						if n == limit {
							break
						}
					}
				}
				cand = prev[cand&32767]
				steps++
			}
		}
		step := 1
		if best >= 3 {
			step = best
			toks.lens = append(toks.lens, best)
			toks.vals = append(toks.vals, dist)
		} else {
			toks.lens = append(toks.lens, 0)
			toks.vals = append(toks.vals, int(d[i]))
		}
		for k := i; k < i+step; k++ {
			if k+2 < len(d) {
				h := (int(d[k])<<10 ^ int(d[k+1])<<5 ^ int(d[k+2])) & 32767
				prev[k&32767] = head[h]
				head[h] = k
			}
		}
		i += step
	}
	return toks
}

func writeBlock(toks Tokens, last bool, t Tables, w *BitWriter) {
	lf := make([]int, 286)
	df := make([]int, 30)
	for j := range toks.lens {
		l := toks.lens[j]
		if l == 0 {
			lf[toks.vals[j]]++
		} else {
			lf[257+t.lenCode[l]]++
			df[t.distCode[toks.vals[j]]]++
		}
	}
	lf[256]++
	llens := codeLengths(lf, 15)
	dlens := codeLengths(df, 15)
	lcodes := canonical(llens)
	dcodes := canonical(dlens)
	nlit := 286
	for nlit > 257 && llens[nlit-1] == 0 {
		nlit--
	}
	ndist := 30
	for ndist > 1 && dlens[ndist-1] == 0 {
		ndist--
	}
	all := []int{}
	all = append(all, llens[:nlit]...)
	all = append(all, dlens[:ndist]...)
	syms := []int{}
	extra := []int{}
	i := 0
	for i < len(all) {
		v := all[i]
		run := 1
		for i+run < len(all) && all[i+run] == v {
			run++
		}
		if v == 0 && run >= 11 {
			r := min(run, 138)
			syms = append(syms, 18)
			extra = append(extra, r-11)
			i += r
		} else if v == 0 && run >= 3 {
			r := min(run, 10)
			syms = append(syms, 17)
			extra = append(extra, r-3)
			i += r
		} else if v != 0 && run >= 4 {
			syms = append(syms, v)
			extra = append(extra, 0)
			left := run - 1
			for left >= 3 {
				r := min(left, 6)
				syms = append(syms, 16)
				extra = append(extra, r-3)
				left -= r
			}
			i += run - left
		} else {
			syms = append(syms, v)
			extra = append(extra, 0)
			i++
		}
	}
	cf := make([]int, 19)
	for _, s := range syms {
		cf[s]++
	}
	clens := codeLengths(cf, 7)
	ccodes := canonical(clens)
	ncl := 19
	for ncl > 4 && clens[clOrder[ncl-1]] == 0 {
		ncl--
	}
	if last {
		w.put(1, 1)
	} else {
		w.put(0, 1)
	}
	w.put(2, 2)
	w.put(nlit-257, 5)
	w.put(ndist-1, 5)
	w.put(ncl-4, 4)
	for k := 0; k < ncl; k++ {
		w.put(clens[clOrder[k]], 3)
	}
	for k, s := range syms {
		w.put(ccodes[s], clens[s])
		switch s {
		case 16:
			w.put(extra[k], 2)
		case 17:
			w.put(extra[k], 3)
		case 18:
			w.put(extra[k], 7)
		}
	}
	for j := range toks.lens {
		l := toks.lens[j]
		if l == 0 {
			v := toks.vals[j]
			w.put(lcodes[v], llens[v])
		} else {
			c := t.lenCode[l]
			w.put(lcodes[257+c], llens[257+c])
			w.put(l-lenBase[c], lenExtra[c])
			dist := toks.vals[j]
			dc := t.distCode[dist]
			w.put(dcodes[dc], dlens[dc])
			w.put(dist-distBase[dc], distExtra[dc])
		}
	}
	w.put(lcodes[256], llens[256])
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func deflate(d []byte, t Tables) []byte {
	w := &BitWriter{}
	head := make([]int, 32768)
	prev := make([]int, 32768)
	for i := range head {
		head[i], prev[i] = -1, -1
	}
	block := 65536
	at := 0
	for at < len(d) || at == 0 {
		end := len(d)
		if len(d)-at > block {
			end = at + block
		}
		toks := lz77(d, at, end, head, prev)
		writeBlock(toks, end == len(d), t, w)
		at = end
		if len(d) == 0 {
			break
		}
	}
	w.finish()
	return w.out
}

type BitReader struct {
	data []byte
	pos  int
	acc  uint64
	n    uint
}

func (r *BitReader) bits(want int) int {
	for r.n < uint(want) {
		r.acc |= uint64(r.data[r.pos]) << r.n
		r.pos++
		r.n += 8
	}
	v := int(r.acc & (1<<uint(want) - 1))
	r.acc >>= uint(want)
	r.n -= uint(want)
	return v
}

type Decoder struct{ count, symbol []int }

func decoder(lens []int) Decoder {
	count := make([]int, 16)
	for _, l := range lens {
		count[l]++
	}
	offs := make([]int, 16)
	for l := 1; l < 15; l++ {
		offs[l+1] = offs[l] + count[l]
	}
	symbol := make([]int, len(lens))
	for s, l := range lens {
		if l != 0 {
			symbol[offs[l]] = s
			offs[l]++
		}
	}
	return Decoder{count, symbol}
}

func decodeSym(r *BitReader, h Decoder) int {
	code, first, index := 0, 0, 0
	for l := 1; l < 16; l++ {
		code |= r.bits(1)
		c := h.count[l]
		if code-c < first {
			return h.symbol[index+(code-first)]
		}
		index += c
		first = (first + c) << 1
		code <<= 1
	}
	return -1
}

func inflate(data []byte) []byte {
	r := &BitReader{data: data}
	out := []byte{}
	last := 0
	for last == 0 {
		last = r.bits(1)
		kind := r.bits(2)
		if kind == 0 {
			r.acc, r.n = 0, 0
			n := int(r.data[r.pos]) | int(r.data[r.pos+1])<<8
			r.pos += 4
			for k := 0; k < n; k++ {
				out = append(out, r.data[r.pos+k])
			}
			r.pos += n
			continue
		}
		var llens, dlens []int
		if kind == 1 {
			for s := 0; s < 288; s++ {
				switch {
				case s < 144:
					llens = append(llens, 8)
				case s < 256:
					llens = append(llens, 9)
				case s < 280:
					llens = append(llens, 7)
				default:
					llens = append(llens, 8)
				}
			}
			for s := 0; s < 30; s++ {
				dlens = append(dlens, 5)
			}
		} else {
			nlit := r.bits(5) + 257
			ndist := r.bits(5) + 1
			ncl := r.bits(4) + 4
			clens := make([]int, 19)
			for k := 0; k < ncl; k++ {
				clens[clOrder[k]] = r.bits(3)
			}
			ch := decoder(clens)
			all := []int{}
			for len(all) < nlit+ndist {
				s := decodeSym(r, ch)
				switch {
				case s < 16:
					all = append(all, s)
				case s == 16:
					v := all[len(all)-1]
					for k := 3 + r.bits(2); k > 0; k-- {
						all = append(all, v)
					}
				case s == 17:
					for k := 3 + r.bits(3); k > 0; k-- {
						all = append(all, 0)
					}
				default:
					for k := 11 + r.bits(7); k > 0; k-- {
						all = append(all, 0)
					}
				}
			}
			llens = all[:nlit]
			dlens = all[nlit : nlit+ndist]
		}
		lh := decoder(llens)
		dh := decoder(dlens)
		for {
			s := decodeSym(r, lh)
			if s < 256 {
				out = append(out, byte(s))
			} else if s == 256 {
				break
			} else {
				c := s - 257
				l := lenBase[c] + r.bits(lenExtra[c])
				dc := decodeSym(r, dh)
				dist := distBase[dc] + r.bits(distExtra[dc])
				from := len(out) - dist
				for k := 0; k < l; k++ {
					out = append(out, out[from+k])
				}
			}
		}
	}
	return out
}

func text(n int) []byte {
	syll := []string{"ka", "lo", "mi", "ne", "ru", "ta", "shi", "on", "el", "ba", "zu", "qua", "dor", "fen"}
	seed := 12345
	words := []string{}
	for i := 0; i < 1500; i++ {
		parts := []string{}
		seed = (seed*1103515245 + 12345) % 2147483648
		nparts := 1 + (seed>>16)%4
		for k := 0; k < nparts; k++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			parts = append(parts, syll[(seed>>16)%len(syll)])
		}
		words = append(words, strings.Join(parts, ""))
	}
	out := []byte{}
	line := 0
	for len(out) < n {
		line++
		seed = (seed*1103515245 + 12345) % 2147483648
		ws := []string{}
		nwords := 4 + (seed>>16)%9
		for k := 0; k < nwords; k++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			r := (seed >> 16) % 1000
			idx := (seed >> 8) % 1500
			if r < 600 {
				idx = r % 40
			} else if r < 900 {
				idx = r % 300
			}
			ws = append(ws, words[idx])
		}
		out = append(out, fmt.Sprintf("%d: %s.\n", line, strings.Join(ws, " "))...)
	}
	return out
}

func main() {
	t := tables()
	for _, n := range []int{0, 1, 100, 3000000} {
		d := text(n)
		packed := deflate(d, t)
		back := inflate(packed)
		stdBack, err := io.ReadAll(flate.NewReader(bytes.NewReader(packed)))
		if err != nil {
			stdBack = nil
		}
		var buf bytes.Buffer
		fw, _ := flate.NewWriter(&buf, flate.DefaultCompression)
		fw.Write(d)
		fw.Close()
		ownOfStd := inflate(buf.Bytes())
		fmt.Printf("%d bytes -> %d (crc %08x): inflate %v, std inflate %v, std deflate read back %v\n", len(d), len(packed),
			crc32.ChecksumIEEE(packed), bytes.Equal(back, d), bytes.Equal(stdBack, d), bytes.Equal(ownOfStd, d))
	}
}
