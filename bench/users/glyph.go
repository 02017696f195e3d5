package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
)

const SUB = 16

type Pt struct{ x, y float64 }

func mid(a, b Pt) Pt { return Pt{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5} }

type Seg struct {
	quad     bool
	ctrl, to Pt
}
type Contour struct {
	start Pt
	segs  []Seg
}
type Glyph struct {
	advance  float64
	contours []Contour
}
type PathError struct {
	letter string
	at     int
	what   string
}

func number(words []string, i int, letter string) (float64, *PathError) {
	if i >= len(words) {
		return 0, &PathError{letter, i, "a number after the end"}
	}
	v, err := strconv.ParseFloat(words[i], 64)
	if err != nil {
		return 0, &PathError{letter, i, "a number, not `" + words[i] + "`"}
	}
	return v, nil
}
func point(words []string, i int, letter string) (Pt, *PathError) {
	x, e := number(words, i, letter)
	if e != nil {
		return Pt{}, e
	}
	y, e := number(words, i+1, letter)
	if e != nil {
		return Pt{}, e
	}
	return Pt{x, y}, nil
}

func parsePath(letter string, advance float64, text string) (Glyph, *PathError) {
	words := strings.Fields(text)
	contours := []Contour{}
	cur := Contour{}
	open := false
	i := 0
	for i < len(words) {
		switch {
		case words[i] == "M":
			p, e := point(words, i+1, letter)
			if e != nil {
				return Glyph{}, e
			}
			cur = Contour{p, nil}
			open = true
			i += 3
		case words[i] == "L" && open:
			p, e := point(words, i+1, letter)
			if e != nil {
				return Glyph{}, e
			}
			cur.segs = append(cur.segs, Seg{false, Pt{}, p})
			i += 3
		case words[i] == "Q" && open:
			c, e := point(words, i+1, letter)
			if e != nil {
				return Glyph{}, e
			}
			p, e := point(words, i+3, letter)
			if e != nil {
				return Glyph{}, e
			}
			cur.segs = append(cur.segs, Seg{true, c, p})
			i += 5
		case words[i] == "Z" && open:
			contours = append(contours, cur)
			open = false
			i++
		default:
			w := words[i]
			if open {
				return Glyph{}, &PathError{letter, i, "a command, not `" + w + "`"}
			}
			return Glyph{}, &PathError{letter, i, "`M` before `" + w + "`"}
		}
	}
	if open {
		return Glyph{}, &PathError{letter, i, "`Z` at the end"}
	}
	return Glyph{advance, contours}, nil
}

type Edge struct {
	x0, y0, x1, y1 float64
	dir            int
}

func (e Edge) xAt(y float64) float64 { return e.x0 + (y-e.y0)*(e.x1-e.x0)/(e.y1-e.y0) }

func addEdge(edges *[]Edge, a, b Pt) {
	if a.y == b.y {
		return
	}
	if a.y < b.y {
		*edges = append(*edges, Edge{a.x, a.y, b.x, b.y, 1})
	} else {
		*edges = append(*edges, Edge{b.x, b.y, a.x, a.y, -1})
	}
}

func flatten(edges *[]Edge, a, c, b Pt, tol float64, depth int) {
	m := mid(a, b)
	dx := c.x - m.x
	dy := c.y - m.y
	if depth >= 10 || dx*dx+dy*dy <= tol*tol {
		addEdge(edges, a, b)
		return
	}
	ac := mid(a, c)
	cb := mid(c, b)
	at := mid(ac, cb)
	flatten(edges, a, ac, at, tol, depth+1)
	flatten(edges, at, cb, b, tol, depth+1)
}

type Place struct{ x, y, scale float64 }

func (p Place) m(q Pt) Pt { return Pt{p.x + q.x*p.scale, p.y - q.y*p.scale} }

func outline(g Glyph, at Place) []Edge {
	edges := []Edge{}
	for _, c := range g.contours {
		pen := at.m(c.start)
		for _, s := range c.segs {
			q := at.m(s.to)
			if s.quad {
				flatten(&edges, pen, at.m(s.ctrl), q, 0.1, 0)
			} else {
				addEdge(&edges, pen, q)
			}
			pen = q
		}
		addEdge(&edges, pen, at.m(c.start))
	}
	return edges
}

type Image struct {
	w, h  int
	cover []float64
}
type Cross struct {
	x   float64
	dir int
}

