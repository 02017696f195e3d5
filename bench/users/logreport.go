package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

var seed int64 = 11

func rand() int64 {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

type Service struct{ lines, errors, totalMs, worstMs int }

var stop = map[string]bool{"the": true, "and": true, "for": true, "from": true, "with": true, "was": true, "has": true, "not": true}

func title(s string) string {
	var out []string
	for _, p := range strings.Split(s, "-") {
		if len(p) > 0 {
			out = append(out, strings.ToUpper(p[:1])+p[1:])
		}
	}
	return strings.Join(out, " ")
}

func main() {
	n := 200000
	levels := []string{"INFO", "info", "Warn", "ERROR", "debug", "INFO", "Info"}
	services := []string{"Auth-Service", "billing", "SEARCH-api", "auth-service", "Mail-Queue", "billing", "search-API"}
	verbs := []string{"logged IN", "Failed", "retried", "Queued", "sent", "dropped", "Opened"}
	nouns := []string{"the Session", "an Invoice", "a Query", "the Token", "a Message", "the Cart", "A Report"}
	tails := []string{"from Cache", "with Retry", "for User", "and Closed", "was Slow", "has Expired", "not Found"}
	users := []string{"ada", "Grace", "LINUS", "ken", "Barbara", "dennis"}
	lines := make([]string, 0)
	for i := 0; i < n; i++ {
		lv := levels[rand()%int64(len(levels))]
		sv := services[rand()%int64(len(services))]
		vb := verbs[rand()%int64(len(verbs))]
		nn := nouns[rand()%int64(len(nouns))]
		tl := tails[rand()%int64(len(tails))]
		us := users[rand()%int64(len(users))]
		ms := rand() % 5000
		pad := strings.Repeat(" ", i%4)
		lines = append(lines, fmt.Sprintf("%s[2027-01-%02d %02d:%02d:%02d]  %s%s |  %s | %s %s %s %s ; took=%dms%s",
			pad, i%28+1, i%24, i%60, i%59, lv, pad, sv, us, vb, nn, tl, ms, pad))
	}
	text := strings.Join(lines, "\n")

	byLevel := map[string]int{}
	byService := map[string]*Service{}
	words := map[string]int{}
	byUser := map[string]int{}
	bad := 0
	for _, raw := range strings.Split(text, "\n") {
		line := strings.TrimSpace(raw)
		parts := strings.Split(line, "|")
		if len(parts) != 3 {
			bad++
			continue
		}
		head := strings.TrimSpace(parts[0])
		close := strings.Index(head, "]")
		if close < 0 {
			bad++
			continue
		}
		level := strings.ToLower(strings.TrimSpace(head[close+1:]))
		service := strings.ToLower(strings.TrimSpace(parts[1]))
		body := strings.TrimSpace(parts[2])
		semi := strings.Index(body, ";")
		if semi < 0 {
			semi = len(body)
		}
		msg := strings.TrimSpace(body[:semi])
		took := body[semi:]
		ms := 0
		if at := strings.Index(took, "took="); at >= 0 {
			digits := took[at+5:]
			if strings.HasSuffix(digits, "ms") {
				digits = digits[:len(digits)-2]
			} else {
				digits = ""
			}
			v, err := strconv.Atoi(digits)
			if err == nil {
				ms = v
			}
		}
		byLevel[level]++
		s := byService[service]
		if s == nil {
			s = &Service{}
			byService[service] = s
		}
		s.lines++
		if level == "error" {
			s.errors++
		}
		s.totalMs += ms
		if ms > s.worstMs {
			s.worstMs = ms
		}
		ws := strings.Fields(msg)
		if len(ws) > 0 {
			byUser[strings.ToLower(ws[0])]++
		}
		for _, w := range ws[1:] {
			lw := strings.ToLower(w)
			if len(lw) >= 3 && !stop[lw] {
				words[lw]++
			}
		}
	}

	fmt.Printf("%-8s %8s\n", "level", "lines")
	lvs := make([]string, 0)
	for k := range byLevel {
		lvs = append(lvs, k)
	}
	sort.Strings(lvs)
	for _, lv := range lvs {
		fmt.Printf("%-8s %8d\n", lv, byLevel[lv])
	}
	fmt.Println()
	fmt.Printf("%-16s %7s %7s %7s %6s\n", "service", "lines", "errors", "avg ms", "worst")
	svs := make([]string, 0)
	for k := range byService {
		svs = append(svs, k)
	}
	sort.Slice(svs, func(a, b int) bool {
		x, y := byService[svs[a]], byService[svs[b]]
		if x.totalMs != y.totalMs {
			return x.totalMs > y.totalMs
		}
		return svs[a] < svs[b]
	})
	for _, sv := range svs {
		s := byService[sv]
		fmt.Printf("%-16s %7d %7d %7d %6d\n", title(sv), s.lines, s.errors, s.totalMs/s.lines, s.worstMs)
	}
	fmt.Println()
	top := make([]string, 0)
	for k := range words {
		top = append(top, k)
	}
	sort.Slice(top, func(a, b int) bool {
		if words[top[a]] != words[top[b]] {
			return words[top[a]] > words[top[b]]
		}
		return top[a] < top[b]
	})
	for _, w := range top[:12] {
		fmt.Printf("%10s %7d %s\n", strings.ToUpper(w), words[w], strings.Repeat("#", words[w]/2000))
	}
	fmt.Println()
	us := make([]string, 0)
	for k := range byUser {
		us = append(us, k)
	}
	sort.Strings(us)
	parts := make([]string, 0)
	for _, u := range us {
		parts = append(parts, fmt.Sprintf("%s=%d", u, byUser[u]))
	}
	fmt.Println(strings.Join(parts, ", "))
	fmt.Printf("%d words, %d bad lines\n", len(words), bad)
}
