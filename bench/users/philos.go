package main

import (
	"fmt"
	"sync"
)

type Fork struct {
	mu      sync.Mutex
	uses    int
	holder  int
	clashes int
}

type Plate struct{ who, meals, taste int }

type Table struct {
	mu       sync.Mutex
	meals    int
	orderSum int
}

func chew(seed, rounds int) int {
	h := int64(seed)
	for i := 0; i < rounds; i++ {
		h = (h*6364136223846793005 + 1442695040888963407) & 0x7fffffffffffffff
		h = h ^ (h >> 29)
	}
	return int(h)
}

func take(f *Fork, who int) int {
	clash := 0
	f.mu.Lock()
	if f.holder != -1 {
		f.clashes++
		clash = 1
	}
	f.holder = who
	f.uses++
	f.mu.Unlock()
	return clash
}

func put(f *Fork, who int) {
	f.mu.Lock()
	if f.holder == who {
		f.holder = -1
	}
	f.mu.Unlock()
}

func dine(id, hunger int, forks []*Fork, table *Table) Plate {
	n := len(forks)
	a, b := id, (id+1)%n
	first, second := a, b
	if b < a {
		first, second = b, a
	}
	p := Plate{who: id, taste: id}
	for meal := 0; meal < hunger; meal++ {
		f1, f2 := forks[first], forks[second]
		f1.mu.Lock()
		f2.mu.Lock()
		if f1.holder != -1 || f2.holder != -1 {
			f1.clashes++
		}
		f1.holder, f2.holder = id, id
		f1.uses++
		f2.uses++
		p.taste = chew(p.taste+meal, 120)
		f1.holder, f2.holder = -1, -1
		f2.mu.Unlock()
		f1.mu.Unlock()
		p.meals++
		table.mu.Lock()
		table.meals++
		table.orderSum += meal
		table.mu.Unlock()
		p.taste = chew(p.taste, 60)
	}
	return p
}

func main() {
	n := 7
	forks := make([]*Fork, n)
	for i := range forks {
		forks[i] = &Fork{holder: -1}
	}
	table := &Table{}
	plates := make([]Plate, n)
	var wg sync.WaitGroup
	for i := 0; i < n; i++ {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			plates[i] = dine(i, 40000+i*1000, forks, table)
		}(i)
	}
	wg.Wait()
	for _, p := range plates {
		fmt.Printf("philosopher %d: %d meals, taste %d\n", p.who, p.meals, p.taste%1000000007)
	}
	clashes := 0
	for i, f := range forks {
		clashes += f.clashes
		fmt.Printf("fork %d: used %d times, held by %d\n", i, f.uses, f.holder)
	}
	fmt.Printf("table: %d meals, order sum %d, clashes %d\n", table.meals, table.orderSum, clashes)
	solo := &Fork{holder: -1}
	c1 := take(solo, 1)
	c2 := take(solo, 2)
	put(solo, 2)
	c3 := take(solo, 3)
	fmt.Printf("solo fork: clashes %d%d%d uses %d holder %d\n", c1, c2, c3, solo.uses, solo.holder)
}
