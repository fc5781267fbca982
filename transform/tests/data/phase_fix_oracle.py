#!/usr/bin/python3.11
# Independent computation of the standard phasing and the section constants of the synthetic
# transient that transform/tests/phase_fix_test.cpp builds; prints the values the test pins.
import numpy as np

N0 = 512
B = 1.0e6
FS, FE, R, TD, TX = 100000.0, 400000.0, 150.0, 1.0e-4, 0.002
TRUE_C = np.deg2rad(30.0)
BINS = [70, 100, 130, 170]
AMPS = [1.0, 0.6, 0.8, 0.4]

def transient():
    n = N0 // 2 * 2
    df = B / N0  # spectrum points after one zero fill: N0
    tf = 1.0 / B
    tau = TD + TX - tf
    j = np.arange(N0)
    t = j / (2.0 * B)
    x = np.zeros(N0)
    for k, a in zip(BINS, AMPS):
        f = k * df
        phi = np.pi * (f - FS) ** 2 / (R * 1e6) - 2 * np.pi * tau * f
        x += a * np.exp(-j / 300.0) * np.cos(2 * np.pi * f * t - (phi + TRUE_C))
    return x.astype(np.float32)

def half_hann(x):
    n = len(x)
    factor = np.float32(2 * np.pi / (2 * n - 1))
    ang = (np.arange(n, dtype=np.float32) + np.float32(n)) * factor
    w = np.float32(0.5) * (np.float32(1) - np.cos(ang.astype(np.float32)))
    return (x * w.astype(np.float32)).astype(np.float32)

def roll(s, float_baseline):
    s = s.astype(np.float32).copy()
    n = len(s)
    b = np.zeros(n)
    for i in range(1, n - 1):
        if s[i - 1] > s[i] and s[i + 1] > s[i] and s[i] < 1.0:
            q = np.float32(s[i + 1]) / np.float32(s[i - 1])
            if abs(float(q)) < 2.0:
                b[i] = s[i]
    anchors = [i for i in range(1, n - 1) if b[i] != 0]
    for a, c in zip(anchors, anchors[1:]):
        for j in range(a, c + 1):
            b[j] = b[a] + (j - a) * (b[c] - b[a]) / (c - a)
            if float_baseline:
                b[j] = float(np.float32(b[j]))
    if n > 20:
        for i in range(10, n - 10):
            v = sum(b[i - 10:i + 11]) / 21.0
            b[i] = float(np.float32(v)) if float_baseline else v
    for i in range(1, n - 1):
        v = np.float32(float(s[i]) - b[i])
        s[i] = max(v, np.float32(-150000.0))
    return s

def scores(re, im, phi, c, T):
    a = re.astype(float) * np.cos(phi + c) - im.astype(float) * np.sin(phi + c)
    return float(np.sum(a[a > T] ** 2)), float(np.sum(a[a < -T] ** 2))

def standard():
    x = transient()
    x = (x - np.float32(np.sum(x.astype(float)) / N0)).astype(np.float32)
    x = half_hann(x)
    x = np.concatenate([x, np.zeros(N0, np.float32)])
    M = len(x)
    N = M // 2
    X = np.fft.rfft(x.astype(float))
    s = np.float32(500000.0 / N)
    re = (X.real[:N] * s).astype(np.float32)
    im = (X.imag[:N] * s).astype(np.float32)
    im[0] = np.float32(X.real[N] * s)
    df = B / N
    start = int(np.floor(FS / df)); end = min(int(np.ceil(FE / df)), N)
    m = (re[start:end].astype(np.float32) ** 2 + im[start:end].astype(np.float32) ** 2).astype(np.float32)
    T = 0.05 * np.sqrt(float(m.max()))
    tau = TD + TX - 1.0 / B
    f = np.arange(N) * df
    phi = np.pi * (f - FS) ** 2 / (R * 1e6) - 2 * np.pi * tau * f
    band = slice(start, end)
    best, bs = 0, 0.0
    def try_(d):
        nonlocal best, bs
        sc, _ = scores(re[band], im[band], phi[band], np.pi * d / 180.0, T)
        if sc > bs:
            best, bs = d, sc
    for d in range(-180, 145, 36):
        try_(d)
    c0 = best
    for d in range(c0 - 32, c0 + 33, 4):
        if d != c0: try_(d)
    c0 = best
    for d in range(c0 - 4, c0 + 5):
        if d != c0: try_(d)
    C = best
    pos, neg = scores(re[band], im[band], phi[band], np.pi * C / 180.0, T)
    ang = phi + np.pi * C / 180.0
    a = (re.astype(float) * np.cos(ang) - im.astype(float) * np.sin(ang)).astype(np.float32)
    out = roll(a, False)
    print("N", N, "band", start, end, "T %.9g" % T, "C", C, "pos %.9g neg %.9g" % (pos, neg))
    for i in [0, 60, 70, 100, 130, 170, 300, N - 1]:
        print("sample", i, "%.9g" % out[i])
    return re, im, ang, T

def sections(re, im, ang, T):
    # four sections of 30 points from 60 step 40, factor 0.2 on T, constant 0 stored
    starts = [60 + round(k * 40.0) for k in range(4)]
    ends = [s + 30 for s in starts]; ends[-1] = 200
    res = []
    for s0, e0 in zip(starts, ends):
        sl = slice(s0, e0 + 1)
        best, bs, found = 0, 0.0, False
        def cons(d):
            nonlocal best, bs, found
            sc, _ = scores(re[sl], im[sl], ang[sl], 2 * np.pi * d / 360.0, 0.2 * T)
            if sc > bs: best, bs, found = d, sc, True
        for d in range(-180, 145, 36): cons(d)
        d = best - 35
        while True:
            if d != best: cons(d)
            if d >= best + 30: break
            d += 5
        d = best - 4
        while True:
            if d != best: cons(d)
            if d >= best + 3: break
            d += 1
        res.append(best if found else None)
    print("sections", res)

re, im, ang, T = standard()
sections(re, im, ang, T)
