package main

import "fmt"

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

type item struct{ f, cell int }

func less(a, b item) bool { return a.f < b.f || (a.f == b.f && a.cell < b.cell) }

func heapPush(h *[]item, it item) {
	*h = append(*h, it)
	s := *h
	i := len(s) - 1
	for i > 0 {
		up := (i - 1) / 2
		if !less(s[i], s[up]) {
			break
		}
		s[up], s[i] = s[i], s[up]
		i = up
	}
}

func heapPop(h *[]item) item {
	s := *h
	top := s[0]
	last := s[len(s)-1]
	s = s[:len(s)-1]
	*h = s
	if len(s) > 0 {
		s[0] = last
		i := 0
		for {
			l := 2*i + 1
			r := l + 1
			m := i
			if l < len(s) && less(s[l], s[m]) {
				m = l
			}
			if r < len(s) && less(s[r], s[m]) {
				m = r
			}
			if m == i {
				break
			}
			s[m], s[i] = s[i], s[m]
			i = m
		}
	}
	return top
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func search(wall []bool, n, start, goal int) (int, int) {
	gx, gy := goal%n, goal/n
	dist := make([]int, n*n)
	for i := range dist {
		dist[i] = -1
	}
	done := make([]bool, n*n)
	var open []item
	dist[start] = 0
	heapPush(&open, item{abs(start%n-gx) + abs(start/n-gy), start})
	taken := 0
	for len(open) > 0 {
		cell := heapPop(&open).cell
		if done[cell] {
			continue
		}
		done[cell] = true
		taken++
		if cell == goal {
			return dist[cell], taken
		}
		x, y := cell%n, cell/n
		for d := 0; d < 4; d++ {
			nx, ny := x, y
			switch d {
			case 0:
				nx = x + 1
			case 1:
				nx = x - 1
			case 2:
				ny = y + 1
			case 3:
				ny = y - 1
			}
			if nx < 0 || ny < 0 || nx >= n || ny >= n {
				continue
			}
			next := ny*n + nx
			if wall[next] || done[next] {
				continue
			}
			g := dist[cell] + 1
			if dist[next] < 0 || g < dist[next] {
				dist[next] = g
				heapPush(&open, item{g + abs(nx-gx) + abs(ny-gy), next})
			}
		}
	}
	return -1, taken
}

func main() {
	n := 1000
	seed := 4242
	wall := make([]bool, n*n)
	for i := range wall {
		wall[i] = rnd(&seed)%100 < 26
	}
	mid := (n/2)*n + n/2
	pairs := [][2]int{{0, n*n - 1}, {n - 1, n * (n - 1)}, {mid, 0}, {n*n - 1, mid}, {3*n + 7, n*n - 5*n - 3}, {n / 2, n*n - n/2}}
	for _, p := range pairs {
		start, goal := p[0], p[1]
		wall[start] = false
		wall[goal] = false
		length, taken := search(wall, n, start, goal)
		fmt.Printf("%d -> %d: length %d, %d cells taken\n", start, goal, length, taken)
	}
}