func (img *Image) span(row int, a, b, weight float64) {
	lo := math.Max(a, 0)
	hi := math.Min(b, float64(img.w))
	if hi <= lo {
		return
	}
	first := int(math.Floor(lo))
	last := int(math.Floor(hi))
	base := row * img.w
	if first == last {
		img.cover[base+first] += (hi - lo) * weight
		return
	}
	img.cover[base+first] += (float64(first) + 1.0 - lo) * weight
	for x := first + 1; x < last; x++ {
		img.cover[base+x] += weight
	}
	if last < img.w {
		img.cover[base+last] += (hi - float64(last)) * weight
	}
}

func (img *Image) fill(edges []Edge) {
	if len(edges) == 0 {
		return
	}
	top, bottom := edges[0].y0, edges[0].y1
	for _, e := range edges {
		top = math.Min(top, e.y0)
		bottom = math.Max(bottom, e.y1)
	}
	weight := 1.0 / float64(SUB)
	r0 := int(math.Floor(top))
	if r0 < 0 {
		r0 = 0
	}
	r1 := int(math.Floor(bottom)) + 1
	if r1 > img.h {
		r1 = img.h
	}
	for row := r0; row < r1; row++ {
		for s := 0; s < SUB; s++ {
			y := float64(row) + (float64(s)+0.5)*weight
			xs := []Cross{}
			for _, e := range edges {
				if e.y0 <= y && y < e.y1 {
					xs = append(xs, Cross{e.xAt(y), e.dir})
				}
			}
			sort.SliceStable(xs, func(a, b int) bool { return xs[a].x < xs[b].x })
			wind := 0
			for i := range xs {
				before := wind
				wind += xs[i].dir
				if before == 0 && wind != 0 {
					j := i + 1
					w := wind
					for j < len(xs) {
						w += xs[j].dir
						if w == 0 {
							break
						}
						j++
					}
					if j < len(xs) {
						img.span(row, xs[i].x, xs[j].x, weight)
					}
				}
			}
		}
	}
}

func (img *Image) grey(i int) int {
	v := math.Min(img.cover[i], 1.0)
	return 255 - int(math.Floor(v*255.0+0.5))
}

func (img *Image) pgm() []byte {
	out := []byte(fmt.Sprintf("P5\n%d %d\n255\n", img.w, img.h))
	for i := 0; i < img.w*img.h; i++ {
		out = append(out, byte(img.grey(i)))
	}
	return out
}

type entry struct {
	letter string
	adv    float64
	text   string
}

func font() map[string]Glyph {
	paths := []entry{
		{"O", 720.0, "M 360 -10 Q 40 -10 40 350 Q 40 710 360 710 Q 680 710 680 350 Q 680 -10 360 -10 Z M 360 90 Q 580 90 580 350 Q 580 610 360 610 Q 140 610 140 350 Q 140 90 360 90 Z"},
		{"I", 300.0, "M 100 0 L 200 0 L 200 700 L 100 700 Z"},
		{"L", 560.0, "M 80 0 L 520 0 L 520 100 L 180 100 L 180 700 L 80 700 Z"},
		{"T", 620.0, "M 260 0 L 360 0 L 360 600 L 600 600 L 600 700 L 20 700 L 20 600 L 260 600 Z"},
		{"V", 680.0, "M 290 0 L 390 0 L 670 700 L 560 700 L 340 130 L 120 700 L 10 700 Z"},
		{"A", 700.0, "M 10 0 L 120 0 L 185 190 L 515 190 L 580 0 L 690 0 L 410 700 L 290 700 Z M 220 290 L 350 600 L 480 290 Z"},
		{"D", 680.0, "M 80 0 L 300 0 Q 640 0 640 350 Q 640 700 300 700 L 80 700 Z M 180 100 L 180 600 L 300 600 Q 540 600 540 350 Q 540 100 300 100 Z"},
		{"C", 660.0, "M 620 560 Q 540 710 360 710 Q 40 710 40 350 Q 40 -10 360 -10 Q 540 -10 620 140 L 530 190 Q 470 90 360 90 Q 140 90 140 350 Q 140 610 360 610 Q 470 610 530 510 Z"},
		{"S", 600.0, "M 60 120 Q 160 -10 310 -10 Q 560 -10 560 190 Q 560 330 330 390 Q 170 430 170 520 Q 170 610 300 610 Q 420 610 480 520 L 560 580 Q 470 710 300 710 Q 70 710 70 520 Q 70 370 290 310 Q 460 265 460 190 Q 460 90 310 90 Q 200 90 140 180 Z"},
		{"Y", 660.0, "M 280 0 L 380 0 L 380 300 L 650 700 L 540 700 L 330 380 L 120 700 L 10 700 L 280 300 Z"},
		{"Z", 620.0, "M 40 0 L 580 0 L 580 100 L 170 100 L 580 620 L 580 700 L 60 700 L 60 600 L 440 600 L 40 90 Z"},
		{" ", 300.0, ""},
	}
	f := map[string]Glyph{}
	for _, p := range paths {
		g, e := parsePath(p.letter, p.adv, p.text)
		if e != nil {
			panic(e.what)
		}
		f[p.letter] = g
	}
	return f
}

