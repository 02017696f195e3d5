// A CHIP-8 machine: 4 KiB of memory, sixteen byte registers, a call stack,
// the delay timer ticked every 16 instructions, a 64x32 screen drawn by
// XOR-ing sprites (wrapping at the edges, VF set on a collision) and the
// classic shift semantics (8XY6 shifts VY into VX). The ROM is written out
// here: it counts in V5 and V6, shows the count as decimal digits from the
// font by BCD, splashes a random sprite each step, keeps running sums in
// VA to VE and clears the screen each time V5 wraps. Prints the machine's
// state at checkpoints, a hash of the screen and the screen itself.
package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

var font = []int{
	0xF0, 0x90, 0x90, 0x90, 0xF0, 0x20, 0x60, 0x20, 0x20, 0x70,
	0xF0, 0x10, 0xF0, 0x80, 0xF0, 0xF0, 0x10, 0xF0, 0x10, 0xF0,
	0x90, 0x90, 0xF0, 0x10, 0x10, 0xF0, 0x80, 0xF0, 0x10, 0xF0,
	0xF0, 0x80, 0xF0, 0x90, 0xF0, 0xF0, 0x10, 0x20, 0x40, 0x40,
	0xF0, 0x90, 0xF0, 0x90, 0xF0, 0xF0, 0x90, 0xF0, 0x10, 0xF0,
	0xF0, 0x90, 0xF0, 0x90, 0x90, 0xE0, 0x90, 0xE0, 0x90, 0xE0,
	0xF0, 0x80, 0x80, 0x80, 0xF0, 0xE0, 0x90, 0x90, 0x90, 0xE0,
	0xF0, 0x80, 0xF0, 0x80, 0xF0, 0xF0, 0x80, 0xF0, 0x80, 0x80}

const fontAt = 0x50

var rom = [][2]int{
	{0x200, 0x00E0}, {0x202, 0x6500}, {0x204, 0x6600},
	{0x206, 0xA300}, {0x208, 0xF533}, {0x20A, 0xF265}, {0x20C, 0x6300},
	{0x20E, 0x8460}, {0x210, 0x671F}, {0x212, 0x8472}, {0x214, 0xF029},
	{0x216, 0xD345}, {0x218, 0x7305}, {0x21A, 0xF129}, {0x21C, 0xD345},
	{0x21E, 0x7305}, {0x220, 0xF229}, {0x222, 0xD345}, {0x224, 0x2240},
	{0x226, 0x7501}, {0x228, 0x3500}, {0x22A, 0x1206}, {0x22C, 0x7601},
	{0x22E, 0x00E0}, {0x230, 0x1206},
	{0x240, 0xC83F}, {0x242, 0xC91F}, {0x244, 0xA350}, {0x246, 0xD894},
	{0x248, 0x8AF4}, {0x24A, 0x8B54}, {0x24C, 0x8CB6}, {0x24E, 0x8DC5},
	{0x250, 0x8CDE}, {0x252, 0x9CD0}, {0x254, 0x7E01}, {0x256, 0xFE15},
	{0x258, 0xF707}, {0x25A, 0x4E00}, {0x25C, 0x8E13}, {0x25E, 0x00EE},
	{0x350, 0xA55A}, {0x352, 0x5AA5}}

type machine struct {
	mem    []int
	v      []int
	i, pc  int
	stack  []int
	delay  int
	screen []bool
	seed   int
	steps  int
	draws  int
}

func newMachine() *machine {
	mem := make([]int, 4096)
	copy(mem[fontAt:], font)
	for _, w := range rom {
		mem[w[0]] = w[1] >> 8
		mem[w[0]+1] = w[1] & 0xFF
	}
	return &machine{mem: mem, v: make([]int, 16), pc: 0x200, screen: make([]bool, 64*32), seed: 1}
}

func (m *machine) random() int {
	m.seed = (m.seed*1103515245 + 12345) % 2147483648
	return (m.seed >> 16) & 0xFF
}

func (m *machine) draw(x0, y0, rows int) {
	m.v[15] = 0
	for r := 0; r < rows; r++ {
		bits := m.mem[m.i+r]
		for c := 0; c < 8; c++ {
			if (bits>>(7-c))&1 == 1 {
				at := ((y0+r)%32)*64 + (x0+c)%64
				if m.screen[at] {
					m.v[15] = 1
				}
				m.screen[at] = !m.screen[at]
			}
		}
	}
	m.draws++
}

func b2i(b bool) int {
	if b {
		return 1
	}
	return 0
}

