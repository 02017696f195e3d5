// Phonetic keys of generated surnames: American Soundex and NYSIIS, each
// name filed under both keys; the names that share a key are grouped, and
// the largest groups, the keys that split one Soundex group most by
// NYSIIS, and the keys of some well-known names are printed.
package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

// letter groups of Soundex; 0 for vowels and y, -1 for h and w
var soundexCode = [26]int{0, 1, 2, 3, 0, 1, 2, -1, 0, 2, 2, 4, 5, 5, 0, 1, 2, 6, 2, 3, 0, 1, -1, 2, 0, 2}

func soundex(name string) string {
	b := []byte{name[0] - 32}
	last := soundexCode[name[0]-'a']
	for i := 1; i < len(name) && len(b) < 4; i++ {
		c := soundexCode[name[i]-'a']
		if c == -1 {
			continue // h and w don't part letters of one group
		}
		if c != 0 && c != last {
			b = append(b, byte('0'+c))
		}
		last = c
	}
	for len(b) < 4 {
		b = append(b, '0')
	}
	return string(b)
}

func vowel(c byte) bool { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' }

func nysiis(name string) string {
	s := []byte(name)
	has := func(p string) bool { return strings.HasPrefix(string(s), p) }
	switch {
	case has("mac"):
		s = append([]byte("mcc"), s[3:]...)
	case has("kn"):
		s = append([]byte("nn"), s[2:]...)
	case has("k"):
		s[0] = 'c'
	case has("ph"), has("pf"):
		s = append([]byte("ff"), s[2:]...)
	case has("sch"):
		s = append([]byte("sss"), s[3:]...)
	}
	ends := func(p string) bool { return strings.HasSuffix(string(s), p) }
	switch {
	case ends("ee"), ends("ie"):
		s = append(s[:len(s)-2], 'y')
	case ends("dt"), ends("rt"), ends("rd"), ends("nt"), ends("nd"):
		s = append(s[:len(s)-2], 'd')
	}
	key := []byte{s[0]}
	for i := 1; i < len(s); i++ {
		c := s[i]
		var put []byte
		switch {
		case c == 'e' && i+1 < len(s) && s[i+1] == 'v':
			put = []byte("af")
			i++
		case vowel(c):
			put = []byte("a")
		case c == 'q':
			put = []byte("g")
		case c == 'z':
			put = []byte("s")
		case c == 'm':
			put = []byte("n")
		case c == 'k' && i+1 < len(s) && s[i+1] == 'n':
			put = []byte("n")
			i++
		case c == 'k':
			put = []byte("c")
		case c == 's' && i+2 < len(s) && s[i+1] == 'c' && s[i+2] == 'h':
			put = []byte("sss")
			i += 2
		case c == 'p' && i+1 < len(s) && s[i+1] == 'h':
			put = []byte("ff")
			i++
		case c == 'h' && (!vowel(s[i-1]) || (i+1 < len(s) && !vowel(s[i+1]))):
			put = []byte{s[i-1]}
		case c == 'w' && vowel(s[i-1]):
			put = []byte{s[i-1]}
		default:
			put = []byte{c}
		}
		for _, p := range put {
			if key[len(key)-1] != p {
				key = append(key, p)
			}
		}
	}
	if len(key) > 1 && key[len(key)-1] == 's' {
		key = key[:len(key)-1]
	}
	if len(key) > 2 && key[len(key)-2] == 'a' && key[len(key)-1] == 'y' {
		key = append(key[:len(key)-2], 'y')
	}
	if len(key) > 1 && key[len(key)-1] == 'a' {
		key = key[:len(key)-1]
	}
	if len(key) > 6 {
		key = key[:6]
	}
	return strings.ToUpper(string(key))
}

type group struct {
	key   string
	names map[string]bool
	count int
}

func top(groups map[string]*group, k int) []*group {
	var all []*group
	for _, g := range groups {
		all = append(all, g)
	}
	sort.Slice(all, func(a, b int) bool {
		if len(all[a].names) != len(all[b].names) {
			return len(all[a].names) > len(all[b].names)
		}
		return all[a].key < all[b].key
	})
	return all[:k]
}

func sortedNames(m map[string]bool, k int) string {
	var s []string
	for n := range m {
		s = append(s, n)
	}
	sort.Strings(s)
	if len(s) > k {
		s = s[:k]
	}
	return strings.Join(s, " ")
}

func main() {
	n := 400000
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	starts := strings.Fields("mac kn k ph sch b c d f g h j l m n p r s t v w st br gr")
	middles := strings.Fields("a e i o u ee ie ou ai ar er or an en in on al el il ol ch sh th gh ck ll mm nn")
	ends := strings.Fields("son sen ton ley lee rd rt nt nd dt s z ez es y ie ers man mann berg stein kov ski")
	r := &rng{s: 12345}
	bySoundex := map[string]*group{}
	byNysiis := map[string]*group{}
	file := func(m map[string]*group, key, name string) {
		g := m[key]
		if g == nil {
			g = &group{key: key, names: map[string]bool{}}
			m[key] = g
		}
		g.names[name] = true
		g.count++
	}
	split := map[string]map[string]bool{} // soundex key -> its nysiis keys
	letters := 0
	for i := 0; i < n; i++ {
		name := starts[r.next(len(starts))]
		for k := r.next(3); k >= 0; k-- {
			name += middles[r.next(len(middles))]
		}
		name += ends[r.next(len(ends))]
		letters += len(name)
		sx, ny := soundex(name), nysiis(name)
		file(bySoundex, sx, name)
		file(byNysiis, ny, name)
		if split[sx] == nil {
			split[sx] = map[string]bool{}
		}
		split[sx][ny] = true
	}
	fmt.Printf("%d names, %d letters, %d soundex keys, %d nysiis keys\n", n, letters, len(bySoundex), len(byNysiis))
	for _, g := range top(bySoundex, 5) {
		fmt.Printf("soundex %s: %d names, %d filed: %s\n", g.key, len(g.names), g.count, sortedNames(g.names, 4))
	}
	for _, g := range top(byNysiis, 5) {
		fmt.Printf("nysiis %s: %d names, %d filed: %s\n", g.key, len(g.names), g.count, sortedNames(g.names, 4))
	}
	var keys []string
	for k := range split {
		keys = append(keys, k)
	}
	sort.Slice(keys, func(a, b int) bool {
		if len(split[keys[a]]) != len(split[keys[b]]) {
			return len(split[keys[a]]) > len(split[keys[b]])
		}
		return keys[a] < keys[b]
	})
	for _, k := range keys[:3] {
		fmt.Printf("soundex %s splits into %d nysiis keys\n", k, len(split[k]))
	}
	for _, name := range strings.Fields("robert rupert rubin ashcraft tymczak pfister knight macintosh schmidt phillips evans wright") {
		fmt.Printf("%s %s %s\n", name, soundex(name), nysiis(name))
	}
}
