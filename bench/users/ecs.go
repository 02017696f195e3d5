package main

import (
	"fmt"
	"sort"
	"strings"
)

const W, H, CELL = 256000, 256000, 8000

const (
	vacant = iota
	prey
	hunter
	rock
)

type kind struct{ tag, hunger int }
type pos struct{ x, y int }
type vel struct{ dx, dy int }

type world struct {
	alive  []bool
	kind   []kind
	pos    []*pos
	vel    []*vel
	health []*int
	free   []int
	seed   int
	tick   int
	born, died, eaten int
}

func (w *world) rand(n int) int {
	w.seed = (w.seed*1103515245 + 12345) % 2147483648
	return (w.seed >> 8) % n
}

func ip(v int) *int { return &v }

func (w *world) spawn(k kind) int {
	var id int
	if len(w.free) > 0 {
		id = w.free[len(w.free)-1]
		w.free = w.free[:len(w.free)-1]
	} else {
		id = len(w.alive)
		w.alive = append(w.alive, false)
		w.kind = append(w.kind, kind{})
		w.pos = append(w.pos, nil)
		w.vel = append(w.vel, nil)
		w.health = append(w.health, nil)
	}
	w.alive[id] = true
	w.kind[id] = k
	x := w.rand(W)
	y := w.rand(H)
	w.pos[id] = &pos{x, y}
	if k.tag == rock {
		w.vel[id] = nil
	} else {
		dx := w.rand(801) - 400
		dy := w.rand(801) - 400
		w.vel[id] = &vel{dx, dy}
	}
	switch k.tag {
	case rock:
		w.health[id] = nil
	case prey:
		w.health[id] = ip(30)
	case hunter:
		w.health[id] = ip(60)
	}
	w.born++
	return id
}

func (w *world) kill(id int) {
	w.alive[id] = false
	w.kind[id] = kind{}
	w.pos[id] = nil
	w.vel[id] = nil
	w.health[id] = nil
	w.free = append(w.free, id)
	w.died++
}

func clamp(v, top int) int {
	if v < -top {
		v = -top
	}
	if v > top {
		v = top
	}
	return v
}

func abs(v int) int {
	if v < 0 {
		return -v
	}
	return v
}

func cellOf(p *pos) int { return (p.y/CELL)*(W/CELL+1) + p.x/CELL }

type system interface {
	name() string
	run(w *world)
	every() int
}

type movement struct{ top int }
type steering struct{ top int }
type combat struct{ bite int }
type spawner struct{ prey, hunters int }

func (movement) name() string { return "movement" }
func (movement) every() int   { return 1 }
func (m movement) run(w *world) {
	for id := range w.alive {
		v, p := w.vel[id], w.pos[id]
		if v == nil || p == nil {
			continue
		}
		nx := p.x + clamp(v.dx, m.top)
		ny := p.y + clamp(v.dy, m.top)
		nv := vel{clamp(v.dx, m.top), clamp(v.dy, m.top)}
		if nx < 0 || nx >= W {
			nv.dx = -nv.dx
			nx = p.x
		}
		if ny < 0 || ny >= H {
			nv.dy = -nv.dy
			ny = p.y
		}
		w.pos[id] = &pos{nx, ny}
		w.vel[id] = &nv
	}
}

// cells in the order first seen, each with its ids
func buckets(w *world) ([]int, map[int][]int) {
	order := []int{}
	grid := map[int][]int{}
	for id := range w.alive {
		if p := w.pos[id]; p != nil {
			c := cellOf(p)
			if _, ok := grid[c]; !ok {
				order = append(order, c)
			}
			grid[c] = append(grid[c], id)
		}
	}
	return order, grid
}

func (steering) name() string { return "steering" }
func (steering) every() int   { return 4 }
func (s steering) run(w *world) {
	order, grid := buckets(w)
	for _, c := range order {
		ids := grid[c]
		for _, h := range ids {
			if w.kind[h].tag != hunter {
				continue
			}
			hp := w.pos[h]
			if hp == nil {
				continue
			}
			best, dist := -1, 1<<62
			for _, o := range ids {
				if w.kind[o].tag == prey {
					op := w.pos[o]
					if op == nil {
						continue
					}
					d := (op.x-hp.x)*(op.x-hp.x) + (op.y-hp.y)*(op.y-hp.y)
					if d < dist {
						dist, best = d, o
					}
				}
			}
			if best >= 0 {
				op := w.pos[best]
				w.vel[h] = &vel{clamp(op.x-hp.x, s.top), clamp(op.y-hp.y, s.top)}
			}
		}
	}
}

