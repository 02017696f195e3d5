package main

import (
	"bufio"
	"fmt"
	"os"
)

type Level struct {
	width  int
	walls  map[int]bool
	goals  int
	boxes  int
	player int
	dead   map[int]bool
}

func parse(rows []string) *Level {
	lv := &Level{width: len(rows[0]), walls: map[int]bool{}}
	for r, row := range rows {
		for c, ch := range row {
			at := r*lv.width + c
			if ch == '#' {
				lv.walls[at] = true
			}
			if ch == '.' || ch == '*' || ch == '+' {
				lv.goals |= 1 << at
			}
			if ch == '$' || ch == '*' {
				lv.boxes |= 1 << at
			}
			if ch == '@' || ch == '+' {
				lv.player = at
			}
		}
	}
	lv.dead = deadSquares(lv, len(rows)*lv.width)
	return lv
}

func deadSquares(lv *Level, cells int) map[int]bool {
	live := map[int]bool{}
	var queue []int
	for at := 0; at < cells; at++ {
		if lv.goals&(1<<at) != 0 {
			live[at] = true
			queue = append(queue, at)
		}
	}
	for head := 0; head < len(queue); head++ {
		at := queue[head]
		for _, d := range []int{-1, 1, -lv.width, lv.width} {
			to := at + d
			behind := to + d
			if !lv.walls[to] && !lv.walls[behind] && !live[to] {
				live[to] = true
				queue = append(queue, to)
			}
		}
	}
	dead := map[int]bool{}
	for at := 0; at < cells; at++ {
		if !lv.walls[at] && !live[at] {
			dead[at] = true
		}
	}
	return dead
}

func solve(lv *Level) (string, int) {
	start := lv.boxes | lv.player<<56
	parent := map[int]int{start: -1}
	step := map[int]byte{start: ' '}
	queue := []int{start}
	type mv struct {
		d    int
		name byte
	}
	moves := []mv{{-lv.width, 'u'}, {lv.width, 'd'}, {-1, 'l'}, {1, 'r'}}
	mask := 1<<56 - 1
	for head := 0; head < len(queue); head++ {
		state := queue[head]
		boxes := state & mask
		if boxes == lv.goals {
			var path []byte
			at := state
			for parent[at] >= 0 {
				path = append(path, step[at])
				at = parent[at]
			}
			for i, j := 0, len(path)-1; i < j; i, j = i+1, j-1 {
				path[i], path[j] = path[j], path[i]
			}
			return string(path), len(parent)
		}
		player := state >> 56
		for _, m := range moves {
			to := player + m.d
			if lv.walls[to] {
				continue
			}
			nextBoxes := boxes
			letter := m.name
			if boxes&(1<<to) != 0 {
				beyond := to + m.d
				if lv.walls[beyond] || boxes&(1<<beyond) != 0 || lv.dead[beyond] {
					continue
				}
				nextBoxes = (boxes ^ (1 << to)) | (1 << beyond)
				letter = m.name - 'a' + 'A'
			}
			next := nextBoxes | to<<56
			if _, ok := parent[next]; ok {
				continue
			}
			parent[next] = state
			step[next] = letter
			queue = append(queue, next)
		}
	}
	return "no solution", len(parent)
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	levels := [][]string{
		{"########", "#  .   #", "# $$ . #", "#  @ $ #", "# .    #", "#      #", "########"},
		{"########", "#. .   #", "# $ $  #", "#  @## #", "# $ $  #", "#.  .  #", "########"},
		{"#######", "#.   .#", "# $#$ #", "#  @  #", "# $#$ #", "#.   .#", "#######"},
		{"########", "###  ..#", "#  $$  #", "# # @# #", "#  $ $ #", "#..    #", "########"},
		{"########", "#      #", "# $**$ #", "# .@ . #", "#      #", "########"},
		{"########", "#.     #", "# $  $ #", "#  $@ .#", "# $  . #", "#.     #", "########"},
	}
	total := 0
	for i, rows := range levels {
		lv := parse(rows)
		path, seen := solve(lv)
		total += seen
		pushes := 0
		for _, c := range path {
			if c >= 'A' && c <= 'Z' {
				pushes++
			}
		}
		fmt.Fprintf(w, "level %d: %d moves, %d pushes, %d states\n", i+1, len(path), pushes, seen)
		fmt.Fprintf(w, "  %s\n", path)
	}
	fmt.Fprintf(w, "states in all %d\n", total)
}
