// A log anomaly detector without regular expressions: generated access log
// lines ("12:00:01 svc=api host=h3 status=200 ms=41 bytes=5120") are split
// into fields by hand, and each service keeps rolling windows: the last 120
// latencies with their sums, so a latency more than four deviations above
// the mean is a spike (all in integers), and the last 60 seconds of
// requests and errors, so a window with 5% errors or more is a burst. A
// host silent for 30 seconds is missing. Alerts of one kind and service
// merge into an incident until 30 quiet seconds pass. Prints the lines
// read, the bad lines skipped and each incident.
package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

var services = []string{"api", "auth", "search", "billing"}

const hosts = 6

func clock(t int) string {
	return fmt.Sprintf("%02d:%02d:%02d", t/3600%24, t/60%60, t%60)
}

func seconds(text string) (int, bool) {
	parts := strings.Split(text, ":")
	if len(parts) != 3 {
		return 0, false
	}
	h, e1 := strconv.Atoi(parts[0])
	m, e2 := strconv.Atoi(parts[1])
	s, e3 := strconv.Atoi(parts[2])
	if e1 != nil || e2 != nil || e3 != nil {
		return 0, false
	}
	return h*3600 + m*60 + s, true
}

func generate(run int) []string {
	r := &rng{s: 8080}
	lines := []string{}
	start := 12 * 3600
	for t := start; t < start+run; t++ {
		n := 8 + r.next(9)
		for i := 0; i < n; i++ {
			svc := r.next(len(services))
			host := r.next(hosts)
			if host == 5 && t%3000 >= 1000 && t%3000 < 1100 {
				continue
			}
			ms := 20 + r.next(40)
			if svc == 2 {
				ms += 30
			}
			if svc == 2 && t%2500 >= 1200 && t%2500 < 1215 {
				ms += 900 + r.next(400)
			}
			status := 200
			if r.next(200) == 0 {
				status = 500
			}
			if svc == 3 && t%4000 >= 2000 && t%4000 < 2090 && r.next(4) == 0 {
				status = 503
			}
			if r.next(20000) == 0 {
				lines = append(lines, fmt.Sprintf("%s svc=%s garbled", clock(t), services[svc]))
				continue
			}
			lines = append(lines, fmt.Sprintf("%s svc=%s host=h%d status=%d ms=%d bytes=%d", clock(t), services[svc], host, status, ms, 200+r.next(9000)))
		}
	}
	return lines
}

type window struct {
	lat                []int
	at, sum, sumsq     int
	reqs, errs         []int
	reqTotal, errTotal int
	second             int
}

func newWindow() *window {
	return &window{reqs: make([]int, 60), errs: make([]int, 60), second: -1}
}

func (w *window) latency(x int) bool {
	n := len(w.lat)
	spike := false
	if n == 120 {
		dev := n*x - w.sum
		spike = dev > 0 && dev*dev > 16*(n*w.sumsq-w.sum*w.sum)
		old := w.lat[w.at]
		w.sum -= old
		w.sumsq -= old * old
		w.lat[w.at] = x
		w.at = (w.at + 1) % 120
	} else {
		w.lat = append(w.lat, x)
	}
	w.sum += x
	w.sumsq += x * x
	return spike
}

func (w *window) tick(t int) {
	if w.second < 0 {
		w.second = t
	}
	for w.second < t {
		w.second++
		k := w.second % 60
		w.reqTotal -= w.reqs[k]
		w.errTotal -= w.errs[k]
		w.reqs[k] = 0
		w.errs[k] = 0
	}
}

func (w *window) count(failed bool) bool {
	k := w.second % 60
	w.reqs[k]++
	w.reqTotal++
	if failed {
		w.errs[k]++
		w.errTotal++
	}
	return w.errTotal >= 10 && w.errTotal*20 >= w.reqTotal
}

type incident struct {
	kind, who           string
	first, last, alerts int
}

type detector struct {
	open   map[string]incident
	closed []incident
}

func (d *detector) alert(kind, who string, t int) {
	key := kind + " " + who
	if inc, ok := d.open[key]; ok {
		if t-inc.last <= 30 {
			d.open[key] = incident{kind, who, inc.first, t, inc.alerts + 1}
			return
		}
		d.closed = append(d.closed, inc)
	}
	d.open[key] = incident{kind, who, t, t, 1}
}

func main() {
	lines := generate(sizeArg(40000))
	windows := map[string]*window{}
	seen := map[string]int{}
	det := &detector{open: map[string]incident{}}
	bad, now := 0, 0
	for _, line := range lines {
		fields := strings.Split(line, " ")
		t, ok := seconds(fields[0])
		if !ok {
			t = 0
		}
		kv := map[string]string{}
		for _, f := range fields[1:] {
			if eq := strings.Index(f, "="); eq >= 0 {
				kv[f[:eq]] = f[eq+1:]
			}
		}
		svc, host := kv["svc"], kv["host"]
		status, err := strconv.Atoi(kv["status"])
		if err != nil {
			status = -1
		}
		ms, err := strconv.Atoi(kv["ms"])
		if err != nil {
			ms = -1
		}
		if t == 0 || svc == "" || host == "" || status < 0 || ms < 0 {
			bad++
			continue
		}
		if t > now {
			for h, last := range seen {
				if t-last >= 30 {
					det.alert("missing", h, t)
				}
			}
			now = t
		}
		seen[host] = t
		w, ok := windows[svc]
		if !ok {
			w = newWindow()
			windows[svc] = w
		}
		w.tick(t)
		if w.latency(ms) {
			det.alert("spike", svc, t)
		}
		if w.count(status >= 500) {
			det.alert("errors", svc, t)
		}
	}
	for _, inc := range det.open {
		det.closed = append(det.closed, inc)
	}
	fmt.Printf("%d lines, %d bad\n", len(lines), bad)
	sort.Slice(det.closed, func(i, j int) bool {
		a, b := det.closed[i], det.closed[j]
		if a.first != b.first {
			return a.first < b.first
		}
		if a.kind != b.kind {
			return a.kind < b.kind
		}
		return a.who < b.who
	})
	for _, inc := range det.closed {
		fmt.Printf("%s-%s %s %s: %d alerts\n", clock(inc.first), clock(inc.last), inc.kind, inc.who, inc.alerts)
	}
}
