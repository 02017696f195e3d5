package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
)

type Rec struct {
	name  string
	score int
}

func clone[T any](s []T) []T { return append([]T(nil), s...) }

func reverse(s []int) {
	for i, j := 0, len(s)-1; i < j; i, j = i+1, j-1 {
		s[i], s[j] = s[j], s[i]
	}
}

func index(s []int, x int) int {
	for i, v := range s {
		if v == x {
			return i
		}
	}
	return -1
}

func part(name string, xs []int, ts []string, recs []Rec) int {
	total := 0
	n := len(xs)
	switch name {
	case "insert":
		l := []int{}
		for i := 0; i < n; i++ {
			m := len(l) / 2
			l = append(l, 0)
			copy(l[m+1:], l[m:])
			l[m] = xs[i]
			if len(l) > 200 {
				j := i % 100
				total += l[j]
				l = append(l[:j], l[j+1:]...)
			}
		}
		total += len(l)
	case "contains":
		small := clone(xs[:64])
		for i := 0; i < n/8; i++ {
			if index(small, xs[i]%1000) >= 0 {
				total++
			}
			total += index(small, xs[i])
		}
	case "reverse":
		l := clone(xs[:1000])
		for i := 0; i < n/100; i++ {
			reverse(l)
			total += l[0]
			total += len(clone(l[i%500 : i%500+100]))
			r := clone(l)
			reverse(r)
			total += r[1]
		}
	case "sortint":
		l := clone(xs)
		sort.Ints(l)
		total += l[0] + l[n/2]
	case "sorttext":
		l := clone(ts)
		sort.Strings(l)
		total += len(l[0]) + len(l[n/2])
	case "sortrec":
		s := clone(recs)
		sort.SliceStable(s, func(a, b int) bool { return s[a].score < s[b].score })
		total += s[0].score + s[n/2].score
		m := clone(recs)
		sort.SliceStable(m, func(a, b int) bool { return m[a].name < m[b].name })
		total += m[n/2].score
	case "closures":
		k := n%7 + 2
		ys := make([]int, 0, n)
		for _, x := range xs {
			ys = append(ys, x%1000+k)
		}
		zs := []int{}
		for _, y := range ys {
			if y%3 == 0 {
				zs = append(zs, y)
			}
		}
		sum := 0
		for _, z := range zs {
			sum += z
		}
		total += len(zs) + sum
		for _, x := range xs {
			if x%2 == 0 {
				total++
			}
		}
		if index(xs, 5) >= 0 {
			total++
		}
	case "extend":
		l := []int{}
		chunk := xs[:100]
		for i := 0; i < n/100; i++ {
			l = append(l, chunk...)
		}
		total += len(l)
	}
	return total
}

func main() {
	which, n, reps := "all", 200000, 5
	if len(os.Args) > 1 {
		which = os.Args[1]
	}
	if len(os.Args) > 2 {
		n, _ = strconv.Atoi(os.Args[2])
	}
	if len(os.Args) > 3 {
		reps, _ = strconv.Atoi(os.Args[3])
	}
	seed := 5
	xs := []int{}
	ts := []string{}
	recs := []Rec{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		xs = append(xs, seed%1000000)
		ts = append(ts, "key-"+strconv.Itoa(seed%100003)+"-"+strconv.Itoa(i%13))
		recs = append(recs, Rec{"r" + strconv.Itoa(seed%9973), seed % 100000})
	}
	for _, name := range []string{"insert", "contains", "reverse", "sortint", "sorttext", "sortrec", "closures", "extend"} {
		if which == "all" || which == name {
			t := 0
			for k := 0; k < reps; k++ {
				t += part(name, xs, ts, recs)
			}
			fmt.Printf("%s %d\n", name, t)
		}
	}
}
