package main

import (
	"fmt"
	"hash/crc32"
	"sort"
	"strings"
	"sync"
)

const (
	mJoin = iota
	mLeave
	mSay
	mStop
)

type Msg struct {
	kind       int
	user, text string
}

type Envelope struct {
	room int
	msg  Msg
}

type Report struct {
	room    int
	members []string
	said    map[string]int
	refused int
	chars   int
	crc     uint32
}

func client(id int, out chan Envelope, count, rooms int) {
	seed := id*7919 + 1
	joined := map[int]bool{}
	user := fmt.Sprintf("u%d", id)
	for k := 0; k < count; k++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 65536
		room := r / 16 % rooms
		if r%10 == 0 {
			joined[room] = true
			out <- Envelope{room, Msg{mJoin, user, ""}}
		} else if r%10 == 1 && joined[room] {
			delete(joined, room)
			out <- Envelope{room, Msg{mLeave, user, ""}}
		} else {
			out <- Envelope{room, Msg{mSay, user, fmt.Sprintf("line %d from %s: %s!", k, user, strings.Repeat("ha", r%5))}}
		}
	}
	close(out)
}

func router(in []chan Envelope, rooms []chan Msg) int {
	forwarded := 0
	c := make([]chan Envelope, len(in))
	copy(c, in)
	open := len(c)
	for open > 0 {
		var env Envelope
		var ok bool
		var i int
		select {
		case env, ok = <-c[0]:
			i = 0
		case env, ok = <-c[1]:
			i = 1
		case env, ok = <-c[2]:
			i = 2
		case env, ok = <-c[3]:
			i = 3
		case env, ok = <-c[4]:
			i = 4
		case env, ok = <-c[5]:
			i = 5
		case env, ok = <-c[6]:
			i = 6
		case env, ok = <-c[7]:
			i = 7
		}
		if !ok {
			c[i] = nil
			open--
			continue
		}
		rooms[env.room] <- env.msg
		forwarded++
	}
	for _, r := range rooms {
		r <- Msg{kind: mStop}
	}
	return forwarded
}

func room(id int, inbox chan Msg) Report {
	members := map[string]bool{}
	said := map[string]int{}
	refused, chars := 0, 0
	var crc uint32
loop:
	for m := range inbox {
		switch m.kind {
		case mJoin:
			members[m.user] = true
		case mLeave:
			delete(members, m.user)
		case mSay:
			if !members[m.user] {
				refused++
				continue
			}
			said[m.user]++
			chars += len([]rune(m.text))
			crc ^= crc32.ChecksumIEEE([]byte(m.text))
		case mStop:
			break loop
		}
	}
	ms := make([]string, 0, len(members))
	for u := range members {
		ms = append(ms, u)
	}
	sort.Strings(ms)
	return Report{id, ms, said, refused, chars, crc}
}

func main() {
	nclients, nrooms, per := 8, 5, 100000
	inputs := make([]chan Envelope, nclients)
	for i := range inputs {
		inputs[i] = make(chan Envelope, 64)
	}
	inboxes := make([]chan Msg, nrooms)
	for i := range inboxes {
		inboxes[i] = make(chan Msg, 64)
	}
	reports := make([]Report, nrooms)
	var rooms sync.WaitGroup
	for i := 0; i < nrooms; i++ {
		rooms.Add(1)
		go func(i int) {
			defer rooms.Done()
			reports[i] = room(i, inboxes[i])
		}(i)
	}
	var clients sync.WaitGroup
	for i := 0; i < nclients; i++ {
		clients.Add(1)
		go func(i int) {
			defer clients.Done()
			client(i, inputs[i], per, nrooms)
		}(i)
	}
	fwd := make(chan int)
	go func() { fwd <- router(inputs, inboxes) }()
	clients.Wait()
	fmt.Printf("forwarded %d messages\n", <-fwd)
	rooms.Wait()
	for _, rep := range reports {
		users := make([]string, 0, len(rep.said))
		for u := range rep.said {
			users = append(users, u)
		}
		sort.Strings(users)
		counts := make([]string, len(users))
		for i, u := range users {
			counts[i] = fmt.Sprint(rep.said[u])
		}
		fmt.Printf("room %d: members %s; said [%s]; refused %d, %d chars, crc %d\n", rep.room, strings.Join(rep.members, ","), strings.Join(counts, ", "), rep.refused, rep.chars, rep.crc)
	}
}
