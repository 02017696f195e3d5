package main

import (
	"fmt"
	"os"
	"strconv"
)

type Job struct{ id, cost int }

func main() {
	n := 2000000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	q := make([]Job, 0, n)
	for i := 0; i < n; i++ {
		q = append(q, Job{i, i % 7})
	}
	t, next := 0, n
	for len(q) > 0 {
		j := q[0]
		q = q[1:]
		t += j.cost * (j.id % 3)
		if j.cost == 3 && next < 3*n {
			q = append(q, Job{next, next % 5})
			next++
		}
	}
	st := make([]int, n)
	for i := range st {
		st[i] = i % 1000
	}
	for len(st) > 0 {
		t += st[len(st)-1]
		st = st[:len(st)-1]
	}
	fmt.Println(t, next)
}
