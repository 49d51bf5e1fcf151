# The least-squares points of the expansion fits for the tests, found
# independently of the engine: the expected frequencies summed term by term
# as docs/settings.md (spatial expansion) and Rogers & Harpending (sudden
# expansion) write them, with the fits' corrections and bounds (theta1 of
# the sudden and 4-parameter fits and M at most 99999, theta0 at most theta1
# in the sudden fit), every point of a grid in the logarithms of the
# parameters, then a Nelder-Mead simplex from the best points.
# Run once per sample: python3 tests/simulation/least_squares_reference.py
#   sudden|spatial3|spatial4 COUNT0 COUNT1 ...   (the pair counts of 0, 1, ... differences)
# It prints the least-squares SSD and the point (tau, theta0, theta1 of the
# sudden fit; tau, theta, M; tau, theta0, theta1, M).
import math, sys, itertools
BIG = 99999.0

def spatial(th0, th1, tau, M, cut, h):
    """settings.md F(i), i = 0..h, with the fits' corrections."""
    if th0 <= 0: th0 = 0.01
    if th1 <= 0: th1 = 0.01
    if M <= 0: M = 1e-5
    if tau <= 0: tau = 1e-5
    M = min(M, BIG); th1 = min(th1, BIG)
    if cut: th0 = th1
    b = th1 + M + 1
    x = (1 + M) * tau / th1
    G = M + (math.exp(-x) if x < 300 else 0.0)   # times e^-tau, taken into each term below
    y = tau * b / th1
    dropE = cut and y > 300
    lt = math.log(tau); lq0 = math.log(th0 / (1 + th0)); lr = math.log(th1 / b)
    lf = [math.lgamma(k + 1) for k in range(h + 1)]
    out = []
    for i in range(h + 1):
        t1 = math.exp(i * math.log(th1) - (i + 1) * math.log(b))
        s2 = sum(math.exp(-tau + j * lq0 + (i - j) * lt - lf[i - j]) for j in range(i + 1))
        t3 = 0.0 if dropE else sum(math.exp(-y + j * lt - lf[j] + (i - j) * lr) for j in range(i + 1)) / b
        out.append(t1 + G / ((1 + M) * (1 + th0)) * s2 - t3)
    return out

def sudden(th0, th1, tau, h):
    """Rogers-Harpending: phi_i(t1) + e^{-tau(t1+1)/t1} sum_j tau^j/j! (phi_{i-j}(t0) - phi_{i-j}(t1))."""
    th1 = min(th1, BIG)
    if th0 <= 0: th0 = 1e-7
    if th0 > th1: th1 = th0
    phi = lambda m, t: math.exp(m * math.log(t / (t + 1))) / (t + 1)
    if tau <= 0: return [phi(i, th0) for i in range(h + 1)]
    lam = tau * (th1 + 1) / th1; lt = math.log(tau)
    lf = [math.lgamma(k + 1) for k in range(h + 1)]
    return [phi(i, th1) + sum(math.exp(-lam + j * lt - lf[j]) * (phi(i - j, th0) - phi(i - j, th1)) for j in range(i + 1))
            for i in range(h + 1)]

def ssd(model, obs):
    """Sum of squared deviations over classes 0 .. h."""
    return sum((a - b) ** 2 for a, b in zip(model, obs))

def nelder_mead(f, x, scale, evals=3000):
    """Lowest value of f from x, steps of scale along each axis; reflection 1,
    expansion 2, contraction and shrink 0.5."""
    n = len(x)
    pts = [list(x)] + [[x[d] + (scale if d == i else 0) for d in range(n)] for i in range(n)]
    vals = [f(p) for p in pts]; used = n + 1
    while used < evals:
        order = sorted(range(n + 1), key=lambda i: vals[i])
        b, w, nx = order[0], order[-1], order[-2]
        if vals[w] - vals[b] <= 1e-13 * abs(vals[b]): break
        c = [sum(pts[i][d] for i in range(n + 1) if i != w) / n for d in range(n)]
        along = lambda p, t: [c[d] + t * (p[d] - c[d]) for d in range(n)]
        r = along(pts[w], -1); fr = f(r); used += 1
        if fr < vals[b]:
            e = along(pts[w], -2); fe = f(e); used += 1
            pts[w], vals[w] = (e, fe) if fe < fr else (r, fr)
        elif fr < vals[nx]:
            pts[w], vals[w] = r, fr
        else:
            k = along(r if fr < vals[w] else pts[w], 0.5); fk = f(k); used += 1
            if fk < min(fr, vals[w]): pts[w], vals[w] = k, fk
            else:
                for i in range(n + 1):
                    if i != b:
                        pts[i] = [pts[b][d] + 0.5 * (pts[i][d] - pts[b][d]) for d in range(n)]; vals[i] = f(pts[i]); used += 1
    i = min(range(n + 1), key=lambda i: vals[i])
    return vals[i], pts[i]

