package main

import (
	"fmt"
	"sort"
	"strings"
	"sync"
)

type Rgb struct{ r, g, b int }

func (c Rgb) at(ch int) int {
	switch ch {
	case 0:
		return c.r
	case 1:
		return c.g
	}
	return c.b
}
func (c Rgb) key() int { return c.r<<16 | c.g<<8 | c.b }

func dist2(a, b Rgb) int {
	dr, dg, db := a.r-b.r, a.g-b.g, a.b-b.b
	return 2*dr*dr + 4*dg*dg + 3*db*db
}

type entry struct {
	c Rgb
	n int
}
type Box struct{ colours []entry }

func imin(a, b int) int {
	if a < b {
		return a
	}
	return b
}
func imax(a, b int) int {
	if a > b {
		return a
	}
	return b
}
func clamp(x, lo, hi int) int { return imin(imax(x, lo), hi) }

func (b *Box) rng(ch int) int {
	lo, hi := 255, 0
	for _, e := range b.colours {
		lo = imin(lo, e.c.at(ch))
		hi = imax(hi, e.c.at(ch))
	}
	return hi - lo
}
func (b *Box) widest() (int, int) {
	bc, br := 0, -1
	for ch := 0; ch < 3; ch++ {
		r := b.rng(ch)
		if r > br {
			bc, br = ch, r
		}
	}
	return bc, br
}
func (b *Box) weight() int {
	s := 0
	for _, e := range b.colours {
		s += e.n
	}
	return s
}
func (b *Box) mean() Rgb {
	sr, sg, sb := 0, 0, 0
	w := b.weight()
	for _, e := range b.colours {
		sr += e.c.r * e.n
		sg += e.c.g * e.n
		sb += e.c.b * e.n
	}
	return Rgb{(sr + w/2) / w, (sg + w/2) / w, (sb + w/2) / w}
}
func (b *Box) split() (Box, Box) {
	ch, _ := b.widest()
	sorted := append([]entry(nil), b.colours...)
	sort.Slice(sorted, func(i, j int) bool {
		a, c := sorted[i].c.at(ch), sorted[j].c.at(ch)
		if a != c {
			return a < c
		}
		return sorted[i].c.key() < sorted[j].c.key()
	})
	half := b.weight() / 2
	acc, cut := 0, 1
	for i, e := range sorted {
		acc += e.n
		if acc >= half {
			cut = clamp(i+1, 1, len(sorted)-1)
			break
		}
	}
	return Box{sorted[:cut]}, Box{sorted[cut:]}
}

func medianCut(order []int, hist map[int]int, size int) []Rgb {
	var all []entry
	for _, k := range order {
		all = append(all, entry{Rgb{k >> 16, (k >> 8) & 255, k & 255}, hist[k]})
	}
	boxes := []Box{{all}}
	for len(boxes) < size {
		pick, score := -1, 0
		for i := range boxes {
			if len(boxes[i].colours) < 2 {
				continue
			}
			_, r := boxes[i].widest()
			s := r * boxes[i].weight()
			if s > score {
				score, pick = s, i
			}
		}
		if pick < 0 {
			break
		}
		lo, hi := boxes[pick].split()
		boxes[pick] = lo
		boxes = append(boxes, hi)
	}
	pal := make([]Rgb, len(boxes))
	for i := range boxes {
		pal[i] = boxes[i].mean()
	}
	return pal
}

