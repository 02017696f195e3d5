// The twin of notes.zyl: notes per user in a map behind a lock.
package main

import (
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"strconv"
	"strings"
	"sync"
)

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	var mu sync.Mutex
	store := map[string][]string{}
	send := func(w http.ResponseWriter, status int, body string) {
		w.Header().Set("Content-Type", "text/plain; charset=utf-8")
		w.Header().Set("Content-Length", strconv.Itoa(len(body)))
		w.WriteHeader(status)
		io.WriteString(w, body)
	}
	http.Serve(ln, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		p, m := r.URL.Path, r.Method
		if p == "/stats" && m == "GET" {
			mu.Lock()
			users, notes := len(store), 0
			for _, l := range store {
				notes += len(l)
			}
			mu.Unlock()
			w.Header().Set("Content-Type", "application/json")
			io.WriteString(w, fmt.Sprintf("{\"users\":%d,\"notes\":%d}", users, notes))
			return
		}
		parts := strings.Split(p, "/")
		if len(parts) < 4 || len(parts) > 5 || parts[1] != "users" || parts[3] != "notes" || parts[2] == "" {
			send(w, 404, "no such page\n")
			return
		}
		name := parts[2]
		if len(parts) == 4 {
			if m == "POST" {
				b, _ := io.ReadAll(r.Body)
				mu.Lock()
				store[name] = append(store[name], string(b))
				n := len(store[name])
				mu.Unlock()
				send(w, 201, fmt.Sprintf("%d\n", n))
			} else if m == "GET" {
				from, err := strconv.Atoi(r.URL.Query().Get("from"))
				if err != nil {
					from = 1
				}
				limit, err := strconv.Atoi(r.URL.Query().Get("limit"))
				if err != nil {
					limit = 1000000
				}
				var out []string
				mu.Lock()
				l := store[name]
				for i := from - 1; i < len(l) && len(out) < limit; i++ {
					if i >= 0 {
						out = append(out, fmt.Sprintf("%d: %s\n", i+1, l[i]))
					}
				}
				mu.Unlock()
				send(w, 200, strings.Join(out, ""))
			} else {
				send(w, 405, "method not allowed\n")
			}
			return
		}
		k, err := strconv.Atoi(parts[4])
		if err != nil {
			send(w, 404, "no such note\n")
			return
		}
		found, ok := "", false
		mu.Lock()
		l := store[name]
		if k >= 1 && k <= len(l) && l[k-1] != "" {
			ok, found = true, l[k-1]
			if m == "DELETE" {
				l[k-1] = ""
			}
		}
		mu.Unlock()
		if !ok {
			send(w, 404, "no such note\n")
		} else if m == "DELETE" {
			w.WriteHeader(204)
		} else if m == "GET" {
			send(w, 200, found+"\n")
		} else {
			send(w, 405, "method not allowed\n")
		}
	}))
}
