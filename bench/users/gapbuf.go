package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

type GapBuffer struct {
	buf              []int
	gapStart, gapEnd int
}

func (g *GapBuffer) Len() int { return len(g.buf) - (g.gapEnd - g.gapStart) }

func (g *GapBuffer) grow() {
	old := len(g.buf)
	extra := old
	if extra < 64 {
		extra = 64
	}
	nb := make([]int, old+extra)
	for i := 0; i < g.gapStart; i++ {
		nb[i] = g.buf[i]
	}
	tail := old - g.gapEnd
	for i := 0; i < tail; i++ {
		nb[old+extra-tail+i] = g.buf[g.gapEnd+i]
	}
	g.gapEnd = old + extra - tail
	g.buf = nb
}

func (g *GapBuffer) moveTo(pos int) {
	for g.gapStart > pos {
		g.gapStart--
		g.gapEnd--
		g.buf[g.gapEnd] = g.buf[g.gapStart]
	}
	for g.gapStart < pos {
		g.buf[g.gapStart] = g.buf[g.gapEnd]
		g.gapStart++
		g.gapEnd++
	}
}

func (g *GapBuffer) insert(c int) {
	if g.gapStart == g.gapEnd {
		g.grow()
	}
	g.buf[g.gapStart] = c
	g.gapStart++
}

func (g *GapBuffer) backspace() bool {
	if g.gapStart == 0 {
		return false
	}
	g.gapStart--
	return true
}

func (g *GapBuffer) delete() bool {
	if g.gapEnd == len(g.buf) {
		return false
	}
	g.gapEnd++
	return true
}

func (g *GapBuffer) at(i int) int {
	if i < g.gapStart {
		return g.buf[i]
	}
	return g.buf[i+g.gapEnd-g.gapStart]
}

func (g *GapBuffer) around(width int) string {
	lo := g.gapStart - width
	if lo < 0 {
		lo = 0
	}
	hi := g.gapStart + width
	if hi > g.Len() {
		hi = g.Len()
	}
	var b strings.Builder
	for i := lo; i < hi; i++ {
		c := g.at(i)
		if c == 10 {
			b.WriteString("|")
		} else {
			b.WriteRune(rune(c))
		}
	}
	return b.String()
}

var seed = 7

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	words := []string{"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "gap", "buffer", "cursor", "edit"}
	ed := &GapBuffer{}
	cursor := 0
	for step := 1; step <= 1500000; step++ {
		r := rnd() % 5000
		if r < 2000 {
			wd := words[rnd()%len(words)]
			for _, b := range []byte(wd) {
				ed.insert(int(b))
			}
			if rnd()%8 == 0 {
				ed.insert(10)
			} else {
				ed.insert(32)
			}
		} else if r < 2750 {
			k := rnd()%6 + 1
			for i := 0; i < k; i++ {
				ed.backspace()
			}
		} else if r < 3250 {
			k := rnd()%4 + 1
			for i := 0; i < k; i++ {
				ed.delete()
			}
		} else if r < 4998 {
			delta := rnd()%41 - 20
			cursor = ed.gapStart + delta
			if cursor < 0 {
				cursor = 0
			}
			if cursor > ed.Len() {
				cursor = ed.Len()
			}
			ed.moveTo(cursor)
		} else {
			if ed.Len() == 0 {
				cursor = 0
			} else {
				cursor = rnd() * 32768 % (ed.Len() + 1)
			}
			ed.moveTo(cursor)
		}
		if step%250000 == 0 {
			lines := 1
			for i := 0; i < ed.Len(); i++ {
				if ed.at(i) == 10 {
					lines++
				}
			}
			fmt.Fprintf(w, "%d: len %d lines %d cursor %d [%s]\n", step, ed.Len(), lines, ed.gapStart, ed.around(12))
		}
	}
	h := 0
	for i := 0; i < ed.Len(); i++ {
		h = (h*31 + ed.at(i)) % 1000000007
	}
	fmt.Fprintf(w, "hash %d\n", h)
}
