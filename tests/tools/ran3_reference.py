#!/usr/bin/env python3
"""Independent reference for the subtractive uniform generator.

Knuth's subtractive method in the form published in the numerical-recipes
literature: modulus MBIG = 1000000000, seed constant MSEED = 161803398, a
table of 55 numbers used with lag 31, warmed up by four passes. Written from
the published description, not from our C++ code, so that the unit tests
can check the first draws of a fixed seed against it.

Usage: python3 tests/tools/ran3_reference.py SEED [COUNT]
prints the first COUNT draws (default 10) after seeding with SEED, one per
line, as the integer table value (a draw is that value times 1e-9).
"""
import sys

MBIG = 1000000000
MSEED = 161803398
MZ = 0


class Subtractive:
    def __init__(self, idum):
        ma = [0] * 56
        # Published form: mj = |MSEED - |idum|| mod MBIG.
        mj = abs(MSEED - abs(idum)) % MBIG
        ma[55] = mj
        mk = 1
        for i in range(1, 55):
            ii = (21 * i) % 55
            ma[ii] = mk
            mk = mj - mk
            if mk < MZ:
                mk += MBIG
            mj = ma[ii]
        for _ in range(4):
            for i in range(1, 56):
                ma[i] -= ma[1 + (i + 30) % 55]
                if ma[i] < MZ:
                    ma[i] += MBIG
        self.ma = ma
        self.inext = 0
        self.inextp = 31

    def draw(self):
        self.inext += 1
        if self.inext == 56:
            self.inext = 1
        self.inextp += 1
        if self.inextp == 56:
            self.inextp = 1
        mj = self.ma[self.inext] - self.ma[self.inextp]
        if mj < MZ:
            mj += MBIG
        self.ma[self.inext] = mj
        return mj


def main():
    seed = int(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    gen = Subtractive(seed)
    for _ in range(count):
        print(gen.draw())


if __name__ == "__main__":
    main()
