package main

import (
	"bufio"
	"encoding/binary"
	"fmt"
	"io"
	"net"
	"os"
	"sort"
	"strconv"
	"strings"
	"sync"
)

const BACKLOG = 6500

func frame(text string) []byte {
	b := make([]byte, 4+len(text))
	binary.BigEndian.PutUint32(b, uint32(len(text)))
	copy(b[4:], text)
	return b
}

type Frames struct{ r *bufio.Reader }

func (f *Frames) next() (string, bool) {
	var h [4]byte
	if _, err := io.ReadFull(f.r, h[:]); err != nil {
		return "", false
	}
	n := binary.BigEndian.Uint32(h[:])
	b := make([]byte, n)
	if _, err := io.ReadFull(f.r, b); err != nil {
		return "", false
	}
	return string(b), true
}

type Sub struct {
	out     chan []byte
	credit  int
	backlog [][]byte
	dropped bool
}

type Registry struct {
	mu        sync.Mutex
	topics    map[string][]int
	subs      map[int]*Sub
	published int
	delivered int
	dropped   []int
}

func (r *Registry) offer(id int, f []byte) {
	s := r.subs[id]
	if s.dropped {
		return
	}
	if s.credit > 0 && len(s.backlog) == 0 {
		s.credit--
		s.out <- f
		r.delivered++
	} else {
		s.backlog = append(s.backlog, f)
		if len(s.backlog) > BACKLOG {
			s.dropped = true
			s.backlog = nil
			close(s.out)
			r.dropped = append(r.dropped, id)
		}
	}
}

func (r *Registry) grant(id, n int) {
	s := r.subs[id]
	s.credit += n
	sent := 0
	for s.credit > 0 && sent < len(s.backlog) && !s.dropped {
		s.out <- s.backlog[sent]
		s.credit--
		sent++
	}
	s.backlog = s.backlog[sent:]
	r.delivered += sent
}

func writer(c net.Conn, out chan []byte, done chan int) {
	n := 0
	for f := range out {
		if _, err := c.Write(f); err != nil {
			break
		}
		n++
	}
	c.Close()
	done <- n
}

func serve(c net.Conn, id int, reg *Registry) int {
	rd := &Frames{bufio.NewReaderSize(c, 65536)}
	out := make(chan []byte, 256)
	subscribed := false
	handled := 0
	done := make(chan int, 1)
	for {
		text, ok := rd.next()
		if !ok {
			break
		}
		parts := strings.SplitN(text, " ", 3)
		handled++
		switch {
		case parts[0] == "SUB" && len(parts) == 2:
			if !subscribed {
				subscribed = true
				go writer(c, out, done)
				reg.mu.Lock()
				reg.subs[id] = &Sub{out: out}
				reg.mu.Unlock()
			}
			reg.mu.Lock()
			reg.topics[parts[1]] = append(reg.topics[parts[1]], id)
			reg.subs[id].out <- frame("SUBOK " + parts[1])
			reg.mu.Unlock()
		case parts[0] == "CREDIT" && len(parts) == 2:
			n, _ := strconv.Atoi(parts[1])
			reg.mu.Lock()
			reg.grant(id, n)
			reg.mu.Unlock()
		case parts[0] == "PUB" && len(parts) == 3:
			f := frame("MSG " + parts[1] + " " + parts[2])
			reg.mu.Lock()
			reg.published++
			for _, s := range reg.topics[parts[1]] {
				reg.offer(s, f)
			}
			reg.mu.Unlock()
		case parts[0] == "BYE":
			if !subscribed {
				c.Write(frame("BYE"))
				c.Close()
			} else {
				reg.mu.Lock()
				s := reg.subs[id]
				if !s.dropped {
					s.out <- frame("BYE")
					close(s.out)
					s.dropped = true
				}
				reg.mu.Unlock()
			}
			goto end
		default:
			handled--
			c.Write(frame("ERR " + text))
		}
	}
end:
	if subscribed {
		<-done
	}
	return handled
}

type Got struct {
	name     string
	messages int
	sum      int
	inOrder  bool
	ended    string
}

func connect(port int) net.Conn {
	c, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", port))
	if err != nil {
		panic(err)
	}
	return c
}

func subscriber(port int, name string, topics []string, credit, expect int, ready chan string) Got {
	c := connect(port)
	rd := &Frames{bufio.NewReaderSize(c, 65536)}
	for _, t := range topics {
		c.Write(frame("SUB " + t))
	}
	for range topics {
		ack, ok := rd.next()
		if !ok {
			ack = "closed"
		}
		if !strings.HasPrefix(ack, "SUBOK") {
			ready <- name + ": " + ack
		}
	}
	c.Write(frame(fmt.Sprintf("CREDIT %d", credit)))
	ready <- name
	g := Got{name: name, inOrder: true}
	last := map[string]int{}
	for g.messages < expect {
		text, ok := rd.next()
		if !ok {
			g.ended = fmt.Sprintf("closed by the broker after %d", g.messages)
			break
		}
		parts := strings.SplitN(text, " ", 3)
		fields := strings.Split(parts[2], ":")
		seq, err := strconv.Atoi(fields[1])
		if err != nil {
			seq = -1
		}
		prev, ok := last[fields[0]]
		if !ok {
			prev = -1
		}
		if seq <= prev {
			g.inOrder = false
		}
		last[fields[0]] = seq
		g.messages++
		for _, ch := range parts[2] {
			g.sum = (g.sum + int(ch)*(seq+1)) % 1000000007
		}
		if g.messages%64 == 0 && credit < 1000000 {
			c.Write(frame("CREDIT 64"))
		}
	}
	if g.ended == "" {
		c.Write(frame("BYE"))
		t, ok := rd.next()
		if !ok {
			t = "closed"
		}
		g.ended = t
	}
	c.Close()
	return g
}

