package main

import (
	"fmt"
	"sort"
	"strings"
)

type Dlx struct {
	left, right, up, down, col, row, size []int
	chosen, first                         []int
	count, limit                          int
}

func newDlx(primary, secondary int) *Dlx {
	n := primary + secondary + 1
	d := &Dlx{size: make([]int, n)}
	for i := 0; i < n; i++ {
		d.left = append(d.left, i-1)
		d.right = append(d.right, i+1)
		d.up = append(d.up, i)
		d.down = append(d.down, i)
		d.col = append(d.col, i)
		d.row = append(d.row, -1)
	}
	d.left[0] = primary
	d.right[primary] = 0
	for c := primary + 1; c < n; c++ {
		d.left[c] = c
		d.right[c] = c
	}
	return d
}

func (d *Dlx) addRow(r int, cols []int) {
	first := -1
	for _, c := range cols {
		x := len(d.left)
		d.col = append(d.col, c)
		d.row = append(d.row, r)
		d.up = append(d.up, d.up[c])
		d.down = append(d.down, c)
		d.down[d.up[c]] = x
		d.up[c] = x
		d.size[c]++
		if first < 0 {
			first = x
			d.left = append(d.left, x)
			d.right = append(d.right, x)
		} else {
			d.left = append(d.left, d.left[first])
			d.right = append(d.right, first)
			d.right[d.left[first]] = x
			d.left[first] = x
		}
	}
}

func (d *Dlx) cover(c int) {
	d.right[d.left[c]] = d.right[c]
	d.left[d.right[c]] = d.left[c]
	for i := d.down[c]; i != c; i = d.down[i] {
		for j := d.right[i]; j != i; j = d.right[j] {
			d.down[d.up[j]] = d.down[j]
			d.up[d.down[j]] = d.up[j]
			d.size[d.col[j]]--
		}
	}
}

func (d *Dlx) uncover(c int) {
	for i := d.up[c]; i != c; i = d.up[i] {
		for j := d.left[i]; j != i; j = d.left[j] {
			d.size[d.col[j]]++
			d.down[d.up[j]] = j
			d.up[d.down[j]] = j
		}
	}
	d.right[d.left[c]] = c
	d.left[d.right[c]] = c
}

func (d *Dlx) search() {
	if d.right[0] == 0 {
		if d.count == 0 {
			d.first = append([]int(nil), d.chosen...)
		}
		d.count++
		return
	}
	if d.limit > 0 && d.count >= d.limit {
		return
	}
	c := d.right[0]
	best := d.size[c]
	for k := d.right[c]; k != 0; k = d.right[k] {
		if d.size[k] < best {
			best = d.size[k]
			c = k
		}
	}
	if best == 0 {
		return
	}
	d.cover(c)
	for r := d.down[c]; r != c; r = d.down[r] {
		d.chosen = append(d.chosen, d.row[r])
		for j := d.right[r]; j != r; j = d.right[j] {
			d.cover(d.col[j])
		}
		d.search()
		for j := d.left[r]; j != r; j = d.left[j] {
			d.uncover(d.col[j])
		}
		d.chosen = d.chosen[:len(d.chosen)-1]
	}
	d.uncover(c)
}

func queens(n int) (int, []int) {
	d := newDlx(2*n, 4*n-2)
	for r := 0; r < n; r++ {
		for f := 0; f < n; f++ {
			d.addRow(r*n+f, []int{1 + r, 1 + n + f, 1 + 2*n + r + f, 1 + 2*n + 2*n - 1 + (r - f + n - 1)})
		}
	}
	d.search()
	return d.count, d.first
}

func tilings(w, h int) (int, []int) {
	d := newDlx(w*h, 0)
	var pieces [][]int
	for y := 0; y < h; y++ {
		for x := 0; x < w; x++ {
			cell := y*w + x + 1
			if x+1 < w {
				pieces = append(pieces, []int{cell, cell + 1})
			}
			if y+1 < h {
				pieces = append(pieces, []int{cell, cell + w})
			}
			if x+2 < w {
				pieces = append(pieces, []int{cell, cell + 1, cell + 2})
			}
			if y+2 < h {
				pieces = append(pieces, []int{cell, cell + w, cell + 2*w})
			}
		}
	}
	for i, p := range pieces {
		d.addRow(i, p)
	}
	d.search()
	board := make([]int, w*h)
	for k, i := range d.first {
		for _, cell := range pieces[i] {
			board[cell-1] = k
		}
	}
	return d.count, board
}

func list(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = fmt.Sprint(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	for n := 4; n <= 12; n++ {
		count, first := queens(n)
		s := append([]int(nil), first...)
		sort.Ints(s)
		files := make([]int, len(s))
		for i, r := range s {
			files[i] = r % n
		}
		fmt.Printf("queens %d: %d solutions, first %s\n", n, count, list(files))
	}
	for _, sz := range [][2]int{{4, 4}, {5, 4}, {6, 4}, {6, 5}, {7, 5}, {8, 5}} {
		count, board := tilings(sz[0], sz[1])
		fmt.Printf("tilings %dx%d: %d\n", sz[0], sz[1], count)
		for y := 0; y < sz[1]; y++ {
			var b strings.Builder
			for _, k := range board[y*sz[0] : (y+1)*sz[0]] {
				b.WriteByte(byte(k%26 + 97))
			}
			fmt.Println(b.String())
		}
	}
}
