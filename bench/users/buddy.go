package main

import (
	"fmt"
	"sort"
	"strings"
)

const minOrder = 4
const maxOrder = 22

type Buddy struct {
	free           [][]int
	isFree         map[int]int
	used           map[int]int
	splits, merges int
}

func newBuddy() *Buddy {
	b := &Buddy{free: make([][]int, maxOrder+1), isFree: map[int]int{}, used: map[int]int{}}
	b.free[maxOrder] = append(b.free[maxOrder], 0)
	b.isFree[0] = maxOrder
	return b
}

func orderFor(size int) int {
	order := minOrder
	for (1 << order) < size {
		order++
	}
	return order
}

func (b *Buddy) take(order int) (int, bool) {
	for len(b.free[order]) > 0 {
		l := b.free[order]
		at := l[len(l)-1]
		b.free[order] = l[:len(l)-1]
		if o, ok := b.isFree[at]; ok && o == order {
			delete(b.isFree, at)
			return at, true
		}
	}
	return 0, false
}

func (b *Buddy) alloc(size int) (int, bool) {
	want := orderFor(size)
	if want > maxOrder {
		return 0, false
	}
	order, at := want, -1
	for order <= maxOrder {
		if found, ok := b.take(order); ok {
			at = found
			break
		}
		order++
	}
	if at < 0 {
		return 0, false
	}
	for order > want {
		order--
		half := at + (1 << order)
		b.free[order] = append(b.free[order], half)
		b.isFree[half] = order
		b.splits++
	}
	b.used[at] = want
	return at, true
}

func (b *Buddy) release(at int) {
	order, ok := b.used[at]
	if !ok {
		return
	}
	delete(b.used, at)
	block := at
	for order < maxOrder {
		buddy := block ^ (1 << order)
		if o, ok := b.isFree[buddy]; !ok || o != order {
			break
		}
		delete(b.isFree, buddy)
		if buddy < block {
			block = buddy
		}
		order++
		b.merges++
	}
	b.free[order] = append(b.free[order], block)
	b.isFree[block] = order
}

type item struct{ at, size int }

func main() {
	heap := newBuddy()
	var live []item
	seed := 1234567
	failed, inUse, peak, asked, granted := 0, 0, 0, 0, 0
	failSizes := map[int]int{}
	ops := 5000000
	for step := 0; step < ops; step++ {
		if step%1000000 == 0 {
			fmt.Printf("step %d: %d live blocks, %d bytes in use\n", step, len(live), inUse)
		}
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 65536
		if len(live) > 0 && (r%100 < 45 || len(live) > 9000) {
			seed = (seed*1103515245 + 12345) % 2147483648
			i := seed / 65536 % len(live)
			it := live[i]
			live[i] = live[len(live)-1]
			live = live[:len(live)-1]
			heap.release(it.at)
			inUse -= it.size
			continue
		}
		class := r % 10
		var size int
		if class < 6 {
			size = 8 + r/10%120
		} else if class < 9 {
			size = 200 + r/10%3000
		} else {
			size = 8000 + r/10%60000
		}
		at, ok := heap.alloc(size)
		if !ok {
			failed++
			failSizes[orderFor(size)]++
			continue
		}
		live = append(live, item{at, size})
		inUse += size
		asked += size
		granted += 1 << orderFor(size)
		if inUse > peak {
			peak = inUse
		}
	}
	fmt.Printf("%d operations, %d failed, peak %d bytes, %d splits, %d merges\n", ops, failed, peak, heap.splits, heap.merges)
	fmt.Printf("asked %d bytes, granted %d, lost inside blocks %d.%d%%\n", asked, granted, (granted-asked)*1000/granted/10, (granted-asked)*1000/granted%10)
	var orders []int
	for o := range failSizes {
		orders = append(orders, o)
	}
	sort.Ints(orders)
	for _, o := range orders {
		fmt.Printf("failed at 2^%d: %d\n", o, failSizes[o])
	}
	counts := make([]int, maxOrder+1)
	for _, o := range heap.isFree {
		counts[o]++
	}
	parts := []string{}
	for _, c := range counts[minOrder:] {
		parts = append(parts, fmt.Sprint(c))
	}
	fmt.Printf("free blocks by order: [%s]\n", strings.Join(parts, ", "))
	largest := 0
	for o := minOrder; o <= maxOrder; o++ {
		if counts[o] > 0 {
			largest = o
		}
	}
	fmt.Printf("largest free block 2^%d, %d still live\n", largest, len(live))
	for _, it := range live {
		heap.release(it.at)
	}
	o, ok := heap.isFree[0]
	if !ok {
		o = -1
	}
	fmt.Printf("after freeing all: %d free block of order %d\n", len(heap.isFree), o)
}
