package main

import (
	"bufio"
	"fmt"
	"net"
	"os"
	"strings"
	"sync"
	"sync/atomic"
	"time"
)

type Health struct {
	mu     sync.Mutex
	up     []bool
	next   int
	downs  []int
	probes int
}

func (h *Health) pick() (int, bool) {
	for range h.up {
		b := h.next % len(h.up)
		h.next++
		if h.up[b] {
			return b, true
		}
	}
	return 0, false
}

func (h *Health) mark(b int, up bool) {
	if h.up[b] && !up {
		h.downs[b]++
	}
	h.up[b] = up
}

func answer(id int, line string) string {
	words := strings.Fields(line)
	if len(words) == 2 && words[0] == "GET" {
		return fmt.Sprintf("%s=%d", words[1], len(words[1])*7+id*0)
	}
	if len(words) == 1 && words[0] == "PING" {
		return "PONG"
	}
	return "ERR " + line
}

func backend(l net.Listener, id int, limit int64) int {
	var served int64
	var total int64
	var wg sync.WaitGroup
	for {
		c, err := l.Accept()
		if err != nil {
			break
		}
		wg.Add(1)
		go func(c net.Conn) {
			defer wg.Done()
			r := bufio.NewReader(c)
			n := 0
			for {
				line, err := r.ReadString('\n')
				if err != nil {
					break
				}
				line = strings.TrimSuffix(line, "\n")
				if limit > 0 && atomic.AddInt64(&served, 1)-1 >= limit {
					l.Close()
					break
				}
				if _, err := c.Write([]byte(answer(id, line) + "\n")); err != nil {
					break
				}
				n++
			}
			c.Close()
			atomic.AddInt64(&total, int64(n))
		}(c)
	}
	wg.Wait()
	return int(total)
}

type Up struct {
	c net.Conn
	r *bufio.Reader
}

type Upstreams struct {
	ports []int
	conns []*Up
}

func (u *Upstreams) forward(b int, line string) (string, bool) {
	if u.conns[b] == nil {
		c, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", u.ports[b]))
		if err != nil {
			return "", false
		}
		u.conns[b] = &Up{c, bufio.NewReader(c)}
	}
	up := u.conns[b]
	if _, err := up.c.Write([]byte(line + "\n")); err != nil {
		return "", false
	}
	got, err := up.r.ReadString('\n')
	if err != nil {
		up.c.Close()
		u.conns[b] = nil
		return "", false
	}
	return strings.TrimSuffix(got, "\n"), true
}

func (u *Upstreams) close() {
	for b, c := range u.conns {
		if c != nil {
			c.c.Close()
		}
		u.conns[b] = nil
	}
}

type Route struct {
	health    *Health
	forwarded int64
	retried   int64
	ticks     chan int
	by        [2]int64
}

func proxyConn(c net.Conn, ports []int, route *Route) int {
	up := &Upstreams{ports: ports, conns: make([]*Up, len(ports))}
	r := bufio.NewReader(c)
	w := bufio.NewWriter(c)
	n := 0
	for {
		line, err := r.ReadString('\n')
		if err != nil {
			break
		}
		line = strings.TrimSuffix(line, "\n")
		got, have := "", false
		tries := 0
		for !have && tries < len(ports) {
			route.health.mu.Lock()
			b, ok := route.health.pick()
			route.health.mu.Unlock()
			if !ok {
				break
			}
			tries++
			res, ok := up.forward(b, line)
			if !ok {
				route.health.mu.Lock()
				route.health.mark(b, false)
				route.health.mu.Unlock()
				atomic.AddInt64(&route.retried, 1)
				up.close()
				up = &Upstreams{ports: ports, conns: make([]*Up, len(ports))}
			} else {
				atomic.AddInt64(&route.by[b], 1)
				got, have = res, true
			}
		}
		if !have {
			got = "ERR no backend"
		}
		w.WriteString(got + "\n")
		w.Flush()
		n++
		if atomic.AddInt64(&route.forwarded, 1)%400 == 399 {
			route.ticks <- 1
		}
	}
	up.close()
	c.Close()
	return n
}

