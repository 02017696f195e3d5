// The JSON API's twin with net/http: the same routes and answers.
package main

import (
	"encoding/json"
	"net"
	"net/http"
	"os"
	"sort"
	"strconv"
	"strings"
	"sync"
)

type Item struct {
	ID   int    `json:"id"`
	Name string `json:"name"`
	Qty  int    `json:"qty"`
}

var (
	mu    sync.Mutex
	items = map[int]Item{}
	next  = 0
)

func send(w http.ResponseWriter, status int, body string) {
	w.Header().Set("Content-Type", "application/json")
	w.WriteHeader(status)
	w.Write([]byte(body))
}

func fail(w http.ResponseWriter, status int, what string) {
	send(w, status, `{"error":"`+what+`"}`+"\n")
}

func text(it Item) string {
	b, _ := json.Marshal(it)
	return string(b)
}

func make_(w http.ResponseWriter, r *http.Request) {
	var v map[string]any
	if err := json.NewDecoder(r.Body).Decode(&v); err != nil {
		fail(w, 400, "bad json")
		return
	}
	name, ok := v["name"].(string)
	if !ok {
		fail(w, 400, "name wanted")
		return
	}
	qf, ok := v["qty"].(float64)
	if !ok || qf != float64(int(qf)) {
		fail(w, 400, "qty wanted")
		return
	}
	mu.Lock()
	next++
	it := Item{next, name, int(qf)}
	items[next] = it
	mu.Unlock()
	send(w, 201, text(it)+"\n")
}

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	http.HandleFunc("/", func(w http.ResponseWriter, r *http.Request) {
		p := r.URL.Path
		if p == "/items" {
			switch r.Method {
			case "GET":
				mu.Lock()
				ids := make([]int, 0, len(items))
				for id := range items {
					ids = append(ids, id)
				}
				sort.Ints(ids)
				parts := make([]string, len(ids))
				for i, id := range ids {
					parts[i] = text(items[id])
				}
				mu.Unlock()
				send(w, 200, "["+strings.Join(parts, ",")+"]\n")
			case "POST":
				make_(w, r)
			default:
				fail(w, 405, "method not allowed")
			}
			return
		}
		if !strings.HasPrefix(p, "/items/") {
			fail(w, 404, "not found")
			return
		}
		id, err := strconv.Atoi(strings.TrimPrefix(p, "/items/"))
		if err != nil {
			fail(w, 404, "no such item")
			return
		}
		switch r.Method {
		case "GET":
			mu.Lock()
			it, ok := items[id]
			mu.Unlock()
			if !ok {
				fail(w, 404, "no such item")
			} else {
				send(w, 200, text(it)+"\n")
			}
		case "DELETE":
			mu.Lock()
			_, ok := items[id]
			delete(items, id)
			mu.Unlock()
			if ok {
				w.Header().Set("Content-Type", "application/json")
				w.WriteHeader(204)
			} else {
				fail(w, 404, "no such item")
			}
		default:
			fail(w, 405, "method not allowed")
		}
	})
	http.Serve(ln, nil)
}
