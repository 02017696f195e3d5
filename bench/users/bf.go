package main

import (
	"fmt"
	"strings"
)

const (
	opAdd = iota
	opMove
	opOut
	opOpen
	opClose
	opClear
)

type Op struct{ kind, n int }

func generate() string {
	parts := []string{}
	message := "Sliding down the tape: cells wrap at 256.\n"
	for _, c := range message {
		v := int(c)
		parts = append(parts, ">"+strings.Repeat("+", v/10)+"[<"+strings.Repeat("+", 10)+">-]<"+strings.Repeat("+", v%10)+".[-]")
	}
	for round := 0; round < 600; round++ {
		a := 20 + round%7*3
		b := 30 + round%5*4
		c := 40 + round%3*5
		parts = append(parts, ">"+strings.Repeat("+", a)+"[>"+strings.Repeat("+", b)+"[>"+strings.Repeat("+", c)+"[>+>+++<<-]<-]<-]>>>.>.[-]<[-]<<<")
	}
	return strings.Join(parts, "")
}

func compile(src string) []Op {
	ops := []Op{}
	open := []int{}
	i := 0
	for i < len(src) {
		c := src[i]
		if c == '+' || c == '-' || c == '>' || c == '<' {
			n := 0
			for i < len(src) && src[i] == c {
				n++
				i++
			}
			switch c {
			case '+':
				ops = append(ops, Op{opAdd, n})
			case '-':
				ops = append(ops, Op{opAdd, -n})
			case '>':
				ops = append(ops, Op{opMove, n})
			default:
				ops = append(ops, Op{opMove, -n})
			}
			continue
		}
		switch c {
		case '.':
			ops = append(ops, Op{opOut, 0})
		case '[':
			if strings.HasPrefix(src[i:], "[-]") {
				ops = append(ops, Op{opClear, 0})
				i += 3
				continue
			}
			open = append(open, len(ops))
			ops = append(ops, Op{opOpen, 0})
		case ']':
			at := open[len(open)-1]
			open = open[:len(open)-1]
			ops[at] = Op{opOpen, len(ops)}
			ops = append(ops, Op{opClose, at})
		}
		i++
	}
	return ops
}

func main() {
	src := generate()
	ops := compile(src)
	fmt.Printf("source: %d chars, %d ops\n", len(src), len(ops))
	tape := make([]int, 30000)
	ptr, pc, steps := 0, 0, 0
	output := []int{}
	for pc < len(ops) {
		steps++
		op := ops[pc]
		switch op.kind {
		case opAdd:
			tape[ptr] = (tape[ptr] + op.n + 256) % 256
		case opMove:
			ptr += op.n
		case opOut:
			output = append(output, tape[ptr])
		case opClear:
			tape[ptr] = 0
		case opOpen:
			if tape[ptr] == 0 {
				pc = op.n
			}
		case opClose:
			if tape[ptr] != 0 {
				pc = op.n
			}
		}
		pc++
	}
	fmt.Printf("steps: %d\n", steps)
	text := []byte{}
	check := 0
	for _, b := range output {
		check = (check*257 + b) % 1000000007
		if b < 128 {
			text = append(text, byte(b))
		}
	}
	fmt.Printf("message: %s\n", strings.Split(string(text), "\n")[0])
	fmt.Printf("output bytes: %d, checksum: %d\n", len(output), check)
}
