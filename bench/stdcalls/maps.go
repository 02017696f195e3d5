package main

// zyl's maps keep insertion order; the twin keeps a key list beside the map.
import (
	"fmt"
	"os"
	"strconv"
)

func part(name string, n int, ks []string) int {
	total := 0
	switch name {
	case "iter":
		m := map[string]int{}
		order := []string{}
		for i := 0; i < n; i++ {
			if _, ok := m[ks[i]]; !ok {
				order = append(order, ks[i])
			}
			m[ks[i]] = i
		}
		for r := 0; r < 10; r++ {
			for _, k := range order {
				total += len(k) + m[k]%7
			}
		}
	case "keys":
		m := map[int]string{}
		order := []int{}
		for i := 0; i < n; i++ {
			k := i * 31 % 1000003
			if _, ok := m[k]; !ok {
				order = append(order, k)
			}
			m[k] = ks[i]
		}
		for r := 0; r < 10; r++ {
			keys := append([]int(nil), order...)
			vals := make([]string, 0, len(order))
			for _, k := range order {
				vals = append(vals, m[k])
			}
			total += len(keys) + len(vals)
			total += keys[n/2] + len(vals[n/3])
		}
	case "churn":
		m := map[int]int{}
		for i := 0; i < n*4; i++ {
			m[i] = i
			if i >= 1000 {
				if v, ok := m[i-1000]; ok {
					total += v
					delete(m, i-1000)
				}
			}
		}
		total += len(m)
	case "sets":
		a := map[int]struct{}{}
		b := map[int]struct{}{}
		for i := 0; i < n; i++ {
			a[i*3%100003] = struct{}{}
			b[i*5%100019] = struct{}{}
		}
		for r := 0; r < 5; r++ {
			u := make(map[int]struct{}, len(a))
			for k := range a {
				u[k] = struct{}{}
			}
			for k := range b {
				u[k] = struct{}{}
			}
			in := map[int]struct{}{}
			for k := range a {
				if _, ok := b[k]; ok {
					in[k] = struct{}{}
				}
			}
			total += len(u) + len(in)
			if _, ok := a[n%1000]; ok {
				total++
			}
		}
	}
	return total
}

func main() {
	which, n, reps := "all", 100000, 3
	if len(os.Args) > 1 {
		which = os.Args[1]
	}
	if len(os.Args) > 2 {
		n, _ = strconv.Atoi(os.Args[2])
	}
	if len(os.Args) > 3 {
		reps, _ = strconv.Atoi(os.Args[3])
	}
	seed := 3
	ks := []string{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		ks = append(ks, "user-"+strconv.Itoa(seed%1000003)+"-"+strconv.Itoa(i))
	}
	for _, name := range []string{"iter", "keys", "churn", "sets"} {
		if which == "all" || which == name {
			t := 0
			for k := 0; k < reps; k++ {
				t += part(name, n, ks)
			}
			fmt.Printf("%s %d\n", name, t)
		}
	}
}