func (m *machine) alu(x, y, kind int) {
	vx, vy := m.v[x], m.v[y]
	switch kind {
	case 0x0:
		m.v[x] = vy
	case 0x1:
		m.v[x] = vx | vy
	case 0x2:
		m.v[x] = vx & vy
	case 0x3:
		m.v[x] = vx ^ vy
	case 0x4:
		m.v[x] = (vx + vy) & 0xFF
		m.v[15] = b2i(vx+vy > 0xFF)
	case 0x5:
		m.v[x] = (vx - vy) & 0xFF
		m.v[15] = b2i(vx >= vy)
	case 0x6:
		m.v[x] = vy >> 1
		m.v[15] = vy & 1
	case 0x7:
		m.v[x] = (vy - vx) & 0xFF
		m.v[15] = b2i(vy >= vx)
	case 0xE:
		m.v[x] = (vy << 1) & 0xFF
		m.v[15] = vy >> 7
	default:
		panic(fmt.Sprintf("bad ALU op %x", kind))
	}
}

func (m *machine) step() {
	op := (m.mem[m.pc] << 8) | m.mem[m.pc+1]
	m.pc += 2
	x := (op >> 8) & 0xF
	y := (op >> 4) & 0xF
	nn := op & 0xFF
	nnn := op & 0xFFF
	switch op >> 12 {
	case 0x0:
		if op == 0x00E0 {
			for k := range m.screen {
				m.screen[k] = false
			}
		} else if op == 0x00EE {
			if len(m.stack) == 0 {
				panic("return with an empty stack")
			}
			m.pc = m.stack[len(m.stack)-1]
			m.stack = m.stack[:len(m.stack)-1]
		}
	case 0x1:
		m.pc = nnn
	case 0x2:
		m.stack = append(m.stack, m.pc)
		m.pc = nnn
	case 0x3:
		if m.v[x] == nn {
			m.pc += 2
		}
	case 0x4:
		if m.v[x] != nn {
			m.pc += 2
		}
	case 0x5:
		if m.v[x] == m.v[y] {
			m.pc += 2
		}
	case 0x6:
		m.v[x] = nn
	case 0x7:
		m.v[x] = (m.v[x] + nn) & 0xFF
	case 0x8:
		m.alu(x, y, op&0xF)
	case 0x9:
		if m.v[x] != m.v[y] {
			m.pc += 2
		}
	case 0xA:
		m.i = nnn
	case 0xB:
		m.pc = nnn + m.v[0]
	case 0xC:
		m.v[x] = m.random() & nn
	case 0xD:
		m.draw(m.v[x], m.v[y], op&0xF)
	case 0xF:
		switch nn {
		case 0x07:
			m.v[x] = m.delay
		case 0x15:
			m.delay = m.v[x]
		case 0x1E:
			m.i = (m.i + m.v[x]) & 0xFFF
		case 0x29:
			m.i = fontAt + 5*(m.v[x]&0xF)
		case 0x33:
			m.mem[m.i] = m.v[x] / 100
			m.mem[m.i+1] = m.v[x] / 10 % 10
			m.mem[m.i+2] = m.v[x] % 10
		case 0x55:
			for k := 0; k <= x; k++ {
				m.mem[m.i+k] = m.v[k]
			}
		case 0x65:
			for k := 0; k <= x; k++ {
				m.v[k] = m.mem[m.i+k]
			}
		default:
			panic(fmt.Sprintf("bad instruction %04x", op))
		}
	default:
		panic(fmt.Sprintf("bad instruction %04x", op))
	}
	m.steps++
	if m.steps%16 == 0 && m.delay > 0 {
		m.delay--
	}
}

func (m *machine) screenHash() (int, int) {
	h, lit := 2166136261, 0
	for _, on := range m.screen {
		h = ((h ^ b2i(on)) * 16777619) % 4294967296
		if on {
			lit++
		}
	}
	return h, lit
}

func main() {
	total := sizeArg(32000000)
	m := newMachine()
	for round := 1; round <= 4; round++ {
		for m.steps < total*round/4 {
			m.step()
		}
		h, lit := m.screenHash()
		regs := make([]string, 16)
		for k, r := range m.v {
			regs[k] = fmt.Sprintf("%02x", r)
		}
		fmt.Printf("after %d steps: pc %03x i %03x delay %d draws %d\n", m.steps, m.pc, m.i, m.delay, m.draws)
		fmt.Printf("  v %s\n", strings.Join(regs, " "))
		fmt.Printf("  screen %08x, %d lit\n", h, lit)
	}
	for r := 0; r < 32; r++ {
		var b strings.Builder
		for c := 0; c < 64; c++ {
			if m.screen[r*64+c] {
				b.WriteByte('#')
			} else {
				b.WriteByte('.')
			}
		}
		fmt.Println(b.String())
	}
}
