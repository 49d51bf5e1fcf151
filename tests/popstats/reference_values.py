# Reference values of the popstats tests, computed independently of the
# engine (published formulas, exact Stirling numbers, plain bisection).
# Run once: python3 tests/popstats/reference_values.py
# independent check of the F-D1 reference values (n=4, k=2, S=2, pi=1, counts 3,1)
import math
n=4; S=2; pi=1.0; counts=[3,1]
a1=sum(1/i for i in range(1,n)); a2=sum(1/i**2 for i in range(1,n))
tS=S/a1; sdS=math.sqrt((S*a1*a1+S*S*a2)/(a1*a1*(a1*a1+a2)))
print("thetaS",tS,sdS)
sdpi=math.sqrt((n+1)/(3*(n-1))*pi+2*(n*n+n+3)/(9*n*(n-1))*pi*pi)
print("thetaPi",pi,sdpi)
p=[c/n for c in counts]; F=sum(x*x for x in p); S3=sum(x**3 for x in p)
H=n/(n-1)*(1-F); print("H",H,"F",F)
V=2/(n*(n-1))*(2*(n-2)*(S3-F*F)+F-F*F); sdH=math.sqrt(V); print("sdH",sdH)
f=1-H; x=1/f-1
g=lambda t: t*(1+2*(1+t)/((2+t)*(3+t)))
# solve by bisection (different route from false position)
lo,hi=0.0,10.0
for _ in range(200):
    m=(lo+hi)/2
    if g(m)>x: hi=m
    else: lo=m
th=(lo+hi)/2
sdth=sdH*(2+th)**2*(3+th)**2/(f*f*(1+th)*((3+th)*(2+th)*(4+th)+10*(2+th)+4))
print("thetaHom",th,sdth)
# theta k: solve sum th/(th+i)=k
E=lambda t: sum(t/(t+i) for i in range(n))
k=2
lo,hi=1e-9,100.0
for _ in range(200):
    m=(lo+hi)/2
    if E(m)>k: hi=m
    else: lo=m
tk=(lo+hi)/2; print("thetaK",tk)
# Ewens: P(K=j)=|s(n,j)| th^j / rising(th,n); unsigned stirling by recurrence
def stir(n):
    s=[[0]*(n+1) for _ in range(n+1)]; s[0][0]=1
    for a in range(1,n+1):
        for b in range(1,a+1):
            s[a][b]=s[a-1][b-1]+(a-1)*s[a-1][b]
    return s
s=stir(n)
def P(j,t):
    r=1.0
    for i in range(n): r*=t+i
    return s[n][j]*t**j/r
less=lambda t: sum(P(j,t) for j in range(1,k))
leq=lambda t: less(t)+P(k,t)
a=0.05
def root(fn,target,lo,hi):
    # fn decreasing in theta
    for _ in range(300):
        m=(lo+hi)/2
        if fn(m)>target: lo=m
        else: hi=m
    return (lo+hi)/2
print("upper",root(less,a/2,1e-9,1e4),"lower",root(leq,1-a/2,1e-9,1e4))

# log10 of scaled Stirling cells of a large sample
import math
def logB_row(N, K):
    prev=[None]*(K+1)
    for n in range(1,N+1):
        cur=[None]*(K+1)
        for k in range(1,min(n,K)+1):
            if k==n: cur[k]=0.0
            elif k==1: cur[k]=-math.log(n)
            else:
                a=math.log(n-1)+prev[k]; b=math.log(k)+prev[k-1]
                m=max(a,b); cur[k]=m+math.log(math.exp(a-m)+math.exp(b-m))-math.log(n)
        prev=cur
    return prev
r=logB_row(2000,900)
for k in (100,170,200,500,900): print(k, r[k]/math.log(10))
