package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

type Node struct {
	key, value int
	next       []int
}

type SkipList struct {
	nodes             []Node
	level, size, seed int
}

func newSkipList() *SkipList {
	next := make([]int, 16)
	for i := range next {
		next[i] = -1
	}
	return &SkipList{nodes: []Node{{-1, 0, next}}, level: 1, seed: 99}
}

func (s *SkipList) randomLevel() int {
	lv := 1
	for lv < 16 {
		s.seed = (s.seed*1103515245 + 12345) % 2147483648
		if (s.seed/65536)%4 != 0 {
			break
		}
		lv++
	}
	return lv
}

func (s *SkipList) path(key int) []int {
	update := make([]int, 16)
	x := 0
	for lv := s.level - 1; lv >= 0; lv-- {
		nx := s.nodes[x].next[lv]
		for nx >= 0 && s.nodes[nx].key < key {
			x = nx
			nx = s.nodes[x].next[lv]
		}
		update[lv] = x
	}
	return update
}

func (s *SkipList) find(key int) (int, bool) {
	x := 0
	for lv := s.level - 1; lv >= 0; lv-- {
		nx := s.nodes[x].next[lv]
		for nx >= 0 && s.nodes[nx].key < key {
			x = nx
			nx = s.nodes[x].next[lv]
		}
	}
	nx := s.nodes[x].next[0]
	if nx >= 0 && s.nodes[nx].key == key {
		return s.nodes[nx].value, true
	}
	return 0, false
}

func (s *SkipList) insert(key, value int) {
	update := s.path(key)
	nx := s.nodes[update[0]].next[0]
	if nx >= 0 && s.nodes[nx].key == key {
		s.nodes[nx].value = value
		return
	}
	lv := s.randomLevel()
	if lv > s.level {
		s.level = lv
	}
	id := len(s.nodes)
	links := []int{}
	for l := 0; l < lv; l++ {
		links = append(links, s.nodes[update[l]].next[l])
	}
	s.nodes = append(s.nodes, Node{key, value, links})
	for l := 0; l < lv; l++ {
		s.nodes[update[l]].next[l] = id
	}
	s.size++
}

func (s *SkipList) remove(key int) bool {
	update := s.path(key)
	nx := s.nodes[update[0]].next[0]
	if nx < 0 || s.nodes[nx].key != key {
		return false
	}
	for l := 0; l < len(s.nodes[nx].next); l++ {
		if s.nodes[update[l]].next[l] == nx {
			s.nodes[update[l]].next[l] = s.nodes[nx].next[l]
		}
	}
	s.size--
	return true
}

func (s *SkipList) countRange(lo, hi int) int {
	update := s.path(lo)
	x := s.nodes[update[0]].next[0]
	n := 0
	for x >= 0 && s.nodes[x].key < hi {
		n++
		x = s.nodes[x].next[0]
	}
	return n
}

var seed = 5

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	s := newSkipList()
	found, sum, removed := 0, 0, 0
	for i := 0; i < 400000; i++ {
		op := rnd() % 10
		a := rnd()
		key := (a*32768 + rnd()) % 1000000
		if op < 5 {
			s.insert(key, i)
		} else if op < 8 {
			if v, ok := s.find(key); ok {
				found++
				sum = (sum + v) % 1000000007
			}
		} else if s.remove(key) {
			removed++
		}
	}
	fmt.Fprintf(w, "size %d found %d sum %d removed %d levels %d\n", s.size, found, sum, removed, s.level)
	live, prev, ordered := 0, -1, true
	first := []string{}
	for x := s.nodes[0].next[0]; x >= 0; x = s.nodes[x].next[0] {
		if s.nodes[x].key <= prev {
			ordered = false
		}
		prev = s.nodes[x].key
		if len(first) < 8 {
			first = append(first, fmt.Sprintf("%d=%d", s.nodes[x].key, s.nodes[x].value))
		}
		live++
	}
	fmt.Fprintf(w, "live %d ordered %v\n", live, ordered)
	fmt.Fprintln(w, strings.Join(first, " "))
	for k := 0; k < 5; k++ {
		lo := k * 200000
		fmt.Fprintf(w, "[%d, %d): %d\n", lo, lo+200000, s.countRange(lo, lo+200000))
	}
}
