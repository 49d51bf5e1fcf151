# Reference values of the expected mismatch distributions of expansion
# models, summed term by term as the published formulas read, in decimal
# arithmetic of 400 digits (600 give the same values; decimal exponents
# reach 10^999999, so nothing overflows), independently of the
# class-by-class recurrence of the engine.
# Run once: python3 tests/simulation/expansion_reference_values.py
from decimal import Decimal as D, getcontext

getcontext().prec = 400


def powers_over_factorials(tau, i):
    """tau^j / j! for j = 0 .. i, by products."""
    t = [D(1)]
    for j in range(1, i + 1):
        t.append(t[-1] * tau / j)
    return t


def geometric(r, i):
    g = [D(1)]
    for _ in range(i):
        g.append(g[-1] * r)
    return g


def sudden(theta0, theta1, tau, i):
    """phi_i(t1) + e^{-tau (t1+1)/t1} sum_j tau^j/j! (phi_{i-j}(t0) - phi_{i-j}(t1))."""
    theta0, theta1, tau = D(theta0), D(theta1), D(tau)
    p = powers_over_factorials(tau, i)
    g0 = geometric(theta0 / (1 + theta0), i)
    g1 = geometric(theta1 / (1 + theta1), i)
    s = sum(p[j] * (g0[i - j] / (1 + theta0) - g1[i - j] / (1 + theta1)) for j in range(i + 1))
    return g1[i] / (1 + theta1) + (-tau * (theta1 + 1) / theta1).exp() * s


def moment(theta0, tau, d):
    """e^-tau theta0^d / a^(d+1) sum_j (tau a / theta0)^j / j!, a = 1 + theta0; for
    theta0 = 0 the Poisson e^-tau tau^d / d! (written as sum_j e^-tau tau^j/j! q^(d-j) / a)."""
    theta0, tau = D(theta0), D(tau)
    a = 1 + theta0
    q = theta0 / a
    p = powers_over_factorials(tau, d)
    g = geometric(q, d) if theta0 > 0 else [D(1)] + [D(0)] * d
    return (-tau).exp() * sum(p[j] * g[d - j] for j in range(d + 1)) / a


def spatial(theta0, theta1, tau, M, cut_E, i):
    """theta1^i/b^(i+1) + G/((1+M)(1+theta0)) sum_j (theta0/(1+theta0))^j tau^(i-j)/(i-j)!
    - E/b sum_j tau^j/j! (theta1/b)^(i-j)."""
    theta0, theta1, tau, M = D(theta0), D(theta1), D(tau), D(M)
    b = theta1 + M + 1
    x = (1 + M) * tau / theta1
    G = (-tau).exp() * (M + ((-x).exp() if x < 300 else 0))
    y = tau * b / theta1
    E = D(0) if cut_E and y > 300 else (-y).exp()
    p = powers_over_factorials(tau, i)
    g0 = geometric(theta0 / (1 + theta0), i)
    g1 = geometric(theta1 / b, i)
    before = sum(g0[j] * p[i - j] for j in range(i + 1))
    after = sum(p[j] * g1[i - j] for j in range(i + 1))
    return g1[i] / b + G / ((1 + M) * (1 + theta0)) * before - E / b * after


def upper_tail(lam, i):
    """P(N > i) = 1 - sum_{k<=i} e^-lam lam^k / k!."""
    lam = D(lam)
    return 1 - (-lam).exp() * sum(powers_over_factorials(lam, i))


def show(v):
    return "{:.17e}".format(v)


# Each value is the sum of terms up to 200 orders of magnitude larger than
# itself: 400 digits leave it exact to the digits printed.
for c in [(0.4, 20, 1.5, 3), (5, 500, 30, 40), (2, 2000, 600, 620), (1, 1e4, 800, 800),
          (3, 8e4, 30000, 30000), (3, 8e4, 30000, 31000), (100, 5000, 3000, 50000), (0.5, 50, 45000, 49439)]:
    print("sudden", c, show(sudden(*c)))
for c in [(2, 5, 10), (0, 800, 800), (3, 30000, 30010), (0.2, 0, 3), (50, 20000, 50000)]:
    print("moment", c, show(moment(*c)))
for c in [(2, 2, 3, 1, True, 4), (1, 4, 5, 0.5, False, 12), (3, 3, 900, 2, True, 905),
          (2, 5, 30000, 10, False, 30050), (40, 40, 20000, 0.5, True, 45000), (0.5, 5000, 300, 1, False, 1000)]:
    print("spatial", c, show(spatial(*c)))
for c in [(999.5, 1000), (30.06, 40), (5000.2, 5100), (2.5, 30), (0.001, 3), (120000.7, 120000)]:
    print("upper tail", c, show(upper_tail(*c)))
