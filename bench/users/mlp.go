// A multilayer perceptron trained by backpropagation: the twin of mlp.zyl.
package main

import (
	"fmt"
	"math"
)

type Rng struct{ seed int64 }

func (r *Rng) next() int64 {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536
}

func (r *Rng) unit() float64 { return float64(r.next()) / 32768.0 }

type Sample struct {
	x     []float64
	label int
}

func spirals(rng *Rng, perClass int) []Sample {
	var out []Sample
	for i := 0; i < perClass; i++ {
		for c := 0; c < 3; c++ {
			r := float64(i) / float64(perClass)
			t := float64(c)*2.094 + r*4.0 + (rng.unit()-0.5)*0.3
			out = append(out, Sample{[]float64{r * math.Sin(t), r * math.Cos(t)}, c})
		}
	}
	return out
}

type Dense struct {
	inputs, outputs int
	w, b, gw, gb    []float64
}

func dense(inputs, outputs int, rng *Rng) *Dense {
	scale := math.Sqrt(1.0 / float64(inputs))
	w := make([]float64, inputs*outputs)
	for i := range w {
		w[i] = (rng.unit()*2.0 - 1.0) * scale
	}
	return &Dense{inputs, outputs, w, make([]float64, outputs), make([]float64, inputs*outputs), make([]float64, outputs)}
}

func (d *Dense) forward(x []float64) []float64 {
	out := append([]float64(nil), d.b...)
	for o := 0; o < d.outputs; o++ {
		s := out[o]
		row := o * d.inputs
		for i := 0; i < d.inputs; i++ {
			s += d.w[row+i] * x[i]
		}
		out[o] = s
	}
	return out
}

func (d *Dense) backward(x, dout []float64) []float64 {
	dx := make([]float64, d.inputs)
	for o := 0; o < d.outputs; o++ {
		g := dout[o]
		d.gb[o] += g
		row := o * d.inputs
		for i := 0; i < d.inputs; i++ {
			d.gw[row+i] += g * x[i]
			dx[i] += g * d.w[row+i]
		}
	}
	return dx
}

func (d *Dense) step(rate float64) {
	for i := range d.w {
		d.w[i] -= rate * d.gw[i]
		d.gw[i] = 0
	}
	for o := 0; o < d.outputs; o++ {
		d.b[o] -= rate * d.gb[o]
		d.gb[o] = 0
	}
}

func tanh(v float64) float64 {
	e := math.Exp(-2.0 * math.Abs(v))
	t := (1.0 - e) / (1.0 + e)
	if v < 0 {
		return -t
	}
	return t
}

func softmax(z []float64) []float64 {
	top := z[0]
	for _, v := range z {
		top = math.Max(top, v)
	}
	e := make([]float64, len(z))
	total := 0.0
	for i, v := range z {
		e[i] = math.Exp(v - top)
	}
	for _, v := range e {
		total += v
	}
	for i := range e {
		e[i] /= total
	}
	return e
}

type Net struct{ layers []*Dense }

func (n *Net) run(x []float64) ([][]float64, []float64) {
	acts := [][]float64{x}
	a := x
	for li, l := range n.layers {
		z := l.forward(a)
		if li+1 < len(n.layers) {
			for i := range z {
				z[i] = tanh(z[i])
			}
		}
		a = z
		acts = append(acts, a)
	}
	return acts, softmax(a)
}

func (n *Net) predict(x []float64) int {
	_, p := n.run(x)
	best := 0
	for i := 1; i < len(p); i++ {
		if p[i] > p[best] {
			best = i
		}
	}
	return best
}

func (n *Net) learn(s Sample) float64 {
	acts, probs := n.run(s.x)
	d := append([]float64(nil), probs...)
	d[s.label] -= 1.0
	for li := len(n.layers) - 1; li >= 0; li-- {
		dx := n.layers[li].backward(acts[li], d)
		if li > 0 {
			a := acts[li]
			d = make([]float64, len(dx))
			for i := range dx {
				d[i] = dx[i] * (1.0 - a[i]*a[i])
			}
		}
	}
	return -math.Log(math.Max(probs[s.label], 0.0000001))
}

func main() {
	rng := &Rng{42}
	data := spirals(rng, 300)
	var train, test []Sample
	for i, s := range data {
		if i%5 == 0 {
			test = append(test, s)
		} else {
			train = append(train, s)
		}
	}
	net := &Net{[]*Dense{dense(2, 24, rng), dense(24, 24, rng), dense(24, 3, rng)}}
	for _, l := range net.layers {
		fmt.Printf("layer of %d parameters\n", len(l.w)+len(l.b))
	}
	batch := 16
	order := make([]int, len(train))
	for i := range order {
		order[i] = i
	}
	for epoch := 0; epoch < 150; epoch++ {
		for i := range order {
			j := int(rng.next()) % len(order)
			order[i], order[j] = order[j], order[i]
		}
		loss := 0.0
		for k := 0; k < len(order); {
			end := k + batch
			if end > len(order) {
				end = len(order)
			}
			for _, idx := range order[k:end] {
				loss += net.learn(train[idx])
			}
			for _, l := range net.layers {
				l.step(0.1 / float64(end-k))
			}
			k = end
		}
		if epoch%25 == 24 {
			right := 0
			for _, s := range train {
				if net.predict(s.x) == s.label {
					right++
				}
			}
			fmt.Printf("epoch %3d: loss %.4f, train accuracy %d%%\n", epoch+1, loss/float64(len(train)), right*100/len(train))
		}
	}
	var confusion [3][3]int
	for _, s := range test {
		confusion[s.label][net.predict(s.x)]++
	}
	right := 0
	for c := 0; c < 3; c++ {
		right += confusion[c][c]
	}
	fmt.Printf("test accuracy %d of %d\n", right, len(test))
	for c, row := range confusion {
		fmt.Printf("class %d: [%d, %d, %d]\n", c, row[0], row[1], row[2])
	}
}
