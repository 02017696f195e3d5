package main

import (
	"fmt"
	"strings"
)

var seed = 11

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func heapPush(h *[]string, s string) {
	*h = append(*h, s)
	a := *h
	i := len(a) - 1
	for i > 0 {
		up := (i - 1) / 2
		if a[up] <= a[i] {
			break
		}
		a[up], a[i] = a[i], a[up]
		i = up
	}
}

func heapPop(h *[]string) string {
	a := *h
	top := a[0]
	last := a[len(a)-1]
	a = a[:len(a)-1]
	*h = a
	if len(a) > 0 {
		a[0] = last
		i := 0
		for {
			l := 2*i + 1
			r := l + 1
			m := i
			if l < len(a) && a[l] < a[m] {
				m = l
			}
			if r < len(a) && a[r] < a[m] {
				m = r
			}
			if m == i {
				break
			}
			a[m], a[i] = a[i], a[m]
			i = m
		}
	}
	return top
}

func main() {
	kinds := []string{"core", "net", "json", "ui", "db", "log", "test", "cli"}
	n := 150000
	names := []string{}
	for i := 0; i < n; i++ {
		names = append(names, fmt.Sprintf("%s-%d", kinds[rnd()%8], (i*7919)%n))
	}
	needs := map[string][]string{}
	for i := 0; i < n; i++ {
		ds := []string{}
		if i > 0 {
			k := rnd() % 5
			for e := 0; e < k; e++ {
				lim := i
				if lim >= 300 {
					lim = 300
				}
				back := 1 + rnd()%lim
				ds = append(ds, names[i-back])
			}
		}
		needs[names[i]] = ds
	}
	listing := append([]string(nil), names...)
	for i := 0; i < n; i++ {
		a := rnd()
		b := rnd()
		j := i + (a*32768+b)%(n-i)
		listing[i], listing[j] = listing[j], listing[i]
	}
	users := map[string][]string{}
	waiting := map[string]int{}
	for _, p := range listing {
		ds := needs[p]
		waiting[p] = len(ds)
		for _, d := range ds {
			users[d] = append(users[d], p)
		}
	}
	ready := []string{}
	for _, p := range listing {
		if waiting[p] == 0 {
			heapPush(&ready, p)
		}
	}
	order := []string{}
	depth := map[string]int{}
	for len(ready) > 0 {
		p := heapPop(&ready)
		order = append(order, p)
		dp := 0
		for _, d := range needs[p] {
			if depth[d]+1 > dp {
				dp = depth[d] + 1
			}
		}
		depth[p] = dp
		for _, u := range users[p] {
			waiting[u]--
			if waiting[u] == 0 {
				heapPush(&ready, u)
			}
		}
	}
	check, deepest := 0, 0
	for i, p := range order {
		for _, c := range []byte(p) {
			check = (check*131 + int(c)) % 1000000007
		}
		check = (check + i) % 1000000007
		if depth[p] > deepest {
			deepest = depth[p]
		}
	}
	fmt.Printf("%d of %d packages ordered, deepest chain %d\n", len(order), n, deepest)
	fmt.Printf("first: %s\n", strings.Join(order[0:6], " "))
	fmt.Printf("last: %s\n", strings.Join(order[len(order)-4:], " "))
	fmt.Printf("checksum %d\n", check)
}
