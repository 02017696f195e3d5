// An image kernel: a 2000x2000 grid of bytes blurred four times by a 3x3
// box (edges clamped), then a horizontal and vertical gradient; prints a
// histogram of the result, the strong edges and checksums.
package main

import "fmt"

const W = 2000
const H = 2000

var seed = 2024

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func clamp(v, lo, hi int) int {
	if v < lo {
		return lo
	}
	if v > hi {
		return hi
	}
	return v
}

func blur(src []uint8) []uint8 {
	dst := make([]uint8, W*H)
	for y := 0; y < H; y++ {
		for x := 0; x < W; x++ {
			sum := 0
			for dy := -1; dy <= 1; dy++ {
				yy := clamp(y+dy, 0, H-1)
				for dx := -1; dx <= 1; dx++ {
					xx := clamp(x+dx, 0, W-1)
					sum += int(src[yy*W+xx])
				}
			}
			dst[y*W+x] = uint8(sum / 9)
		}
	}
	return dst
}

func main() {
	img := make([]uint8, W*H)
	for y := 0; y < H; y++ {
		for x := 0; x < W; x++ {
			v := (x/40+y/40)%2*160 + rnd()%96
			img[y*W+x] = uint8(v)
		}
	}
	for pass := 0; pass < 4; pass++ {
		img = blur(img)
	}
	hist := make([]int, 8)
	sum := 0
	weighted := 0
	for i, v := range img {
		hist[v/32]++
		sum += int(v)
		weighted = (weighted*31 + int(v)) % 1000000007
		_ = i
	}
	edges := 0
	maxg := 0
	for y := 1; y < H-1; y++ {
		for x := 1; x < W-1; x++ {
			gx := int(img[y*W+x+1]) - int(img[y*W+x-1])
			gy := int(img[(y+1)*W+x]) - int(img[(y-1)*W+x])
			g := gx*gx + gy*gy
			if g > 400 {
				edges++
			}
			if g > maxg {
				maxg = g
			}
		}
	}
	for i, n := range hist {
		fmt.Printf("%3d-%3d %8d\n", i*32, i*32+31, n)
	}
	fmt.Printf("sum %d, mean %.3f, checksum %d\n", sum, float64(sum)/float64(W*H), weighted)
	fmt.Printf("edges %d, strongest %d\n", edges, maxg)
}