def logrange(lo, hi, k):
    return [lo * (hi / lo) ** (i / (k - 1)) for i in range(k)]

def objective(kind, obs):
    """The SSD of a fit over the logarithms of its parameters, and the
    parameters of a point."""
    h = len(obs) - 1
    if kind == "sudden":   # x = ln tau, ln(theta0/theta1) (<= 0), ln theta1
        return lambda x: ssd(sudden(math.exp(x[2]) * math.exp(min(x[1], 0)), math.exp(x[2]), math.exp(x[0]), h), obs), \
               lambda x: (math.exp(x[0]), math.exp(x[2]) * math.exp(min(x[1], 0)), min(math.exp(x[2]), BIG))
    if kind == "spatial3":  # ln tau, ln theta, ln M
        return lambda x: ssd(spatial(math.exp(x[1]), math.exp(x[1]), math.exp(x[0]), math.exp(x[2]), True, h), obs), \
               lambda x: (math.exp(x[0]), math.exp(x[1]), min(math.exp(x[2]), BIG))
    return lambda x: ssd(spatial(math.exp(x[1]), math.exp(x[2]), math.exp(x[0]), math.exp(x[3]), False, h), obs), \
           lambda x: (math.exp(x[0]), math.exp(x[1]), min(math.exp(x[2]), BIG), min(math.exp(x[3]), BIG))

def minimum(kind, counts, dense=1.0, starts=20):
    """The least-squares point: every point of a grid in the logarithms of
    the parameters, then a Nelder-Mead simplex (restarted twice, smaller)
    from the best grid point of each value of tau and of each value of the
    last parameter (theta1 or M), the lowest `starts` of these."""
    P = sum(counts); obs = [c / P for c in counts]
    mean = sum(i * f for i, f in enumerate(obs))
    f, show = objective(kind, obs)
    k = lambda n: max(4, int(n * dense))
    taus = logrange(0.02 * mean + 0.01, 4 * mean + 0.1, k(40))
    if kind == "sudden":
        axes = [taus, logrange(1e-6, 1.0, k(8)), logrange(0.1, BIG, k(20))]
    elif kind == "spatial3":
        axes = [taus, logrange(1e-3, 10 * mean + 1, k(20)), logrange(1e-3, BIG, k(20))]
    else:
        taus = logrange(0.02 * mean + 0.01, 4 * mean + 0.1, k(30))
        axes = [taus, logrange(1e-3, 10 * mean + 1, k(8)), logrange(1e-2, BIG, k(12)), logrange(1e-3, BIG, k(12))]
    grid = [(f([math.log(v) for v in p]), [math.log(v) for v in p]) for p in itertools.product(*axes)]
    chosen = {}
    for v, x in grid:
        for key in (("tau", x[0]), ("last", x[-1])):
            if key not in chosen or v < chosen[key][0]:
                chosen[key] = (v, x)
    firsts = sorted({(v, tuple(x)) for v, x in chosen.values()})[:starts]
    best = (float("inf"), None)
    for v, x in firsts:
        x = list(x)
        for scale in (0.5, 0.1, 0.02):
            v, x = nelder_mead(f, x, scale)
        best = min(best, (v, x))
    return best[0], show(best[1])

if __name__ == "__main__":
    kind = sys.argv[1]; counts = [int(c) for c in sys.argv[2:]]
    v, p = minimum(kind, counts)
    print(kind, "SSD %.8g at" % v, " ".join("%.6g" % q for q in p))
