# Expected distances of the site-rule table, from the published formulas
# (Jukes & Cantor 1969, Kimura 1980, Tamura 1992, Tajima & Nei 1984,
# Tamura & Nei 1993) and the documented site rules, written independently of
# the engine for tests/datatypes/dna_distances_test.cpp.
# Run once: python3 tests/datatypes/dna_distance_reference_values.py
import math, itertools
IUPAC = {'A':'A','C':'C','G':'G','T':'T','R':'AG','Y':'CT','M':'AC','K':'GT','S':'CG','W':'AT',
         'H':'ACT','B':'CGT','V':'ACG','D':'AGT','N':'ACGT'}
PUR, PYR = set('AG'), set('CT')
def kind(a, b):
    """'same', 'ts', 'tv', 'und', 'indel', 'none' for one site."""
    if a == b: return 'same'
    if a == '-' or b == '-':
        return 'none' if (a == '?' or b == '?') else 'indel'
    if a not in IUPAC or b not in IUPAC: return 'none'
    x, y = set(IUPAC[a]), set(IUPAC[b])
    if x & y: return 'none'
    if len(x) == 1 and len(y) == 1 and (x | y <= PUR or x | y <= PYR): return 'ts'
    if (x <= PUR and y <= PYR) or (x <= PYR and y <= PUR): return 'tv'
    return 'und'
def sites(a, b, code):
    out = []
    for u, v in zip(a, b):
        k = kind(u, v)
        if u == v == '?': continue
        if code in (0, 3): out.append((u, v, k)); continue
        if code in (1, 2, 5):
            if u == v == '-': continue
            if code == 5 and (u == '-' or v == '-'): continue
            out.append((u, v, k)); continue
        # 4, 6: two bases or the same letter (not a gap, not missing data)
        if (u in 'ACGT' and v in 'ACGT') or (u == v and u not in '-?'): out.append((u, v, k))
    return out
f = {'C': 0.3, 'T': 0.2, 'A': 0.25, 'G': 0.25}
def dist(a, b, code):
    s = sites(a, b, code); L = len(s)
    ts = sum(k in ('ts', 'und') for *_, k in s); tv = sum(k == 'tv' for *_, k in s)
    ind = sum(k == 'indel' for *_, k in s)
    if code == 0: return ts + tv + ind, L
    if code == 3: return (ts + tv + ind) / L, L
    if code == 1:
        p = (ts + tv) / L; return -0.75 * math.log(1 - 4 * p / 3), L
    P, Q = ts / L, tv / L
    if code == 2: return -0.5 * math.log(1 - 2 * P - Q) - 0.25 * math.log(1 - 2 * Q), L
    if code == 5:
        g = f['C'] + f['G']; e = 2 * g * (1 - g)
        return -e * math.log(1 - P / e - Q) - 0.5 * (1 - e) * math.log(1 - 2 * Q), L
    diffs = [(u, v) for u, v, k in s if u != v]
    if not diffs: return 0.0, L
    B = 'CTAG'
    if code == 4:
        p = len(diffs) / L; h = 0.0
        for i, j in itertools.combinations(range(4), 2):
            x = sum({u, v} == {B[i], B[j]} for u, v in diffs) / L; h += x * x / (2 * f[B[i]] * f[B[j]])
        b = 0.5 * (1 - sum(q * q for q in f.values()) + p * p / h)
        return -b * math.log(1 - p / b), L
    gA, gC, gG, gT = f['A'], f['C'], f['G'], f['T']; gR, gY = gA + gG, gC + gT
    P1 = sum({u, v} == {'A', 'G'} for u, v in diffs) / L; P2 = sum({u, v} == {'C', 'T'} for u, v in diffs) / L
    Q = len(diffs) / L - P1 - P2
    return (-2 * gA * gG / gR * math.log(1 - gR * P1 / (2 * gA * gG) - Q / (2 * gR))
            - 2 * gC * gT / gY * math.log(1 - gY * P2 / (2 * gC * gT) - Q / (2 * gY))
            - 2 * (gR * gY - gA * gG * gY / gR - gC * gT * gR / gY) * math.log(1 - Q / (2 * gR * gY))), L
pairs = [('mixed C/K', 'CCGTACGTAC', 'KCGTACGTAC'),
         ('codes A/Y M/K', 'ACGTMCGTAC', 'YCGTKCGTAC'),
         ('missing ?', 'ACGTACGTAC', 'GCGTACG?AA'),
         ('N', 'ACGTACGTAC', 'GCGTACGNAA'),
         ('gap/gap', 'GCGTACGTACGTAC--ACGC', 'ACGTACGTACTTAC--ACGT'),
         ('gap/base', 'ACGTACGTACGTACGTACGA', 'GCGTACGTACGTAC--ACGC')]
for name, a, b in pairs:
    print(name, ' '.join('%d:%.10f/%d' % ((c,) + dist(a, b, c)) for c in range(7)))
