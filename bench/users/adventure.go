package main

import (
	"fmt"
	"sort"
	"strings"
)

type Item struct {
	name, adjective string
	room, weight    int
}

type World struct {
	side                 int
	rooms                []string
	locked               map[int]bool
	items                []Item
	here, carried, moves int
}

const (
	cGo = iota
	cTake
	cDrop
	cUnlock
	cLook
	cInventory
	cUnknown
)

type Command struct{ kind, dir, item int }

var verbs = map[string]string{"go": "go", "walk": "go", "run": "go", "take": "take", "get": "take", "grab": "take",
	"pick": "take", "drop": "drop", "leave": "drop", "unlock": "unlock", "open": "unlock",
	"look": "look", "l": "look", "inventory": "inventory", "i": "inventory", "inv": "inventory"}

var dirs = map[string]int{"north": 0, "n": 0, "east": 1, "e": 1, "south": 2, "s": 2, "west": 3, "w": 3}

var skip = map[string]bool{"the": true, "a": true, "an": true, "to": true, "my": true}

func findItem(w *World, words []string) int {
	if len(words) == 0 {
		return -1
	}
	noun := words[len(words)-1]
	adj := ""
	if len(words) >= 2 {
		adj = words[len(words)-2]
	}
	found := -1
	for i, it := range w.items {
		if it.name != noun {
			continue
		}
		if adj != "" && it.adjective != adj {
			continue
		}
		if it.room == w.here || it.room == -1 {
			if found < 0 || it.room == w.here {
				found = i
			}
		}
	}
	return found
}

var unknown = Command{kind: cUnknown}

func parse(w *World, line string) Command {
	var words []string
	for _, x := range strings.Fields(strings.ToLower(line)) {
		if !skip[x] {
			words = append(words, x)
		}
	}
	if len(words) == 0 {
		return unknown
	}
	if d, ok := dirs[words[0]]; ok {
		return Command{kind: cGo, dir: d}
	}
	verb, ok := verbs[words[0]]
	if !ok {
		return unknown
	}
	rest := words[1:]
	switch verb {
	case "go":
		if len(rest) == 1 {
			if d, ok := dirs[rest[0]]; ok {
				return Command{kind: cGo, dir: d}
			}
		}
		return unknown
	case "take":
		names := rest
		if len(names) > 0 && names[0] == "up" {
			names = names[1:]
		}
		if i := findItem(w, names); i >= 0 {
			return Command{kind: cTake, item: i}
		}
		return unknown
	case "drop":
		if i := findItem(w, rest); i >= 0 {
			return Command{kind: cDrop, item: i}
		}
		return unknown
	case "unlock":
		at := -1
		for i, x := range rest {
			if x == "with" {
				at = i
				break
			}
		}
		if at != 2 {
			return unknown
		}
		d, ok := dirs[rest[0]]
		if !ok || rest[1] != "door" {
			return unknown
		}
		k := findItem(w, rest[3:])
		if k < 0 {
			return unknown
		}
		return Command{kind: cUnlock, dir: d, item: k}
	case "look":
		return Command{kind: cLook}
	}
	return Command{kind: cInventory}
}

func neighbour(w *World, dir int) int {
	r, c := w.here/w.side, w.here%w.side
	switch dir {
	case 0:
		if r > 0 {
			return w.here - w.side
		}
	case 1:
		if c+1 < w.side {
			return w.here + 1
		}
	case 2:
		if r+1 < w.side {
			return w.here + w.side
		}
	default:
		if c > 0 {
			return w.here - 1
		}
	}
	return -1
}

func door(a, b int) int {
	if a < b {
		return a*1000 + b
	}
	return b*1000 + a
}

func run(w *World, cmd Command) string {
	w.moves++
	switch cmd.kind {
	case cGo:
		to := neighbour(w, cmd.dir)
		if to < 0 {
			return "wall"
		}
		if w.locked[door(w.here, to)] {
			return "locked"
		}
		w.here = to
		return "moved"
	case cTake:
		it := &w.items[cmd.item]
		if it.room == -1 {
			return "already"
		}
		if w.carried+it.weight > 10 {
			return "heavy"
		}
		it.room = -1
		w.carried += it.weight
		return "taken"
	case cDrop:
		it := &w.items[cmd.item]
		if it.room != -1 {
			return "not carried"
		}
		it.room = w.here
		w.carried -= it.weight
		return "dropped"
	case cUnlock:
		to := neighbour(w, cmd.dir)
		if to < 0 || !w.locked[door(w.here, to)] {
			return "no lock"
		}
		if w.items[cmd.item].name != "key" || w.items[cmd.item].room != -1 {
			return "no key"
		}
		delete(w.locked, door(w.here, to))
		return "unlocked"
	case cLook:
		n := 0
		for _, it := range w.items {
			if it.room == w.here {
				n++
			}
		}
		return fmt.Sprintf("look %d", n)
	case cInventory:
		return fmt.Sprintf("carrying %d", w.carried)
	}
	return "what?"
}

func main() {
	side := 12
	seed := 5150
	names := []string{"key", "lamp", "box", "sword", "coin", "book"}
	adjectives := []string{"brass", "iron", "old", "red", "small", "heavy"}
	w := &World{side: side, locked: map[int]bool{}}
	for i := 0; i < side*side; i++ {
		w.rooms = append(w.rooms, fmt.Sprintf("room %d", i))
	}
	for i := 0; i < side*side; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		if (seed>>8)%4 == 0 && i+1 < side*side && (i+1)%side != 0 {
			w.locked[door(i, i+1)] = true
		}
		seed = (seed*1103515245 + 12345) % 2147483648
		if (seed>>8)%3 == 0 {
			w.items = append(w.items, Item{names[(seed>>12)%6], adjectives[(seed>>16)%6], i, (seed>>20)%5 + 1})
		}
	}
	forms := []string{"go <d>", "<d>", "walk to the <d>", "take the <a> <n>", "get <n>", "pick up a <a> <n>",
		"drop my <n>", "leave the <a> <n>", "unlock <d> door with the <a> key", "open <d> door with key",
		"look", "l", "i", "inventory", "dance wildly", "go nowhere"}
	dirWords := []string{"north", "n", "east", "e", "south", "s", "west", "w"}
	replies := map[string]int{}
	for step := 0; step < 2000000; step++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		form := forms[(seed>>8)%len(forms)]
		line := strings.ReplaceAll(form, "<d>", dirWords[(seed>>12)%8])
		line = strings.ReplaceAll(line, "<a>", adjectives[(seed>>15)%6])
		line = strings.ReplaceAll(line, "<n>", names[(seed>>18)%6])
		cmd := parse(w, line)
		reply := run(w, cmd)
		replies[strings.Fields(reply)[0]]++
		if step%200000 == 0 {
			fmt.Printf("> %s\n%s (in %s)\n", line, reply, w.rooms[w.here])
		}
	}
	var keys []string
	for k := range replies {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("%s: %d\n", k, replies[k])
	}
	fmt.Printf("%d moves, in %s, carrying %d, %d doors still locked\n", w.moves, w.rooms[w.here], w.carried, len(w.locked))
}
