package main

import (
	"fmt"
	"math"
)

func energy(x, y, z, vx, vy, vz, m *[5]float64) float64 {
	e := 0.0
	for i := 0; i < 5; i++ {
		e += 0.5 * m[i] * (vx[i]*vx[i] + vy[i]*vy[i] + vz[i]*vz[i])
		for j := i + 1; j < 5; j++ {
			dx, dy, dz := x[i]-x[j], y[i]-y[j], z[i]-z[j]
			e -= m[i] * m[j] / math.Sqrt(dx*dx+dy*dy+dz*dz)
		}
	}
	return e
}

func main() {
	pi := 3.141592653589793
	solar := 4.0 * pi * pi
	days := 365.24
	x := [5]float64{0.0, 4.84143144246472090e+00, 8.34336671824457987e+00, 1.28943695621391310e+01, 1.53796971148509165e+01}
	y := [5]float64{0.0, -1.16032004402742839e+00, 4.12479856412430479e+00, -1.51111514016986312e+01, -2.59193146099879641e+01}
	z := [5]float64{0.0, -1.03622044471123109e-01, -4.03523417114321381e-01, -2.23307578892655734e-01, 1.79258772950371181e-01}
	vx := [5]float64{0.0, 1.66007664274403694e-03 * days, -2.76742510726862411e-03 * days, 2.96460137564761618e-03 * days, 2.68067772490389322e-03 * days}
	vy := [5]float64{0.0, 7.69901118419740425e-03 * days, 4.99852801234917238e-03 * days, 2.37847173959480950e-03 * days, 1.62824170038242295e-03 * days}
	vz := [5]float64{0.0, -6.90460016972063023e-05 * days, 2.30417297573763929e-05 * days, -2.96589568540237556e-05 * days, -9.51592254519715870e-05 * days}
	m := [5]float64{solar, 9.54791938424326609e-04 * solar, 2.85885980666130812e-04 * solar, 4.36624404335156298e-05 * solar, 5.15138902046611451e-05 * solar}
	px, py, pz := 0.0, 0.0, 0.0
	for i := 0; i < 5; i++ {
		px += vx[i] * m[i]
		py += vy[i] * m[i]
		pz += vz[i] * m[i]
	}
	vx[0], vy[0], vz[0] = -px/solar, -py/solar, -pz/solar
	fmt.Printf("%.9f\n", energy(&x, &y, &z, &vx, &vy, &vz, &m))
	dt := 0.01
	for step := 0; step < 5000000; step++ {
		for i := 0; i < 5; i++ {
			for j := i + 1; j < 5; j++ {
				dx, dy, dz := x[i]-x[j], y[i]-y[j], z[i]-z[j]
				d2 := dx*dx + dy*dy + dz*dz
				mag := dt / (d2 * math.Sqrt(d2))
				vx[i] = vx[i] - dx*m[j]*mag
				vy[i] = vy[i] - dy*m[j]*mag
				vz[i] = vz[i] - dz*m[j]*mag
				vx[j] = vx[j] + dx*m[i]*mag
				vy[j] = vy[j] + dy*m[i]*mag
				vz[j] = vz[j] + dz*m[i]*mag
			}
		}
		for i := 0; i < 5; i++ {
			x[i] = x[i] + dt*vx[i]
			y[i] = y[i] + dt*vy[i]
			z[i] = z[i] + dt*vz[i]
		}
	}
	fmt.Printf("%.9f\n", energy(&x, &y, &z, &vx, &vy, &vz, &m))
}