func probe(port int) bool {
	c, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", port))
	if err != nil {
		return false
	}
	defer c.Close()
	c.SetDeadline(time.Now().Add(5 * time.Second))
	if _, err := c.Write([]byte("PING\n")); err != nil {
		return false
	}
	got, err := bufio.NewReader(c).ReadString('\n')
	if err != nil {
		return false
	}
	return got == "PONG\n"
}

func checker(ports []int, route *Route) (int, int) {
	rounds, pongs := 0, 0
	for range route.ticks {
		rounds++
		for b, p := range ports {
			ok := probe(p)
			if ok {
				pongs++
			}
			route.health.mu.Lock()
			route.health.probes++
			route.health.mark(b, ok)
			route.health.mu.Unlock()
		}
	}
	return rounds, pongs
}

type Tally struct{ id, sent, right, wrong int }

func client(port, id, requests, batch int) Tally {
	c, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", port))
	if err != nil {
		panic(err)
	}
	r := bufio.NewReader(c)
	t := Tally{id: id}
	for i := 0; i < requests; i += batch {
		keys := make([]string, batch)
		var sb strings.Builder
		for j := 0; j < batch; j++ {
			keys[j] = fmt.Sprintf("k%d-%d", id, (i+j)*31%997)
			sb.WriteString("GET " + keys[j] + "\n")
		}
		c.Write([]byte(sb.String()))
		for _, k := range keys {
			got, err := r.ReadString('\n')
			if err != nil {
				got = "closed"
			}
			t.sent++
			if strings.TrimSuffix(got, "\n") == fmt.Sprintf("%s=%d", k, len(k)*7) {
				t.right++
			} else {
				t.wrong++
			}
		}
	}
	c.Close()
	return t
}

func listen() (net.Listener, int) {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	return l, l.Addr().(*net.TCPAddr).Port
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	b0, p0 := listen()
	b1, p1 := listen()
	ports := []int{p0, p1}
	limit := int64(3000)
	r0 := make(chan int, 1)
	r1 := make(chan int, 1)
	go func() { r0 <- backend(b0, 0, 0) }()
	go func() { r1 <- backend(b1, 1, limit) }()
	pl, pport := listen()
	route := &Route{health: &Health{up: []bool{true, true}, downs: []int{0, 0}}, ticks: make(chan int, 64)}
	nclients := 8
	per := 2000
	handledCh := make(chan int, 1)
	go func() {
		var wg sync.WaitGroup
		var total int64
		for i := 0; i < nclients; i++ {
			c, err := pl.Accept()
			if err != nil {
				panic(err)
			}
			wg.Add(1)
			go func(c net.Conn) {
				defer wg.Done()
				atomic.AddInt64(&total, int64(proxyConn(c, ports, route)))
			}(c)
		}
		wg.Wait()
		close(route.ticks)
		handledCh <- int(total)
	}()
	type ck struct{ rounds, pongs int }
	ckCh := make(chan ck, 1)
	go func() {
		a, b := checker(ports, route)
		ckCh <- ck{a, b}
	}()
	tallies := make([]Tally, nclients)
	var wg sync.WaitGroup
	for id := 0; id < nclients; id++ {
		batch := 25
		if id%2 == 0 {
			batch = 1
		}
		wg.Add(1)
		go func(id, batch int) {
			defer wg.Done()
			tallies[id] = client(pport, id, per, batch)
		}(id, batch)
	}
	wg.Wait()
	for _, t := range tallies {
		fmt.Fprintf(out, "client %d: %d sent, %d right, %d wrong\n", t.id, t.sent, t.right, t.wrong)
	}
	handled := <-handledCh
	c := <-ckCh
	b1Served := <-r1
	b0.Close()
	b0Served := <-r0
	fmt.Fprintf(out, "proxy answered %d; backend 1 answered %d before it died; both with the probes %v\n", handled, b1Served, b0Served+b1Served-c.pongs == handled)
	fmt.Fprintf(out, "forwards counted %d, retried some %v\n", route.by[0]+route.by[1], route.retried > 0)
	h := route.health
	fmt.Fprintf(out, "health: up [%v, %v], backend 1 marked down %v, backend 0 never %v, checks ran %v\n", h.up[0], h.up[1], h.downs[1] > 0, h.downs[0] == 0, c.rounds == nclients*per/400)
}
