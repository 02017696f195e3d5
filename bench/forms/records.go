package main

import (
	"fmt"
	"os"
	"strconv"
)

type Bag struct {
	name  string
	count int
	items []int
}

func main() {
	n := 100000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	bags := []Bag{}
	for i := 0; i < 10; i++ {
		bags = append(bags, Bag{name: fmt.Sprintf("bag%d", i)})
	}
	for step := 0; step < n; step++ {
		i := step % 10
		b := bags[i]
		b.items = append(b.items, step)
		b.count++
		bags[i] = b
	}
	total, last := 0, 0
	for _, b := range bags {
		total += b.count
		last += b.items[len(b.items)-1]
	}
	fmt.Println(total, last)
}