func kern(a, b string) float64 {
	switch a + b {
	case "AV", "VA":
		return -80
	case "TO", "LT", "LV", "LY":
		return -60
	case "YO", "OY":
		return -30
	}
	return 0
}

func setLine(f map[string]Glyph, text string, size, x0, base float64, img *Image) int {
	scale := size / 1000.0
	x := x0
	prev := ""
	edges := 0
	for _, ch := range text {
		letter := string(ch)
		g, ok := f[letter]
		if !ok {
			continue
		}
		x += kern(prev, letter) * scale
		e := outline(g, Place{x, base, scale})
		edges += len(e)
		img.fill(e)
		x += g.advance * scale
		prev = letter
	}
	return edges
}

func ascii(img *Image) []string {
	ramp := " .:-=+*#%@"
	out := []string{}
	for y := 0; y < img.h; y++ {
		var row strings.Builder
		for x := 0; x < img.w; x++ {
			v := math.Min(img.cover[y*img.w+x], 1.0)
			i := int(math.Floor(v*9.0 + 0.5))
			row.WriteByte(ramp[i])
		}
		out = append(out, strings.TrimRight(row.String(), " "))
	}
	return out
}

func newImage(w, h int) *Image { return &Image{w, h, make([]float64, w*h)} }

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	f := font()
	for _, text := range []string{"M 0 0 L 10", "L 0 0 Z", "M 0 0 Q 1 1 2 2", "M 0 0 K 1 1 Z", "M 0 zero Z"} {
		if _, e := parsePath("X", 100, text); e != nil {
			fmt.Fprintf(w, "path `%s`: word %d: expected %s\n", text, e.at, e.what)
		}
	}
	small := newImage(80, 17)
	setLine(f, "ZOSCAD", 19.0, 1.0, 15.0, small)
	for _, line := range ascii(small) {
		fmt.Fprintf(w, "|%s\n", line)
	}
	img := newImage(3000, 1000)
	for _, text := range []string{"ZYL AVOIDS COSTLY DATA", "TOYS CLOSL DOTS", "SOLID OCTAVO CYCLADS"} {
		img.cover = make([]float64, img.w*img.h)
		edges := 0
		base := 0.0
		for i, size := range []float64{24, 36, 54, 80, 120, 180, 250} {
			base += size * 0.9
			edges += setLine(f, text, size, 10.0+float64(i)*3.3, base, img)
		}
		ink := 0.0
		levels := make([]int, 5)
		for i := 0; i < img.w*img.h; i++ {
			ink += math.Min(img.cover[i], 1.0)
			g := img.grey(i)
			k := 3
			if g == 255 {
				k = 0
			} else if g == 0 {
				k = 4
			} else if g > 170 {
				k = 1
			} else if g > 85 {
				k = 2
			}
			levels[k]++
		}
		fmt.Fprintf(w, "%s: %d edges, ink %.3f, white %d light %d mid %d dark %d black %d\n", text, edges, ink, levels[0], levels[1], levels[2], levels[3], levels[4])
	}
	dir, _ := os.MkdirTemp("", "glyph")
	file := filepath.Join(dir, "line.pgm")
	os.WriteFile(file, img.pgm(), 0o644)
	back, _ := os.ReadFile(file)
	sum := 0
	for _, b := range back {
		sum = (sum*31 + int(b)) % 1000000007
	}
	header := strings.ReplaceAll(string(back[:16]), "\n", " ")
	fmt.Fprintf(w, "%d bytes, header `%s`, checksum %d\n", len(back), header, sum)
	os.RemoveAll(dir)
}
