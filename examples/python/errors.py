"""What the module refuses, and an answer it could not prove."""
import nucleolus

for bad in (lambda: nucleolus.solve({(29,): 1}),              # more than 28 players
            lambda: nucleolus.solve("0 0 1"),                 # a str is not a list of values
            lambda: nucleolus.solve([1, 1, 1]),               # v({1}) + v({2}) > v(N)
            lambda: nucleolus.solve([0, 0, 1], certify="yes")):
    try:
        bad()
    except (TypeError, ValueError) as e:
        print(f"{type(e).__name__}: {e}")

# certify=False skips the exact check: the answer says it is not proven.
r = nucleolus.solve_voting(6, [4, 3, 2, 2], certify=False)
print(r.certified, r.reason, r.fractions, r.payoffs)
