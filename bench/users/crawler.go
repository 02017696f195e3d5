package main

import (
	"bufio"
	"crypto/sha256"
	"encoding/hex"
	"fmt"
	"os"
	"regexp"
	"sort"
	"strings"
	"sync"
)

type Page struct {
	url     string
	depth   int
	links   []string
	words   []string
	missing bool
}

type Job struct {
	url   string
	depth int
}

var HOSTS = []string{"alpha.test", "beta.test", "gamma.test", "delta.test", "eps.test"}
var VOCAB = []string{"river", "stone", "cloud", "ember", "frost", "maple", "quartz", "lumen", "cedar", "delta", "orbit", "prism", "sable", "tundra", "vivid", "willow"}

func sha(s string) string {
	h := sha256.Sum256([]byte(s))
	return hex.EncodeToString(h[:])
}

func hx(h string, i int) int { return strings.IndexByte("0123456789abcdef", h[i]) }

func fetch(url string, depth int) Page {
	h := sha(url)
	if strings.HasPrefix(h, "00") {
		return Page{url: url, depth: depth, links: nil, words: nil, missing: true}
	}
	var links []string
	n := 3 + hx(h, 0)%5
	for k := 0; k < n; k++ {
		v := 0
		for d := 0; d < 4; d++ {
			v = v*16 + hx(h, 2+k*5+d)
		}
		links = append(links, fmt.Sprintf("https://%s/p%d", HOSTS[v%len(HOSTS)], v/len(HOSTS)%8000))
	}
	body := sha(h)
	var words []string
	for k := 0; k < 6; k++ {
		words = append(words, VOCAB[hx(body, k)])
	}
	return Page{url, depth, links, words, false}
}

func worker(jobs <-chan Job, pages chan<- Page, wg *sync.WaitGroup) {
	defer wg.Done()
	for j := range jobs {
		pages <- fetch(j.url, j.depth)
	}
}

func hostOf(url string) string {
	rest := strings.TrimPrefix(url, "https://")
	return strings.Split(rest, "/")[0]
}

func pathOf(url string) string {
	rest := strings.TrimPrefix(url, "https://")
	at := strings.Index(rest, "/")
	if at < 0 {
		return "/"
	}
	return rest[at:]
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	robots := map[string]*regexp.Regexp{"beta.test": regexp.MustCompile(`^/p\d*[05]$`), "delta.test": regexp.MustCompile(`^/p3\d\d\d$`)}
	jobs := make(chan Job, 64)
	pages := make(chan Page, 64)
	var wg sync.WaitGroup
	for i := 0; i < 8; i++ {
		wg.Add(1)
		go worker(jobs, pages, &wg)
	}
	seen := map[string]bool{}
	blocked := 0
	level := []string{"https://alpha.test/p0"}
	seen[level[0]] = true
	depth := 0
	var crawled []Page
	inbound := map[string]int{}
	for len(level) > 0 && depth < 12 {
		done := make(chan bool)
		go func(urls []string, d int) {
			for _, u := range urls {
				jobs <- Job{u, d}
			}
			done <- true
		}(level, depth)
		var got []Page
		for range level {
			got = append(got, <-pages)
		}
		<-done
		sort.Slice(got, func(i, j int) bool { return got[i].url < got[j].url })
		var next []string
		for _, p := range got {
			crawled = append(crawled, p)
			for _, l := range p.links {
				inbound[l]++
				if seen[l] {
					continue
				}
				seen[l] = true
				if rule, ok := robots[hostOf(l)]; ok && rule.MatchString(pathOf(l)) {
					blocked++
					continue
				}
				next = append(next, l)
			}
		}
		fmt.Fprintf(w, "depth %2d: %5d fetched, %5d new\n", depth, len(level), len(next))
		level = next
		depth++
	}
	close(jobs)
	wg.Wait()
	missing := 0
	for _, p := range crawled {
		if p.missing {
			missing++
		}
	}
	fmt.Fprintf(w, "%d pages, %d blocked by robots, %d missing\n", len(crawled), blocked, missing)
	perHost := map[string]int{}
	for _, p := range crawled {
		perHost[hostOf(p.url)]++
	}
	for _, h := range HOSTS {
		fmt.Fprintf(w, "  %-11s %5d\n", h, perHost[h])
	}
	type un struct {
		u string
		n int
	}
	var top []un
	for u, n := range inbound {
		top = append(top, un{u, n})
	}
	sort.Slice(top, func(i, j int) bool {
		if top[i].n != top[j].n {
			return top[i].n > top[j].n
		}
		return top[i].u < top[j].u
	})
	var parts []string
	for _, p := range top[:5] {
		parts = append(parts, fmt.Sprintf("%s@%s=%d", pathOf(p.u), hostOf(p.u), p.n))
	}
	fmt.Fprintf(w, "most linked: %s\n", strings.Join(parts, " "))
	index := map[string]map[string]bool{}
	for _, p := range crawled {
		for _, wd := range p.words {
			if index[wd] == nil {
				index[wd] = map[string]bool{}
			}
			index[wd][p.url] = true
		}
	}
	for _, q := range [][]string{{"river", "stone"}, {"ember", "frost", "maple"}, {"prism", "sable", "tundra", "vivid"}} {
		hits := index[q[0]]
		for _, wd := range q[1:] {
			next := map[string]bool{}
			for u := range hits {
				if index[wd][u] {
					next[u] = true
				}
			}
			hits = next
		}
		var sorted []string
		for u := range hits {
			sorted = append(sorted, u)
		}
		sort.Strings(sorted)
		if len(sorted) > 2 {
			sorted = sorted[:2]
		}
		fmt.Fprintf(w, "query %s: %d pages, first %s\n", strings.Join(q, "+"), len(hits), strings.Join(sorted, " "))
	}
}
