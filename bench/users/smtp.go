package main

import (
	"bufio"
	"fmt"
	"net"
	"strconv"
	"strings"
	"sync"
)

const (
	Hello = iota
	Mail
	Rcpt
	Data
	Reset
	Noop
	Quit
)

type Command struct {
	kind     int
	arg      string
	extended bool
}

type Syntax struct {
	code int
	text string
}

func address(arg, key string) (string, *Syntax) {
	if !strings.HasPrefix(strings.ToUpper(arg), key) {
		return "", &Syntax{501, "expected " + key + "<address>"}
	}
	rest := strings.TrimSpace(arg[len(key):])
	if !strings.HasPrefix(rest, "<") {
		return "", &Syntax{501, "expected <address>"}
	}
	inner := rest[1:]
	if !strings.HasSuffix(inner, ">") {
		return "", &Syntax{501, "unclosed address"}
	}
	addr := inner[:len(inner)-1]
	if addr != "" && len(strings.Split(addr, "@")) != 2 {
		return "", &Syntax{553, "bad address " + addr}
	}
	return addr, nil
}

func parse(line string) (Command, *Syntax) {
	verb := strings.ToUpper(strings.Split(line, " ")[0])
	arg := strings.TrimSpace(line[len(verb):])
	switch verb {
	case "HELO", "EHLO":
		if arg != "" {
			return Command{Hello, arg, verb == "EHLO"}, nil
		}
		return Command{}, &Syntax{501, verb + " needs a name"}
	case "MAIL":
		a, e := address(arg, "FROM:")
		return Command{kind: Mail, arg: a}, e
	case "RCPT":
		a, e := address(arg, "TO:")
		return Command{kind: Rcpt, arg: a}, e
	case "DATA":
		return Command{kind: Data}, nil
	case "RSET":
		return Command{kind: Reset}, nil
	case "NOOP":
		return Command{kind: Noop}, nil
	case "QUIT":
		return Command{kind: Quit}, nil
	}
	return Command{}, &Syntax{500, "unknown command " + verb}
}

type Box struct{ count, sum int }

type Store struct {
	mu     sync.Mutex
	boxes  map[string]Box
	queued int
}

var DOMAINS = []string{"a.test", "b.test", "c.test"}

func known(d string) bool {
	for _, x := range DOMAINS {
		if x == d {
			return true
		}
	}
	return false
}

func hash(sum int, text string) int {
	h := sum
	for i := 0; i < len(text); i++ {
		h = (h*131 + int(text[i])) % 1000000007
	}
	return h
}

func lineOf(r *bufio.Reader) (string, bool) {
	l, err := r.ReadString('\n')
	if err != nil && l == "" {
		return "", false
	}
	l = strings.TrimSuffix(l, "\n")
	return strings.TrimSuffix(l, "\r"), true
}

type Session struct {
	helo    bool
	from    string
	hasFrom bool
	to      []string
}

