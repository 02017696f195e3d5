// The twin of rmw.zyl: the same forms, written as a Go user would.
package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

type Bag struct{ items []int }

func field(n int) int {
	b := Bag{}
	for i := 0; i < n; i++ {
		xs := b.items
		xs = append(xs, i)
		b.items = xs
	}
	return len(b.items)
}

func element(n int) int {
	grid := make([][]int, 3)
	for i := 0; i < n; i++ {
		row := grid[i%3]
		row = append(row, i)
		grid[i%3] = row
	}
	return len(grid[0])
}

func entry(n int) int {
	m := map[int][]int{0: {}}
	for i := 0; i < n; i++ {
		g := m[0]
		g = append(g, i)
		m[0] = g
	}
	return len(m[0])
}

func getElse(n int) int {
	m := map[int][]int{}
	for i := 0; i < n; i++ {
		g, ok := m[i%7]
		if !ok {
			g = []int{}
		}
		g = append(g, i)
		m[i%7] = g
	}
	return len(m[0])
}

func group(n int) int {
	depts := []string{"eng", "ops", "sales", "hr", "legal", "research", "support"}
	groups := map[string][]int{}
	for i := 0; i < n; i++ {
		d := depts[i*7919%7]
		if g, ok := groups[d]; ok {
			g = append(g, i)
			groups[d] = g
		} else {
			groups[d] = []int{i}
		}
	}
	return len(groups["eng"])
}

// Go's `s += x` copies the whole string each time: a Go user builds with
// strings.Builder.
func appendStr(n int) int {
	var s strings.Builder
	for i := 0; i < n; i++ {
		s.WriteString("ab")
	}
	return len(s.String())
}

func interp(n int) int {
	var t strings.Builder
	for i := 0; i < n; i++ {
		t.WriteString(strconv.Itoa(i % 10))
	}
	return len(t.String())
}

func main() {
	form := os.Args[1]
	n, _ := strconv.Atoi(os.Args[2])
	var r int
	switch form {
	case "field":
		r = field(n)
	case "element":
		r = element(n)
	case "entry":
		r = entry(n)
	case "get_else":
		r = getElse(n)
	case "group":
		r = group(n)
	case "append":
		r = appendStr(n)
	default:
		r = interp(n)
	}
	fmt.Printf("%s %d\n", form, r)
}
