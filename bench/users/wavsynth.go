package main

import (
	"fmt"
	"hash/crc32"
	"math"
	"os"
	"strconv"
)

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func (r *Rng) unit() float64 {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return float64(r.s) / 2147483648.0
}

type Wave int

const (
	Sine Wave = iota
	Square
	Saw
	Triangle
	Noise
)

type Note struct {
	start, len      int
	freq            float64
	wave            Wave
	amp             float64
	attack, release int
	lowpass         bool
	voices          int
}

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

func sineTable(n int) []float64 {
	pi := 3.141592653589793
	var t []float64
	for i := 0; i < n; i++ {
		x := 2.0 * pi * float64(i) / float64(n)
		if x > pi {
			x -= 2.0 * pi
		}
		term := x
		sum := x
		for k := 1; k < 12; k++ {
			term = -term * x * x / float64((2*k)*(2*k+1))
			sum += term
		}
		t = append(t, sum)
	}
	return t
}

func osc(w Wave, phase float64, table []float64, rng *Rng) float64 {
	switch w {
	case Sine:
		pos := phase * float64(len(table))
		i := int(pos)
		f := pos - float64(i)
		return table[i] + (table[(i+1)%len(table)]-table[i])*f
	case Square:
		if phase < 0.5 {
			return 1.0
		}
		return -1.0
	case Saw:
		return 2.0*phase - 1.0
	case Triangle:
		if phase < 0.5 {
			return 4.0*phase - 1.0
		}
		return 3.0 - 4.0*phase
	}
	return rng.unit()*2.0 - 1.0
}

func envelope(n *Note, t int) float64 {
	if t < n.attack {
		return float64(t) / float64(n.attack)
	}
	left := n.len - t
	decay := 1.0 - 0.3*float64(t-n.attack)/float64(n.len)
	if left < n.release {
		return decay * float64(left) / float64(n.release)
	}
	return decay
}

func render(n *Note, rate int, table []float64, mix []float64, rng *Rng) {
	amp := n.amp / float64(n.voices)
	for u := 0; u < n.voices; u++ {
		detune := 1.0 + 0.004*(float64(u)-float64(n.voices-1)/2.0)
		step := n.freq * detune / float64(rate)
		phase := float64(u) / float64(n.voices)
		low := 0.0
		for t := 0; t < n.len; t++ {
			i := n.start + t
			if i >= len(mix) {
				break
			}
			v := osc(n.wave, phase, table, rng)
			if n.lowpass {
				low += (v - low) * 0.08
				v = low
			}
			mix[i] += v * amp * envelope(n, t)
			phase += step
			if phase >= 1.0 {
				phase -= 1.0
			}
		}
	}
}

func tune(seconds, rate int, rng *Rng) []Note {
	ratios := []float64{1.0, 16.0 / 15.0, 9.0 / 8.0, 6.0 / 5.0, 5.0 / 4.0, 4.0 / 3.0, 45.0 / 32.0, 3.0 / 2.0, 8.0 / 5.0, 5.0 / 3.0, 9.0 / 5.0, 15.0 / 8.0}
	scale := []int{0, 2, 3, 5, 7, 8, 10}
	beat := rate / 2
	beats := seconds * 2
	var notes []Note
	root := 0
	for b := 0; b < beats; b++ {
		if b%8 == 0 {
			root = scale[rng.next(len(scale))]
		}
		at := b * beat
		bass := 55.0 * ratios[root]
		notes = append(notes, Note{at, beat, bass, Saw, 0.35, 200, 2000, true, 2})
		for half := 0; half < 2; half++ {
			deg := scale[rng.next(len(scale))]
			octave := 2.0
			if rng.next(4) == 0 {
				octave = 4.0
			}
			w := Triangle
			if b%16 < 8 {
				w = Square
			}
			notes = append(notes, Note{at + half*beat/2, beat / 2, 220.0 * octave / 2.0 * ratios[deg], w, 0.15, 100, 1500, false, 3})
		}
		if b%4 == 0 {
			for _, k := range []int{0, 4, 7} {
				ix := (root + k) % 12
				notes = append(notes, Note{at, beat * 4, 220.0 * ratios[ix], Sine, 0.12, 4000, 8000, false, 4})
			}
		}
		if b%2 == 1 {
			notes = append(notes, Note{at, beat / 8, 1.0, Noise, 0.25, 10, beat/8 - 10, false, 1})
		}
	}
	return notes
}

func le(out []byte, v, width int) []byte {
	for k := 0; k < width; k++ {
		out = append(out, byte((v>>(8*k))&255))
	}
	return out
}

func main() {
	seconds := sizeArg(60)
	rate := 44100
	rng := &Rng{440}
	table := sineTable(4096)
	notes := tune(seconds, rate, rng)
	mix := make([]float64, seconds*rate)
	for i := range notes {
		render(&notes[i], rate, table, mix, rng)
	}
	delay := rate * 3 / 8
	for i := delay; i < len(mix); i++ {
		mix[i] += mix[i-delay] * 0.3
	}
	peak, energy := 0.0, 0.0
	crossings, clipped := 0, 0
	var pcm []byte
	pcm = append(pcm, "RIFF"...)
	pcm = le(pcm, 36+len(mix)*2, 4)
	pcm = append(pcm, "WAVEfmt "...)
	for _, f := range [][2]int{{16, 4}, {1, 2}, {1, 2}, {rate, 4}, {rate * 2, 4}, {2, 2}, {16, 2}} {
		pcm = le(pcm, f[0], f[1])
	}
	pcm = append(pcm, "data"...)
	pcm = le(pcm, len(mix)*2, 4)
	for i, v := range mix {
		peak = math.Max(peak, math.Abs(v))
		energy += v * v
		if i > 0 && (mix[i-1] < 0.0) != (v < 0.0) {
			crossings++
		}
		s := v
		if s > 1.0 || s < -1.0 {
			clipped++
			s = math.Min(math.Max(s, -1.0), 1.0)
		}
		pcm = le(pcm, int(s*32767.0), 2)
	}
	fmt.Printf("%d notes over %d s at %d Hz\n", len(notes), seconds, rate)
	fmt.Printf("peak %.4f, rms %.4f, %d zero crossings, %d clipped\n", peak, math.Sqrt(energy/float64(len(mix))), crossings, clipped)
	fmt.Printf("%d bytes, crc32 %08x\n", len(pcm), crc32.ChecksumIEEE(pcm))
}
