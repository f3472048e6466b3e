# An independent reference for the layered problem under one uniformly loaded circle: the
# full layer system (growing and decaying exponentials of absolute depths, as the classic
# routines set it up) solved in arbitrary precision with mpmath, with enough digits for the
# largest exponential met, and the six Hankel integrals by 20-point Gauss-Legendre quadrature
# on intervals split at the Bessel zeros, graded towards m = 0 and carried on until
# exp(-m zeta) has fallen below exp(-45). Interfaces so far below the point that they change
# nothing above it by more than exp(-140) are left out of the system.
#
#   /usr/bin/python3 layered_reference_solution.py          checks itself against the
#                                                            closed forms of a half-space
#   /usr/bin/python3 layered_reference_solution.py table    prints layered_reference_rows.inc
import sys, math
import mpmath as mp
import numpy as np
from scipy.special import j0, j1, jn_zeros
import scipy.special as sp

def zeros_j0(n): return sp.jn_zeros(0, n)
def zeros_j1(n): return sp.jn_zeros(1, n)

class Structure:
    def __init__(self, E, nu, H, radius):
        self.E=[mp.mpf(e) for e in E]; self.nu=[mp.mpf(v) for v in nu]; self.H=H; self.a=radius
        self.NL=len(E)
        lam=[]; s=0.0
        for h in H: s+=h; lam.append(mp.mpf(s)/mp.mpf(radius))
        self.lam=lam
        self.cache={}
    def constants(self, m, zeta=0.0):
        # interfaces far below the point change nothing above it by more than exp(-140)
        keep=len(self.lam)
        while keep>0 and float(self.lam[keep-1])>zeta+70.0/float(m) and keep>0: keep-=1
        key=(float(m),keep)
        if key in self.cache: return self.cache[key]
        NL=keep+1
        dps=int(2*float(m)*float(self.lam[keep-1] if keep>0 else 0)/2.3+30)
        with mp.workdps(dps):
            m=mp.mpf(key[0]); n=4*NL-2
            if NL==1:
                res=([(mp.mpf(0),2*self.nu[0]/(m*m),mp.mpf(0),1/m)],dps); self.cache[key]=res; return res
            M=mp.zeros(n,n); rhs=mp.zeros(n,1); rhs[0]=1
            nu=self.nu; E=self.E
            def col(layer, which):  # which 0..3 = A B C D, layer 0-based
                if layer<NL-1: return 4*layer+which
                return {1:4*(NL-1), 3:4*(NL-1)+1}.get(which)
            v=nu[0]
            M[0,0]=m*m; M[0,1]=m*m; M[0,2]=-(1-2*v)*m; M[0,3]=(1-2*v)*m
            M[1,0]=m; M[1,1]=-m; M[1,2]=2*v; M[1,3]=2*v
            for i in range(NL-1):
                x=m*self.lam[i]; ep=mp.exp(x); em=mp.exp(-x)
                R=E[i]*(1+nu[i+1])/(E[i+1]*(1+nu[i]))
                r0=2+4*i
                for side,(layer,fac) in enumerate([(i,1),(i+1,-1)]):
                    v=nu[layer]
                    f=fac*(R if side==1 else 1)
                    # rows: sz, shear, w, u. coefficients of A,B,C,D
                    rows=[ [ep*m, em*m, ep*(x-1+2*v), em*(x+1-2*v)],
                           [ep*m, -em*m, ep*(x+2*v), -em*(x-2*v)],
                           [ep*m, -em*m, ep*(x-2+4*v), -em*(x+2-4*v)],
                           [ep*m, em*m, ep*(x+1), em*(x-1)] ]
                    for k in range(4):
                        ff = fac if k<2 else f
                        for w in range(4):
                            c=col(layer,w)
                            if c is None: continue
                            M[r0+k,c]+=ff*rows[k][w]
            sol=mp.lu_solve(M,rhs)
            out=[]
            for j in range(NL):
                if j<NL-1: out.append((sol[4*j],sol[4*j+1],sol[4*j+2],sol[4*j+3]))
                else: out.append((mp.mpf(0),sol[4*j],mp.mpf(0),sol[4*j+1]))
            # evaluate kernels later needs x e^x A etc; return mp values
            res=(out,dps)
        self.cache[key]=res
        return res
    def kernels(self, m, zeta, lay):
        out,dps=self.constants(m,zeta)
        with mp.workdps(dps):
            A,B,C,D=out[lay-1]; mm=mp.mpf(float(m)); x=mm*mp.mpf(zeta)
            ep=mp.exp(x); em=mp.exp(-x); v=self.nu[lay-1]
            I1=mm*(ep*(mm*A+(x-1+2*v)*C)+em*(mm*B+(x+1-2*v)*D))
            I2=mm*(ep*(mm*A+(x+1+2*v)*C)+em*(mm*B+(x-1-2*v)*D))
            I3=mm*(ep*C-em*D)
            I4=(ep*(mm*A+(x-2+4*v)*C)-em*(mm*B+(x+2-4*v)*D))
            I5=mm*(ep*(mm*A+(x+1)*C)+em*(mm*B+(x-1)*D))
            I6=mm*(ep*(mm*A+(x+2*v)*C)-em*(mm*B+(x-2*v)*D))
            return [float(t) for t in (I1,I2,I3,I4,I5,I6)]

gx,gw=np.polynomial.legendre.leggauss(20)

