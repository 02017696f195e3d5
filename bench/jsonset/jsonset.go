// The zyl program's twin: an ordered object as a slice of members, `set`
// replacing the first member of that key or appending one.
package main

import (
	"encoding/json"
	"fmt"
	"os"
	"strconv"
)

type member struct {
	key   string
	value any
}

type object struct{ members []member }

func (o *object) set(key string, value any) {
	for i := range o.members {
		if o.members[i].key == key {
			o.members[i].value = value
			return
		}
	}
	o.members = append(o.members, member{key, value})
}

func (o *object) text() string {
	b := []byte{'{'}
	for i, m := range o.members {
		if i > 0 {
			b = append(b, ',')
		}
		k, _ := json.Marshal(m.key)
		v, _ := json.Marshal(m.value)
		b = append(append(append(b, k...), ':'), v...)
	}
	return string(append(b, '}'))
}

func main() {
	n := 20000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	o := &object{}
	for i := 0; i < n; i++ {
		o.set("k"+strconv.Itoa(i), float64(i))
	}
	for i := 0; i < n/10; i++ {
		o.set("k"+strconv.Itoa(i*10), "again")
	}
	fmt.Println(len(o.members), len(o.text()))
}
