package main

import (
	"fmt"
	"hash/crc32"
	"regexp"
	"sort"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

type Pseudonyms struct {
	ips, emails, users, tokens map[string]string
}

func stable(m map[string]string, key, prefix string) string {
	if v, ok := m[key]; ok {
		return v
	}
	v := fmt.Sprintf("%s%d", prefix, len(m)+1)
	m[key] = v
	return v
}

func (p *Pseudonyms) mask(found string) string {
	if strings.HasPrefix(found, "user=") {
		return "user=" + stable(p.users, found[5:], "u")
	}
	if strings.Contains(found, "@") {
		return stable(p.emails, strings.ToLower(found), "person") + "@example.org"
	}
	if strings.Contains(found, ".") {
		return stable(p.ips, found, "10.0.0.")
	}
	return "<token " + stable(p.tokens, found, "t") + ">"
}

func makeLine(r *Rng, i int) string {
	hosts := []string{"web-1", "web-2", "db-1", "cache-7", "edge-3"}
	levels := []string{"INFO", "INFO", "INFO", "WARN", "ERROR", "DEBUG"}
	names := []string{"ana", "bob", "chloé", "dmitri", "eun", "fatma", "göran", "hiro", "ines", "józef"}
	words := []string{"café", "логин", "from", "retry", "ok", "σφάλμα", "timeout", "ключ", "中文", "session"}
	domains := []string{"mail.example.com", "corp.test", "ünï.example.net"}
	parts := []string{}
	parts = append(parts, fmt.Sprintf("2026-03-%02dT%02d:%02d:%02d", i/3000%28+1, i/120%24, i/2%60, i%60))
	parts = append(parts, hosts[r.next(len(hosts))])
	parts = append(parts, "["+levels[r.next(len(levels))]+"]")
	n := 4 + r.next(6)
	for j := 0; j < n; j++ {
		k := r.next(10)
		if k < 4 {
			parts = append(parts, words[r.next(len(words))])
		} else if k == 4 {
			a := r.next(256)
			b := r.next(256)
			c := r.next(8)
			d := r.next(256)
			parts = append(parts, fmt.Sprintf("%d.%d.%d.%d", a, b, c, d))
		} else if k == 5 {
			name := names[r.next(len(names))]
			parts = append(parts, fmt.Sprintf("user=%s%d", name, r.next(40)))
		} else if k == 6 {
			name := names[r.next(len(names))]
			who := name
			if r.next(2) == 0 {
				who = strings.ToUpper(name)
			}
			num := r.next(30)
			parts = append(parts, fmt.Sprintf("<%s.%d@%s>", who, num, domains[r.next(len(domains))]))
		} else if k == 7 {
			hex := []string{}
			m := 12 + r.next(3)*6
			for q := 0; q < m; q++ {
				d := r.next(16)
				hex = append(hex, "0123456789abcdef"[d:d+1])
			}
			parts = append(parts, "sid="+strings.Join(hex, ""))
		} else {
			parts = append(parts, fmt.Sprintf("took %dms", r.next(900)))
		}
	}
	return strings.Join(parts, " ")
}

func sortedKeys(m map[string]int) []string {
	ks := []string{}
	for k := range m {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	return ks
}

func main() {
	sensitive := regexp.MustCompile(`user=\w+|[\w.+-]+@[\w-]+(\.[\w-]+)+|\b\d{1,3}(\.\d{1,3}){3}\b|\b[0-9a-f]{12,}\b`)
	shape := regexp.MustCompile(`^(\S+) (\S+) \[(\w+)\] (.*)$`)
	r := &Rng{2024}
	p := &Pseudonyms{map[string]string{}, map[string]string{}, map[string]string{}, map[string]string{}}
	levels := map[string]int{}
	perHost := map[string]int{}
	found, checksum := 0, 0
	kept := []string{}
	n := 80000
	for i := 0; i < n; i++ {
		line := makeLine(r, i)
		var out strings.Builder
		at := 0
		for _, m := range sensitive.FindAllStringIndex(line, -1) {
			out.WriteString(line[at:m[0]])
			out.WriteString(p.mask(line[m[0]:m[1]]))
			at = m[1]
			found++
		}
		out.WriteString(line[at:])
		masked := out.String()
		c := shape.FindStringSubmatch(masked)
		if c == nil {
			fmt.Printf("unparsed: %s\n", masked)
			continue
		}
		level, host := c[3], c[2]
		levels[level]++
		if level == "ERROR" {
			perHost[host]++
		}
		checksum = (checksum*31 + int(crc32.ChecksumIEEE([]byte(masked)))) % 1000000007
		if i < 4 || i == n-1 {
			kept = append(kept, masked)
		}
	}
	for _, l := range kept {
		fmt.Println(l)
	}
	fmt.Printf("%d values masked: %d addresses, %d mailboxes, %d users, %d tokens\n", found, len(p.ips), len(p.emails), len(p.users), len(p.tokens))
	for _, l := range sortedKeys(levels) {
		fmt.Printf("%s: %d\n", l, levels[l])
	}
	for _, h := range sortedKeys(perHost) {
		fmt.Printf("errors on %s: %d\n", h, perHost[h])
	}
	fmt.Printf("checksum %d\n", checksum)
}
