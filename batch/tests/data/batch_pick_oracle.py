#!/usr/bin/env python3
"""Independent reference for the batch peak picker test (batch_peaks_test.cpp).

Builds the same synthetic magnitude spectrum as the test (noise from a Box-Muller generator
over a 64-bit linear congruential generator, Gaussian lines placed by a second generator,
summed in double precision and stored as float32) and picks its peaks by the rules of the
batch picker, written out plainly: search window from the two-term law, 1-2-1 smoothed rise
and fall, width and rise tests, apex, parabola vertex, half-height width. Prints the values
the test pins.
"""
import math
import numpy as np

M64 = (1 << 64) - 1
N = 262144
BW = 1.0e6
HZPPT = BW / N
A = 47536770.867829
B = -3379711463.376564
V = 1.0


class Lcg:
    def __init__(self, state):
        self.s = state & M64

    def uniform(self):
        self.s = (self.s * 6364136223846793005 + 1442695040888963407) & M64
        return ((self.s >> 11) + 0.5) / 9007199254740992.0


class Normal:
    def __init__(self, seed):
        self.g = Lcg((seed * 2862933555777941757 + 3037000493) & M64)
        self.spare = None

    def next(self):
        if self.spare is not None:
            v, self.spare = self.spare, None
            return v
        u1 = self.g.uniform()
        u2 = self.g.uniform()
        r = math.sqrt(-2.0 * math.log(u1))
        self.spare = r * math.sin(2.0 * math.pi * u2)
        return r * math.cos(2.0 * math.pi * u2)


def spectrum():
    noise = Normal(11)
    y = [10.0 + 2.0 * noise.next() for _ in range(N)]
    lines = Lcg(12345)
    ln2 = math.log(2.0)
    for _ in range(3000):
        centre = 100.0 + (N - 200.0) * lines.uniform()
        height = 20.0 + 480.0 * lines.uniform()
        fwhm = 3.0 + 5.0 * lines.uniform()
        half = fwhm / 2.0
        lo = int(max(0.0, centre - 8.0 * fwhm))
        hi = int(min(N - 1.0, centre + 8.0 * fwhm))
        for i in range(lo, hi + 1):
            x = (i - centre) / half
            y[i] += height * math.exp(-ln2 * x * x)
    return np.array(y, dtype=np.float64).astype(np.float32)


def mass(point):
    f = point * HZPPT
    return A / f + B * V / (f * f)


def point_of(mz):
    f = (A + math.sqrt(A * A + 4.0 * mz * V * B)) / (2.0 * mz)
    return int(f / HZPPT)


def pick(y, start_mz, end_mz, peak_t, noise_t, relative, min_width):
    yy = [float(v) for v in y]
    n = len(yy)
    lo = float(np.float32(start_mz))
    hi = float(np.float32(end_mz))
    S = max(point_of(hi), 0)
    E = min(point_of(lo), n - 3)
    M = max(0.0, max(yy[S:E]))
    if relative:
        P, T = M * peak_t / 100.0, M * noise_t / 100.0
    else:
        P, T = peak_t, noise_t

    def sm(j):
        return 0.25 * yy[j] + 0.5 * yy[j + 1] + 0.25 * yy[j + 2]

    peaks = []
    i = S
    while i < E:
        j = i
        while j < E and sm(j) > (0.0 if j == i else yy[j]):
            j += 1
        t = j
        m = t + 1
        while m < E and sm(m - 1) > sm(m):
            m += 1
        e = m
        if e < E - 3 and ((e - i + 1) < min_width or yy[t] < T):
            i = e
            continue
        seg = yy[i:e + 1]
        top = max(seg)
        a = t if yy[t] == top else i + seg.index(top)
        if yy[a] > P and a != S and a != E:
            left, centre, right = yy[a - 1], yy[a], yy[a + 1]
            c1 = (right - left) / 2.0
            c2 = (left + right) / 2.0 - centre
            if c2 < 0.0:
                d = -c1 / (2.0 * c2)
                pos = a + d
                height = c2 * d * d + c1 * d + centre
                half = yy[a] / 2.0
                l = i
                while l < n - 1 and yy[l] < half:
                    l += 1
                r = l
                while r < n - 1 and yy[r] > half:
                    r += 1
                fwhm = abs(mass(l) - mass(r))
                peaks.append((pos, height, mass(pos), fwhm, pos * HZPPT))
        i = e
    return S, E, M, peaks


def report(name, result):
    S, E, M, peaks = result
    print(f"{name}: S={S} E={E} M={M!r} count={len(peaks)}")
    print(f"  sum position={sum(p[0] for p in peaks)!r} sum height={sum(p[1] for p in peaks)!r}")
    print(f"  sum fwhm={sum(p[3] for p in peaks)!r}")
    for k in (0, 1, 100, 1000, len(peaks) - 1):
        if 0 <= k < len(peaks):
            p = peaks[k]
            print(f"  peak {k}: position={p[0]!r} height={p[1]!r} mz={p[2]!r} fwhm={p[3]!r} freq={p[4]!r}")


if __name__ == "__main__":
    y = spectrum()
    print(f"y[5000]={float(y[5000])!r} y[131072]={float(y[131072])!r}")
    report("absolute 30/20 width 3", pick(y, 50.0, 10000.0, 30.0, 20.0, False, 3.0))
    report("relative 10/4 width 4", pick(y, 50.0, 10000.0, 10.0, 4.0, True, 4.0))
