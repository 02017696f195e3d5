package main

import (
	"fmt"
	"regexp"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

type Rule struct {
	name string
	re   *regexp.Regexp
	repl string
}

func digits(r *Rng, n int) string {
	var b strings.Builder
	for i := 0; i < n; i++ {
		fmt.Fprintf(&b, "%d", r.next(10))
	}
	return b.String()
}

func makeLine(r *Rng, i int) string {
	users := []string{"ada.lovelace", "grace", "linus_t", "ken", "b.liskov", "dmr"}
	hosts := []string{"example.com", "mail.corp.net", "uni.edu", "shop.io"}
	parts := []string{fmt.Sprintf("2027-01-02T%02d:%02d:%02dZ", i%24, i%60, i%59), fmt.Sprintf("req=%d", i)}
	for n := r.next(4) + 2; n > 0; n-- {
		k := r.next(7)
		switch k {
		case 0:
			u := users[r.next(len(users))]
			h := hosts[r.next(len(hosts))]
			parts = append(parts, "user="+u+"@"+h)
		case 1:
			a := r.next(256)
			b := r.next(256)
			c := r.next(256)
			d := r.next(256)
			parts = append(parts, fmt.Sprintf("from %d.%d.%d.%d", a, b, c, d))
		case 2:
			sep := " "
			if r.next(2) == 0 {
				sep = "-"
			}
			a := digits(r, 4)
			b := digits(r, 4)
			c := digits(r, 4)
			d := digits(r, 4)
			parts = append(parts, "card "+a+sep+b+sep+c+sep+d)
		case 3:
			key := []string{"api_key", "token", "password"}[r.next(3)]
			a := digits(r, 6)
			b := digits(r, 4)
			parts = append(parts, key+"="+a+"abc"+b)
		case 4:
			cc := r.next(90) + 10
			a := digits(r, 3)
			b := digits(r, 3)
			c := digits(r, 4)
			parts = append(parts, fmt.Sprintf("call +%d (%s) %s-%s", cc, a, b, c))
		default:
			parts = append(parts, []string{"GET /api/items", "status=200", "took 35ms", "cache miss", "retry 2"}[r.next(5)])
		}
	}
	return strings.Join(parts, " ")
}

func main() {
	rules := []Rule{
		{"email", regexp.MustCompile(`[\w.+-]+@([\w-]+(?:\.[\w-]+)+)`), "***@${1}"},
		{"ipv4", regexp.MustCompile(`\b(\d{1,3})\.\d{1,3}\.\d{1,3}\.(\d{1,3})\b`), "${1}.x.x.${2}"},
		{"card", regexp.MustCompile(`\b\d{4}[- ]\d{4}[- ]\d{4}[- ](\d{4})\b`), "****-****-****-${1}"},
		{"secret", regexp.MustCompile(`\b(api_key|token|password)=\S+`), "${1}=[redacted]"},
		{"phone", regexp.MustCompile(`\+\d{2} \(\d{3}\) \d{3}-(\d{4})`), "+.. (...) ...-${1}"},
	}
	risky := regexp.MustCompile(`\d{8,}|\w@\w`)
	r := &Rng{9}
	var lines []string
	for i := 0; i < 60000; i++ {
		lines = append(lines, makeLine(r, i))
	}
	hits := map[string]int{}
	changed, still, total := 0, 0, 0
	for i, line := range lines {
		out := line
		for _, rule := range rules {
			if rule.re.MatchString(out) {
				hits[rule.name]++
				out = rule.re.ReplaceAllString(out, rule.repl)
			}
		}
		if out != line {
			changed++
		}
		if risky.MatchString(out) {
			still++
		}
		total += len(out)
		if i%6000 == 0 {
			fmt.Println(out)
		}
	}
	for _, rule := range rules {
		fmt.Printf("%-7s %7d lines\n", rule.name, hits[rule.name])
	}
	fmt.Printf("%d lines changed, %d still risky, %d characters out\n", changed, still, total)
}
