# Reference values of the exact tests, computed independently of the engine
# by enumeration. Run once: python3 tests/popstats/exact_reference_values.py
#  - Hardy-Weinberg: all genotype tables of 10 diploids with allele counts
#    7, 6, 3, 2, 1, 1 (the six-allele fixture of hardy_weinberg_test.cpp),
#    weighed by n! prod c_i! 2^H / ((2n)! prod n_ij!); P = probability of the
#    tables not more probable than the observed one. Prints 878 tables,
#    P 0.549676.
#  - Slatkin's exact test: the partitions of n into k parts weighed by the
#    Ewens probability given k, proportional to 1 / prod_j (j^a_j a_j!).
#    Prints P 0.01075 for 13,13,13,1 and 0.60239 for 20,10,5,3,1,1 (0.21283
#    and 0.53936 when a_j! is left out).
import math
from collections import Counter

c = [7, 6, 3, 2, 1, 1]
k = len(c)
n = sum(c) // 2
cells = [(i, j) for i in range(k) for j in range(i, k)]


def ln_p(t):
    het = sum(v for (i, j), v in t.items() if i != j)
    return (math.lgamma(n + 1) - math.lgamma(2 * n + 1) + sum(math.lgamma(x + 1) for x in c)
            + het * math.log(2) - sum(math.lgamma(v + 1) for v in t.values()))


tables = []


def fill(idx, rem, t):
    if idx == len(cells):
        if all(r == 0 for r in rem):
            tables.append(dict(t))
        return
    i, j = cells[idx]
    top = rem[i] // 2 if i == j else min(rem[i], rem[j])
    for v in range(top + 1):
        rem[i] -= v
        rem[j] -= v
        t[(i, j)] = v
        if j != k - 1 or rem[i] == 0:   # row i is complete after its last cell
            fill(idx + 1, rem, t)
        rem[i] += v
        rem[j] += v
    t.pop((i, j), None)


fill(0, c[:], {})
# alleles 0..5 = 91, 113, 105, 107, 119, 117
observed = Counter({(0, 0): 2, (1, 4): 1, (2, 3): 1, (2, 5): 1, (0, 1): 2, (1, 1): 1, (1, 3): 1, (0, 2): 1})
ln_obs = ln_p({x: observed.get(x, 0) for x in cells})
total = sum(math.exp(ln_p(t)) for t in tables)
p = sum(math.exp(ln_p(t)) for t in tables if ln_p(t) <= ln_obs + 1e-6)
print("Hardy-Weinberg: %d tables, total probability %.12f, P %.6f" % (len(tables), total, p))


def partitions(left, parts, largest):
    if parts == 0:
        if left == 0:
            yield []
        return
    for first in range(min(left - parts + 1, largest), 0, -1):
        for rest in partitions(left - first, parts - 1, first):
            yield [first] + rest


def ln_weight(part, with_factorials=True):
    a = Counter(part)
    return -sum(m * math.log(j) + (math.lgamma(m + 1) if with_factorials else 0.0) for j, m in a.items())


for obs in ([13, 13, 13, 1], [20, 10, 5, 3, 1, 1]):
    all_parts = list(partitions(sum(obs), len(obs), sum(obs)))
    z = sum(math.exp(ln_weight(x)) for x in all_parts)
    p = sum(math.exp(ln_weight(x)) for x in all_parts if ln_weight(x) <= ln_weight(obs) + 1e-9) / z
    p_old = sum(math.exp(ln_weight(x)) for x in all_parts
                if ln_weight(x, False) <= ln_weight(obs, False) + 1e-9) / z
    print("Slatkin %s: %d partitions, P %.5f (without a_j!: %.5f)" % (obs, len(all_parts), p, p_old))
