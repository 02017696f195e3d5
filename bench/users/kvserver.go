package main

import (
	"bufio"
	"fmt"
	"net"
	"os"
	"sort"
	"strconv"
	"strings"
	"sync"
)

type Store struct {
	mu     sync.Mutex
	data   map[string]string
	served int
}

// apply answers one request line, or ok is false for a bad one.
func (s *Store) apply(w []string) string {
	s.served++
	switch w[0] {
	case "SET":
		_, had := s.data[w[1]]
		s.data[w[1]] = w[2]
		if had {
			return "UPDATED"
		}
		return "CREATED"
	case "GET":
		if v, ok := s.data[w[1]]; ok {
			return "VALUE " + v
		}
		return "NONE"
	case "DEL":
		if _, ok := s.data[w[1]]; ok {
			delete(s.data, w[1])
			return "DELETED"
		}
		return "NONE"
	case "INCR":
		by, _ := strconv.Atoi(w[2])
		cur, ok := s.data[w[1]]
		if !ok {
			cur = "0"
		}
		n, err := strconv.Atoi(cur)
		if err != nil {
			return "ERR " + w[1] + " holds no number"
		}
		s.data[w[1]] = strconv.Itoa(n + by)
		return strconv.Itoa(n + by)
	case "LEN":
		return strconv.Itoa(len(s.data))
	}
	return "BYE"
}

func parse(line string) ([]string, string) {
	w := strings.Split(line, " ")
	switch {
	case w[0] == "SET" && len(w) == 3, w[0] == "GET" && len(w) == 2, w[0] == "DEL" && len(w) == 2,
		w[0] == "LEN" && len(w) == 1, w[0] == "QUIT":
		return w, ""
	case w[0] == "INCR" && len(w) == 3:
		if _, err := strconv.Atoi(w[2]); err != nil {
			return nil, "not a number: " + w[2]
		}
		return w, ""
	}
	return nil, "unknown request: " + line
}

func serveConn(c net.Conn, s *Store) int {
	defer c.Close()
	r := bufio.NewReader(c)
	wr := bufio.NewWriter(c)
	n := 0
	for {
		line, err := r.ReadString('\n')
		if err != nil {
			break
		}
		line = strings.TrimSuffix(line, "\n")
		w, bad := parse(line)
		if bad != "" {
			wr.WriteString("ERR " + bad + "\n")
		} else {
			s.mu.Lock()
			answer := s.apply(w)
			s.mu.Unlock()
			wr.WriteString(answer + "\n")
			n++
		}
		// Answer at once unless more requests are already here.
		if r.Buffered() == 0 {
			wr.Flush()
		}
		if bad == "" && w[0] == "QUIT" {
			break
		}
	}
	wr.Flush()
	return n
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func request(r *Rng, id int) string {
	k := fmt.Sprintf("c%d:k%d", id, r.below(200))
	switch r.below(10) {
	case 0, 1, 2:
		return fmt.Sprintf("SET %s v%d", k, r.below(1000))
	case 3, 4, 5:
		return "GET " + k
	case 6:
		return "DEL " + k
	case 7:
		a := r.below(5)
		return fmt.Sprintf("INCR c%d:n%d %d", id, a, r.below(100))
	case 8:
		return "INCR hits 1"
	}
	if r.below(50) == 0 {
		return "BOGUS " + k
	}
	return fmt.Sprintf("SET %s w%d", k, r.below(10))
}

type Tally struct{ id, sent, sum, hits, errors int }

func (t *Tally) tally(req, answer string) {
	t.sent++
	if req == "INCR hits 1" {
		t.hits++
		return
	}
	if strings.HasPrefix(answer, "ERR") {
		t.errors++
	}
	for _, c := range answer {
		t.sum = (t.sum*31 + int(c)) % 1000000007
	}
}

func client(port, id, singles, batches, size int) (*Tally, error) {
	c, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", port))
	if err != nil {
		return nil, err
	}
	defer c.Close()
	rd := bufio.NewReader(c)
	readLine := func() string {
		line, err := rd.ReadString('\n')
		if err != nil {
			return "closed"
		}
		return strings.TrimSuffix(line, "\n")
	}
	r := &Rng{uint64(100 + id)}
	t := &Tally{id: id}
	for i := 0; i < singles; i++ {
		req := request(r, id)
		if _, err := c.Write([]byte(req + "\n")); err != nil {
			return nil, err
		}
		t.tally(req, readLine())
	}
	for b := 0; b < batches; b++ {
		reqs := make([]string, size)
		var sb strings.Builder
		for i := range reqs {
			reqs[i] = request(r, id)
			sb.WriteString(reqs[i] + "\n")
		}
		if _, err := c.Write([]byte(sb.String())); err != nil {
			return nil, err
		}
		for _, req := range reqs {
			t.tally(req, readLine())
		}
	}
	c.Write([]byte("QUIT\n"))
	if readLine() != "BYE" {
		t.errors += 1000
	}
	return t, nil
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		fmt.Fprintln(out, err)
		return
	}
	port := l.Addr().(*net.TCPAddr).Port
	store := &Store{data: map[string]string{}}
	nclients := 8
	served := make(chan int)
	go func() {
		var wg sync.WaitGroup
		counts := make([]int, nclients)
		for i := 0; i < nclients; i++ {
			c, err := l.Accept()
			if err != nil {
				break
			}
			wg.Add(1)
			go func(i int, c net.Conn) {
				defer wg.Done()
				counts[i] = serveConn(c, store)
			}(i, c)
		}
		wg.Wait()
		total := 0
		for _, n := range counts {
			total += n
		}
		served <- total
	}()
	tallies := make([]*Tally, nclients)
	var wg sync.WaitGroup
	for id := 0; id < nclients; id++ {
		wg.Add(1)
		go func(id int) {
			defer wg.Done()
			t, err := client(port, id, 1500, 60, 50)
			if err != nil {
				fmt.Fprintf(out, "client %d: %s\n", id, err)
			}
			tallies[id] = t
		}(id)
	}
	wg.Wait()
	hits := 0
	for _, t := range tallies {
		if t == nil {
			continue
		}
		hits += t.hits
		fmt.Fprintf(out, "client %d: %d requests, %d errors, checksum %d\n", t.id, t.sent, t.errors, t.sum)
	}
	total := <-served
	store.mu.Lock()
	defer store.mu.Unlock()
	fmt.Fprintf(out, "server answered %d requests (%d applied), %d keys\n", total, store.served, len(store.data))
	fmt.Fprintf(out, "hits %s, counted by clients %d\n", store.data["hits"], hits)
	c0 := []string{}
	for k := range store.data {
		if strings.HasPrefix(k, "c0:") {
			c0 = append(c0, k)
		}
	}
	sort.Strings(c0)
	parts := []string{}
	for _, k := range c0[:5] {
		parts = append(parts, k+"="+store.data[k])
	}
	fmt.Fprintf(out, "c0 keys %d: %s\n", len(c0), strings.Join(parts, " "))
}
