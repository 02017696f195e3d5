package main

import (
	"fmt"
	"os"
	"strconv"
)

type Out struct{ buf string }

func (o *Out) add(t string) { o.buf += t }

func main() {
	n := 40000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	o := &Out{}
	for i := 0; i < n; i++ {
		o.add(fmt.Sprintf("w%d, ", i%10))
	}
	fmt.Println(len(o.buf))
}