func serve(c net.Conn, store *Store) int {
	r := bufio.NewReader(c)
	w := bufio.NewWriter(c)
	say := func(s string) {
		w.WriteString(s)
		w.Flush()
	}
	say("220 mx.test ESMTP ready\r\n")
	s := Session{}
	handled := 0
	for {
		line, ok := lineOf(r)
		if !ok {
			break
		}
		handled++
		cmd, e := parse(line)
		if e != nil {
			say(fmt.Sprintf("%d %s\r\n", e.code, e.text))
			continue
		}
		switch {
		case cmd.kind == Hello && cmd.extended:
			s = Session{helo: true}
			say("250-mx.test greets " + cmd.arg + "\r\n250-PIPELINING\r\n250 SIZE 65536\r\n")
		case cmd.kind == Hello:
			s = Session{helo: true}
			say("250 mx.test greets " + cmd.arg + "\r\n")
		case cmd.kind == Mail && !s.helo:
			say("503 say hello first\r\n")
		case cmd.kind == Mail && s.hasFrom:
			say("503 nested MAIL\r\n")
		case cmd.kind == Mail:
			s.from, s.hasFrom = cmd.arg, true
			say("250 sender ok\r\n")
		case cmd.kind == Rcpt && !s.hasFrom:
			say("503 need MAIL first\r\n")
		case cmd.kind == Rcpt && cmd.arg == "":
			say("501 a recipient needs an address\r\n")
		case cmd.kind == Rcpt && !known(strings.Split(cmd.arg, "@")[1]):
			say("550 no such domain\r\n")
		case cmd.kind == Rcpt && len(s.to) >= 8:
			say("452 too many recipients\r\n")
		case cmd.kind == Rcpt:
			s.to = append(s.to, cmd.arg)
			say("250 recipient ok\r\n")
		case cmd.kind == Data && len(s.to) == 0:
			say("503 need RCPT first\r\n")
		case cmd.kind == Data:
			say("354 end with a dot\r\n")
			var body []string
			for {
				l, ok := lineOf(r)
				if !ok {
					return handled
				}
				if l == "." {
					break
				}
				if strings.HasPrefix(l, ".") {
					l = l[1:]
				}
				body = append(body, l)
			}
			text := strings.Join(body, "\n")
			store.mu.Lock()
			store.queued++
			id := store.queued
			for _, to := range s.to {
				b := store.boxes[to]
				store.boxes[to] = Box{b.count + 1, (b.sum + hash(0, text)) % 1000000007}
			}
			store.mu.Unlock()
			s = Session{helo: true}
			say(fmt.Sprintf("250 queued as %d\r\n", id))
		case cmd.kind == Reset:
			s = Session{helo: s.helo}
			say("250 reset\r\n")
		case cmd.kind == Noop:
			say("250 ok\r\n")
		case cmd.kind == Quit:
			say("221 bye\r\n")
			c.Close()
			return handled
		}
	}
	c.Close()
	return handled
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

type Tally struct{ id, sent, refused, wrong, checksum int }

func (t *Tally) expect(r *bufio.Reader, code int) {
	l, ok := lineOf(r)
	if !ok {
		l = "000 closed"
	}
	got, err := strconv.Atoi(l[:3])
	if err != nil {
		got = 0
	}
	if got != code {
		t.wrong++
	} else if code >= 400 {
		t.refused++
	}
	t.checksum = hash(t.checksum, l)
}

func client(port, id, mails int) (*Tally, error) {
	c, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", port))
	if err != nil {
		return nil, err
	}
	rd := bufio.NewReader(c)
	write := func(s string) { c.Write([]byte(s)) }
	r := &Rng{state: uint64(500 + id)}
	t := &Tally{id: id}
	t.expect(rd, 220)
	write(fmt.Sprintf("EHLO client%d.test\r\n", id))
	for i := 0; i < 3; i++ {
		t.expect(rd, 250)
	}
	for m := 0; m < mails; m++ {
		switch r.below(12) {
		case 0:
			write("DATA\r\n")
			t.expect(rd, 503)
		case 1:
			write("VRFY postmaster\r\n")
			t.expect(rd, 500)
		case 2:
			write("MAIL FROM:<broken\r\nNOOP\r\n")
			t.expect(rd, 501)
			t.expect(rd, 250)
		}
		cmds := []string{fmt.Sprintf("MAIL FROM:<user%d@client%d.test>", id, id)}
		codes := []int{250}
		good := 0
		n := 1 + r.below(4)
		for i := 0; i < n; i++ {
			d := r.below(4)
			domain := "nowhere.test"
			if d < 3 {
				domain = DOMAINS[d]
			}
			cmds = append(cmds, fmt.Sprintf("RCPT TO:<u%d@%s>", r.below(20), domain))
			if d < 3 {
				codes = append(codes, 250)
				good++
			} else {
				codes = append(codes, 550)
			}
		}
		cmds = append(cmds, "DATA")
		if good > 0 {
			codes = append(codes, 354)
		} else {
			codes = append(codes, 503)
		}
		var sb strings.Builder
		for _, x := range cmds {
			sb.WriteString(x + "\r\n")
		}
		write(sb.String())
		for _, code := range codes {
			t.expect(rd, code)
		}
		if good == 0 {
			write("RSET\r\n")
			t.expect(rd, 250)
			continue
		}
		body := []string{fmt.Sprintf("Subject: note %d from %d", m, id), ""}
		k := 2 + r.below(10)
		for i := 0; i < k; i++ {
			if r.below(5) == 0 {
				body = append(body, fmt.Sprintf(".line %d starts with a dot", i))
			} else {
				body = append(body, fmt.Sprintf("line %d of mail %d", i, m))
			}
		}
		sb.Reset()
		for _, l := range body {
			if strings.HasPrefix(l, ".") {
				sb.WriteString("." + l + "\r\n")
			} else {
				sb.WriteString(l + "\r\n")
			}
		}
		write(sb.String() + ".\r\n")
		l, ok := lineOf(rd)
		if !ok || !strings.HasPrefix(l, "250 queued as ") {
			t.wrong++
		}
		t.sent++
	}
	write("QUIT\r\n")
	t.expect(rd, 221)
	c.Close()
	return t, nil
}

func main() {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		fmt.Println(err)
		return
	}
	port := l.Addr().(*net.TCPAddr).Port
	store := &Store{boxes: map[string]Box{}}
	nclients := 8
	served := make(chan int)
	go func() {
		var wg sync.WaitGroup
		total := 0
		var mu sync.Mutex
		for i := 0; i < nclients; i++ {
			c, err := l.Accept()
			if err != nil {
				break
			}
			wg.Add(1)
			go func() {
				defer wg.Done()
				n := serve(c, store)
				mu.Lock()
				total += n
				mu.Unlock()
			}()
		}
		wg.Wait()
		served <- total
	}()
	tallies := make([]*Tally, nclients)
	var wg sync.WaitGroup
	for id := 0; id < nclients; id++ {
		wg.Add(1)
		go func(id int) {
			defer wg.Done()
			t, err := client(port, id, 700)
			if err != nil {
				fmt.Printf("client %d: %v\n", id, err)
			}
			tallies[id] = t
		}(id)
	}
	wg.Wait()
	sent := 0
	for _, t := range tallies {
		if t == nil {
			continue
		}
		sent += t.sent
		fmt.Printf("client %d: %d mails sent, %d refusals expected and seen, %d wrong replies, checksum %d\n", t.id, t.sent, t.refused, t.wrong, t.checksum)
	}
	lines := <-served
	fmt.Printf("server read %d lines, queued %d mails (clients sent %d)\n", lines, store.queued, sent)
	for _, d := range DOMAINS {
		n, count, sum := 0, 0, 0
		for k, b := range store.boxes {
			if strings.HasSuffix(k, "@"+d) {
				n++
				count += b.count
				sum += b.sum
			}
		}
		fmt.Printf("%s: %d mailboxes, %d deliveries, checksum %d\n", d, n, count, sum%1000000007)
	}
}
