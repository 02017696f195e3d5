package main

import "fmt"

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

type Room struct{ x, y, w, h int }

func (r Room) cx() int { return r.x + r.w/2 }
func (r Room) cy() int { return r.y + r.h/2 }
func (r Room) overlaps(o Room) bool {
	return r.x-1 <= o.x+o.w && o.x-1 <= r.x+r.w && r.y-1 <= o.y+o.h && o.y-1 <= r.y+r.h
}

type Level struct {
	w, h  int
	tiles []rune
	rooms []Room
}

func (lv *Level) at(x, y int) rune     { return lv.tiles[y*lv.w+x] }
func (lv *Level) set(x, y int, c rune) { lv.tiles[y*lv.w+x] = c }

func (lv *Level) carveRoom(r Room) {
	for y := r.y; y < r.y+r.h; y++ {
		for x := r.x; x < r.x+r.w; x++ {
			lv.set(x, y, '.')
		}
	}
}

func (lv *Level) dig(x, y int) {
	if lv.at(x, y) == '#' {
		lv.set(x, y, ',')
	}
}

func step(from, to int) int {
	if to > from {
		return 1
	}
	return -1
}

func (lv *Level) corridor(a, b Room, bendXFirst bool) {
	x, y := a.cx(), a.cy()
	tx, ty := b.cx(), b.cy()
	if bendXFirst {
		for x != tx {
			x += step(x, tx)
			lv.dig(x, y)
		}
		for y != ty {
			y += step(y, ty)
			lv.dig(x, y)
		}
	} else {
		for y != ty {
			y += step(y, ty)
			lv.dig(x, y)
		}
		for x != tx {
			x += step(x, tx)
			lv.dig(x, y)
		}
	}
}

func (lv *Level) placeDoors() int {
	doors := 0
	for y := 1; y < lv.h-1; y++ {
		for x := 1; x < lv.w-1; x++ {
			if lv.at(x, y) != ',' {
				continue
			}
			beside := lv.at(x-1, y) == '.' || lv.at(x+1, y) == '.' || lv.at(x, y-1) == '.' || lv.at(x, y+1) == '.'
			wallsH := lv.at(x-1, y) == '#' && lv.at(x+1, y) == '#'
			wallsV := lv.at(x, y-1) == '#' && lv.at(x, y+1) == '#'
			if beside && (wallsH || wallsV) {
				lv.set(x, y, '+')
				doors++
			}
		}
	}
	return doors
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func generate(rng *Rng, w, h, tries int) *Level {
	lv := &Level{w: w, h: h, tiles: make([]rune, w*h)}
	for i := range lv.tiles {
		lv.tiles[i] = '#'
	}
	for t := 0; t < tries; t++ {
		rw := rng.next(12) + 4
		rh := rng.next(8) + 3
		rx := rng.next(w-rw-2) + 1
		ry := rng.next(h-rh-2) + 1
		r := Room{rx, ry, rw, rh}
		ok := true
		for _, o := range lv.rooms {
			if o.overlaps(r) {
				ok = false
				break
			}
		}
		if ok {
			lv.rooms = append(lv.rooms, r)
		}
	}
	for _, r := range lv.rooms {
		lv.carveRoom(r)
	}
	n := len(lv.rooms)
	inf := 1000000000
	inTree := make([]bool, n)
	dist := make([]int, n)
	from := make([]int, n)
	for i := range dist {
		dist[i] = inf
		from[i] = -1
	}
	dist[0] = 0
	for k := 0; k < n; k++ {
		best := -1
		for i := 0; i < n; i++ {
			if !inTree[i] && (best < 0 || dist[i] < dist[best]) {
				best = i
			}
		}
		inTree[best] = true
		if from[best] >= 0 {
			lv.corridor(lv.rooms[from[best]], lv.rooms[best], rng.next(2) == 0)
		}
		b := lv.rooms[best]
		for i := 0; i < n; i++ {
			if !inTree[i] {
				o := lv.rooms[i]
				d := abs(o.cx()-b.cx()) + abs(o.cy()-b.cy())
				if d < dist[i] {
					dist[i] = d
					from[i] = best
				}
			}
		}
	}
	for k := 0; k < n/8; k++ {
		a := lv.rooms[rng.next(n)]
		b := lv.rooms[rng.next(n)]
		lv.corridor(a, b, rng.next(2) == 0)
	}
	return lv
}

func flood(lv *Level) (int, int, int) {
	dist := make([]int, lv.w*lv.h)
	for i := range dist {
		dist[i] = -1
	}
	start := lv.rooms[0].cy()*lv.w + lv.rooms[0].cx()
	dist[start] = 0
	queue := []int{start}
	far, total := 0, 0
	for head := 0; head < len(queue); head++ {
		p := queue[head]
		d := dist[p]
		total += d
		if d > far {
			far = d
		}
		for _, q := range []int{p - 1, p + 1, p - lv.w, p + lv.w} {
			if dist[q] < 0 && lv.tiles[q] != '#' {
				dist[q] = d + 1
				queue = append(queue, q)
			}
		}
	}
	return len(queue), far, total
}

func main() {
	rng := &Rng{31337}
	grand := 0
	for level := 0; level < 30; level++ {
		lv := generate(rng, 480, 240, 3000)
		doors := lv.placeDoors()
		reached, far, total := flood(lv)
		floor, corridor, h := 0, 0, 0
		for _, c := range lv.tiles {
			if c == '.' {
				floor++
			} else if c == ',' {
				corridor++
			}
			h = (h*31 + int(c)) % 1000000007
		}
		grand = (grand + h) % 1000000007
		fmt.Printf("level %d: %d rooms, %d floor, %d corridor, %d doors, reached %d, farthest %d, mean %d\n", level, len(lv.rooms), floor, corridor, doors, reached, far, total/reached)
		if level == 0 {
			for y := 0; y < 6; y++ {
				fmt.Println(string(lv.tiles[y*lv.w : y*lv.w+72]))
			}
		}
	}
	fmt.Printf("checksum %d\n", grand)
}