func slowSubscriber(port int, ready chan string) Got {
	c := connect(port)
	rd := &Frames{bufio.NewReaderSize(c, 65536)}
	c.Write(frame("SUB slow"))
	rd.next()
	c.Write(frame("CREDIT 5"))
	ready <- "slow"
	g := Got{name: "slow", inOrder: true}
	for {
		if _, ok := rd.next(); !ok {
			break
		}
		g.messages++
	}
	g.ended = fmt.Sprintf("dropped after %d", g.messages)
	c.Close()
	return g
}

func publisher(port, id int, topics []string, count int) int {
	c := connect(port)
	var batch []string
	for i := 0; i < count; i++ {
		t := topics[i%len(topics)]
		batch = append(batch, fmt.Sprintf("PUB %s p%d:%d:%s", t, id, i, strings.Repeat("x", i%40)))
		if len(batch) == 50 {
			var all []byte
			for _, b := range batch {
				all = append(all, frame(b)...)
			}
			c.Write(all)
			batch = nil
		}
	}
	for _, b := range batch {
		c.Write(frame(b))
	}
	c.Write(frame("BYE"))
	rd := &Frames{bufio.NewReader(c)}
	bye, ok := rd.next()
	c.Close()
	if ok && bye == "BYE" {
		return count
	}
	return -1
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	port := l.Addr().(*net.TCPAddr).Port
	reg := &Registry{topics: map[string][]int{}, subs: map[int]*Sub{}}
	topics := []string{"news", "sport", "tech"}
	pubs := 4
	per := 1500
	slowCount := BACKLOG + 100
	plans := [][]string{{"news"}, {"sport"}, {"tech"}, {"news", "tech"}, {"sport", "news"}, {"tech"}, {"news", "sport", "tech"}, {"sport"}, {"news"}, {"tech", "sport"}}
	nconn := len(plans) + 2 + pubs
	handledCh := make(chan int, 1)
	go func() {
		var wg sync.WaitGroup
		total := 0
		var mu sync.Mutex
		for id := 0; id < nconn; id++ {
			c, err := l.Accept()
			if err != nil {
				panic(err)
			}
			wg.Add(1)
			go func(c net.Conn, id int) {
				defer wg.Done()
				n := serve(c, id, reg)
				mu.Lock()
				total += n
				mu.Unlock()
			}(c, id)
		}
		wg.Wait()
		handledCh <- total
	}()
	ready := make(chan string, 16)
	perTopic := pubs * per / len(topics)
	got := make([]Got, len(plans)+1)
	var sw sync.WaitGroup
	for i, p := range plans {
		credit := 1000000
		if i%3 == 0 {
			credit = 64
		}
		sw.Add(1)
		go func(i int, p []string, credit int) {
			defer sw.Done()
			got[i] = subscriber(port, fmt.Sprintf("s%d", i), p, credit, perTopic*len(p), ready)
		}(i, p, credit)
	}
	sw.Add(1)
	go func() {
		defer sw.Done()
		got[len(plans)] = slowSubscriber(port, ready)
	}()
	for i := 0; i < len(plans)+1; i++ {
		who := <-ready
		if strings.Contains(who, ":") {
			fmt.Fprintln(out, who)
		}
	}
	sentCh := make(chan int, pubs+1)
	for id := 0; id < pubs; id++ {
		go func(id int) { sentCh <- publisher(port, id, topics, per) }(id)
	}
	go func() { sentCh <- publisher(port, pubs, []string{"slow"}, slowCount) }()
	sent := 0
	for i := 0; i < pubs+1; i++ {
		sent += <-sentCh
	}
	sw.Wait()
	sort.Slice(got, func(a, b int) bool { return got[a].name < got[b].name })
	for _, g := range got {
		fmt.Fprintf(out, "%s: %d messages, in order %v, checksum %d, %s\n", g.name, g.messages, g.inOrder, g.sum, g.ended)
	}
	handled := <-handledCh
	reg.mu.Lock()
	fmt.Fprintf(out, "published %d of %d, delivered %d, frames handled %v\n", reg.published, sent, reg.delivered, handled > reg.published)
	fmt.Fprintf(out, "dropped as slow: %d\n", len(reg.dropped))
	reg.mu.Unlock()
}