func nearest(pal []Rgb, c Rgb) int {
	best, bd := 0, dist2(pal[0], c)
	for i := 1; i < len(pal); i++ {
		if d := dist2(pal[i], c); d < bd {
			bd, best = d, i
		}
	}
	return best
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

type disc struct {
	x, y, rad int
	col       Rgb
}

func picture(w, h int) []Rgb {
	rng := &Rng{99}
	var discs []disc
	for i := 0; i < 14; i++ {
		x := rng.next(w)
		y := rng.next(h)
		rad := 20 + rng.next(90)
		r := rng.next(256)
		g := rng.next(256)
		b := rng.next(256)
		discs = append(discs, disc{x, y, rad, Rgb{r, g, b}})
	}
	px := make([]Rgb, 0, w*h)
	for y := 0; y < h; y++ {
		for x := 0; x < w; x++ {
			c := Rgb{x * 255 / w, y * 255 / h, (x+y)*127/(w+h) + 64}
			if (x/24+y/24)%7 == 0 {
				c = Rgb{255 - c.r, c.b, c.g}
			}
			for _, d := range discs {
				ex, ey := x-d.x, y-d.y
				if ex*ex+ey*ey < d.rad*d.rad {
					c = Rgb{(c.r + 3*d.col.r) / 4, (c.g + 3*d.col.g) / 4, (c.b + 3*d.col.b) / 4}
				}
			}
			n := rng.next(17) - 8
			px = append(px, Rgb{clamp(c.r+n, 0, 255), clamp(c.g+n, 0, 255), clamp(c.b-n, 0, 255)})
		}
	}
	return px
}

func dither(px []Rgb, w, h int, pal []Rgb) []int {
	out := make([]int, w*h)
	cur := make([]int, (w+2)*3)
	next := make([]int, (w+2)*3)
	for y := 0; y < h; y++ {
		for x := 0; x < w; x++ {
			p := px[y*w+x]
			at := (x + 1) * 3
			want := Rgb{clamp(p.r+cur[at]/16, 0, 255), clamp(p.g+cur[at+1]/16, 0, 255), clamp(p.b+cur[at+2]/16, 0, 255)}
			i := nearest(pal, want)
			out[y*w+x] = i
			q := pal[i]
			errs := [3]int{want.r - q.r, want.g - q.g, want.b - q.b}
			for ch, e := range errs {
				cur[at+3+ch] += e * 7
				next[at-3+ch] += e * 3
				next[at+ch] += e * 5
				next[at+3+ch] += e
			}
		}
		cur = next
		next = make([]int, (w+2)*3)
	}
	return out
}

func ppm(w, h int, pal []Rgb, idx []int) []byte {
	data := []byte(fmt.Sprintf("P6\n%d %d\n255\n", w, h))
	for _, i := range idx {
		c := pal[i]
		data = append(data, byte(c.r), byte(c.g), byte(c.b))
	}
	return data
}

func fnv(b []byte) int {
	h := 2166136261
	for _, x := range b {
		h = ((h ^ int(x)) * 16777619) % 4294967296
	}
	return h
}

func mse(px, pal []Rgb, idx []int) int {
	e := 0
	for i, p := range px {
		e += dist2(p, pal[idx[i]])
	}
	return e / len(px)
}

func main() {
	w, h := 512, 384
	px := picture(w, h)
	hist := map[int]int{}
	var order []int
	for _, p := range px {
		k := p.key()
		if _, ok := hist[k]; !ok {
			order = append(order, k)
		}
		hist[k]++
	}
	fmt.Printf("%dx%d, %d distinct colours\n", w, h, len(hist))
	for _, size := range []int{8, 32} {
		pal := medianCut(order, hist, size)
		var hs []string
		for _, c := range pal[:4] {
			hs = append(hs, fmt.Sprintf("%06x", c.key()))
		}
		fmt.Printf("palette of %d: %s ...\n", len(pal), strings.Join(hs, " "))
		plain := make([]int, w*h)
		var wg sync.WaitGroup
		for y := 0; y < h; y++ {
			wg.Add(1)
			go func(y int) {
				defer wg.Done()
				for x := 0; x < w; x++ {
					plain[y*w+x] = nearest(pal, px[y*w+x])
				}
			}(y)
		}
		wg.Wait()
		dithered := dither(px, w, h, pal)
		for _, v := range []struct {
			name string
			idx  []int
		}{{"plain", plain}, {"dithered", dithered}} {
			img := ppm(w, h, pal, v.idx)
			used := map[int]bool{}
			for _, i := range v.idx {
				used[i] = true
			}
			fmt.Printf("  %-8s ppm %d bytes, fnv %d, error %d, %d entries used\n", v.name, len(img), fnv(img), mse(px, pal, v.idx), len(used))
		}
	}
}