func (combat) name() string { return "combat" }
func (combat) every() int   { return 2 }
func hv(p *int) int {
	if p == nil {
		return 0
	}
	return *p
}
func (cb combat) run(w *world) {
	order, grid := buckets(w)
	dead := map[int]bool{}
	for _, c := range order {
		ids := grid[c]
		for _, a := range ids {
			ap := w.pos[a]
			if ap == nil {
				continue
			}
			for _, b := range ids {
				if a == b || dead[a] || dead[b] {
					continue
				}
				bp := w.pos[b]
				if bp == nil {
					continue
				}
				if abs(ap.x-bp.x)+abs(ap.y-bp.y) > 3000 {
					continue
				}
				ka, kb := w.kind[a], w.kind[b]
				if ka.tag == hunter && kb.tag == prey {
					hb := hv(w.health[b]) - cb.bite
					w.health[b] = ip(hb)
					if hb <= 0 {
						dead[b] = true
						w.eaten++
						w.kind[a] = kind{hunter, 0}
						nh := hv(w.health[a]) + 15
						if nh > 90 {
							nh = 90
						}
						w.health[a] = ip(nh)
					} else {
						w.kind[a] = kind{hunter, ka.hunger + 1}
					}
				} else if (ka.tag == prey || ka.tag == hunter) && kb.tag == rock {
					w.health[a] = ip(hv(w.health[a]) - 1)
				}
			}
		}
	}
	for id := range w.alive {
		if h := w.health[id]; h != nil && *h <= 0 {
			dead[id] = true
		}
		if k := w.kind[id]; k.tag == hunter {
			if k.hunger > 40 {
				dead[id] = true
			} else {
				w.kind[id] = kind{hunter, k.hunger + 1}
			}
		}
	}
	ids := []int{}
	for id := range dead {
		ids = append(ids, id)
	}
	sort.Ints(ids)
	for _, id := range ids {
		w.kill(id)
	}
}

func (spawner) name() string { return "spawner" }
func (spawner) every() int   { return 10 }
func (s spawner) run(w *world) {
	p, h := 0, 0
	for _, k := range w.kind {
		if k.tag == prey {
			p++
		} else if k.tag == hunter {
			h++
		}
	}
	for i := p; i < s.prey; i++ {
		w.spawn(kind{prey, 0})
	}
	for i := h; i < s.hunters; i++ {
		w.spawn(kind{hunter, 0})
	}
}

func census(w *world) string {
	counts := [4]int{}
	hp := 0
	for id := range w.alive {
		counts[w.kind[id].tag]++
		hp += hv(w.health[id])
	}
	return fmt.Sprintf("prey %d, hunters %d, rocks %d, health %d, slots %d, free %d", counts[prey], counts[hunter], counts[rock], hp, len(w.alive), len(w.free))
}

func main() {
	w := &world{seed: 42}
	for i := 0; i < 300; i++ {
		w.spawn(kind{rock, 0})
	}
	systems := []system{steering{500}, movement{600}, combat{20}, spawner{2500, 400}}
	runs := make([]int, len(systems))
	for tick := 1; tick <= 600; tick++ {
		w.tick = tick
		for i, s := range systems {
			if tick%s.every() == 0 || tick == 1 {
				s.run(w)
				runs[i]++
			}
		}
		if tick%100 == 95 {
			fmt.Printf("tick %d: %s\n", tick, census(w))
		}
	}
	fmt.Printf("born %d, died %d, eaten %d\n", w.born, w.died, w.eaten)
	names := []string{}
	for _, s := range systems {
		names = append(names, s.name())
	}
	fmt.Println(strings.Join(names, ", "))
	fmt.Println("[" + strings.Trim(strings.Join(strings.Fields(fmt.Sprint(runs)), ", "), "[]") + "]")
}