def response(st, Z, R, lay, q, mtail=45.0):
    a=st.a; rho=R/a; zeta=Z/a
    mmax = mtail/zeta if zeta>0 else 400
    bps=set([0.0]); 
    for z in zeros_j1(400):
        if z<mmax: bps.add(z)
    if rho>0:
        for z in list(zeros_j0(400))+list(zeros_j1(400)):
            if z/rho<mmax: bps.add(z/rho)
    # refine near 0 for deep points
    step=min(0.5, 0.5/max(zeta,1e-9))
    k=step
    while k<mmax: bps.add(k); k+=step
    bps.add(mmax)
    lam_max=float(st.lam[-1]) if st.lam else 0
    g=0.05/max(lam_max,zeta,1.0)
    while g<min(2.0,mmax): bps.add(g); g*=2
    b=sorted(bps)
    I=np.zeros(6)
    for lo,hi in zip(b[:-1],b[1:]):
        if hi-lo<1e-12: continue
        half=(hi-lo)/2; mid=(hi+lo)/2
        for xg,wg in zip(gx,gw):
            m=half*xg+mid
            k=st.kernels(m,zeta,lay)
            J1m=j1(m); J0r=j0(rho*m); J1r=j1(rho*m)
            j1over = 0.5 if rho==0 else J1r/(rho*m)
            w=wg*half
            I[0]+=w*J1m*J0r*k[0]; I[1]+=w*J1m*J0r*k[1]; I[2]+=w*J1m*J0r*k[2]; I[3]+=w*J1m*J0r*k[3]
            I[4]+=w*J1m*j1over*k[4]; I[5]+=w*J1m*J1r*k[5]
    nu=float(st.nu[lay-1]); E=float(st.E[lay-1])
    sz=-q*I[0]; sr=q*I[1]-q*I[4]; stt=2*nu*q*I[2]+q*I[4]; trz=q*I[5]
    w=-(1+nu)/E*q*a*I[3]
    ez=(sz-nu*sr-nu*stt)/E; et=(stt-nu*sz-nu*sr)/E; er=(sr-nu*stt-nu*sz)/E
    return [sz,stt,sr,trz,w,ez,et,er]

if __name__=="__main__" and len(sys.argv) == 1:
    # identical layers against the closed forms of a half-space on the axis
    st=Structure([100,100],[0.35,0.35],[150],150.0)
    q=1.0; a=150.0
    for Z in [75.0,150.0,300.0]:
        r=response(st,Z,0.0,1 if Z<150 else (1 if Z==150 else 2),q)
        z=Z; s=math.sqrt(a*a+z*z); nu=0.35
        sz=-q*(1-z**3/s**3); sr=-q/2*((1+2*nu)-2*(1+nu)*z/s+z**3/s**3)
        w=(1+nu)*q/100*(a*a/s+(1-2*nu)*(s-z))
        print(Z, r[0],sz, r[1],sr, r[4],w)


# The decks of the exact-solution tests and their reference rows, printed as the C++ table of
# exact_solutions_test.cpp. Run with Debian's /usr/bin/python3 (python3-mpmath,
# python3-scipy, python3-numpy); it takes a few minutes.
DECKS = [
    # name, E, nu, H, load, pressure, points (Z, R), wheels
    ("two layers, interface 1500 mm", [3000, 100], [0.35, 0.45], [1500], 40000, 0.7, [(1500, 0)], 1),
    ("two layers, interface 2000 mm", [3000, 100], [0.35, 0.45], [2000], 40000, 0.7, [(2000, 0)], 1),
    ("two layers, interface 3000 mm", [3000, 100], [0.35, 0.45], [3000], 40000, 0.7, [(3000, 0)], 1),
    ("embankment, dual wheel", [3000, 200, 50], [0.35, 0.40, 0.45], [200, 1800], 40000, 0.7,
     [(200, 0), (2000, 0), (1000, 100)], 2),
    ("contact radius 20 mm", [3000, 300, 50], [0.35, 0.35, 0.40], [100, 250], 1005.3096, 0.8,
     [(100, 0), (350, 155), (50, 10)], 1),
    ("load in kN", [3000, 300, 50], [0.35, 0.35, 0.40], [100, 250], 40, 0.8,
     [(200, 0), (100, 0), (350, 0)], 1),
    ("five layers 3 m deep", [5000, 4000, 500, 150, 50], [0.35, 0.35, 0.35, 0.40, 0.45],
     [100, 200, 1200, 1500], 40000, 0.8, [(300, 0), (1500, 155), (3000, 0)], 1),
    ("interface typed as the sum", [3000, 300, 50], [0.35, 0.35, 0.40], [119.137, 646.973], 40000, 0.8,
     [(766.11, 0), (119.137, 155)], 1),
]


def layer_of(Z, H):
    depth = 0.0
    for j, h in enumerate(H):
        depth += h
        # a depth typed as the sum of the typed thicknesses is on the interface
        if abs(Z - depth) <= 1e-12 * depth:
            return j + 1, True
        if Z <= depth:
            return j + 1, False
    return len(H) + 1, False


if __name__ == "__main__" and len(sys.argv) > 1 and sys.argv[1] == "table":
    for name, E, nu, H, load, q, points, wheels in DECKS:
        a = math.sqrt(load / (math.pi * q))
        st = Structure(E, nu, H, a)
        print('    {"%s", %d, {%s}, {%s}, {%s}, %r, %r, %d, {' % (
            name, len(E), ", ".join(map(str, E)), ", ".join(map(str, nu)),
            ", ".join(map(str, H)), load, q, wheels))
        for Z, R in points:
            lay, on_interface = layer_of(Z, H)
            for L in ([lay, lay + 1] if on_interface else [lay]):
                r = response(st, Z, R, L, q, mtail=45.0)
                if wheels == 2:
                    r2 = response(st, Z, abs(R - 310), L, q, mtail=45.0)
                    r = [x + y for x, y in zip(r, r2)]
                print("        {%r, %r, %d, {%s}}," % (float(Z), float(R), L,
                                                       ", ".join("%.9e" % v for v in r)))
        print("    }},")
        sys.stdout.flush()
