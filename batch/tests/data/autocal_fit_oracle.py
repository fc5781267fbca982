#!/usr/bin/env python3
"""Least-squares two-term calibration of the rows of the batch auto-calibration test.

Each row is a calibrant's frequency (Hz) and its reference m/z; the law m = A/f + B|V|/f^2
means m f = A + B|V| (1/f), a straight line in 1/f. Prints A, B and the RMS of the ppm errors
of the fitted law, computed with numpy alone.
"""
import numpy as np

ROWS = [
    (118740.99659837389, 400.1),
    (90699.77903327794, 523.7),
    (73034.336326956283, 650.25),
    (61085.084527461659, 777.3),
    (52636.251606702957, 901.9),
    (45929.193555689817, 1033.4),
    (37956.572561847628, 1250.05),
]
V = 1.0

f = np.array([r[0] for r in ROWS], dtype=np.float64)
m = np.array([r[1] for r in ROWS], dtype=np.float64)
design = np.vstack([np.ones_like(f), 1.0 / f]).T
(intercept, slope), *_ = np.linalg.lstsq(design, m * f, rcond=None)
a = intercept
b = slope / abs(V)
calibrated = (a + b * abs(V) / f) / f
ppm = (calibrated - m) / m * 1e6
print(f"A = {a:.9f}")
print(f"B = {b:.6f}")
print(f"RMS = {np.sqrt(np.mean(ppm ** 2)):.9f}")
