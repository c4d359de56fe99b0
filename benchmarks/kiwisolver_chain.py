"""The layout solver benchmark's reference: the same chain of views in kiwisolver.

Run by bench_cassowary with Debian's /usr/bin/python3 (python3-kiwisolver).
Builds and solves a chain of `views` views (each pinned to the previous one,
with a width and a height) `repeat` times, then re-solves after one constant
changes; prints one JSON line of mean times in nanoseconds.
"""
import json
import sys
import time

import kiwisolver as kiwi


def build(views):
    solver = kiwi.Solver()
    previous = None
    first = None
    for i in range(views):
        left = kiwi.Variable(f"left{i}")
        top = kiwi.Variable(f"top{i}")
        width = kiwi.Variable(f"width{i}")
        height = kiwi.Variable(f"height{i}")
        if previous is None:
            first = left == 0
            solver.addConstraint(first)
            solver.addConstraint(top == 0)
        else:
            p_left, p_top, p_width = previous
            solver.addConstraint(left == p_left + p_width + 8)
            solver.addConstraint(top == p_top)
        solver.addConstraint(width == 40)
        solver.addConstraint(height == 30)
        previous = (left, top, width)
    solver.updateVariables()
    return solver, first


def main():
    views = int(sys.argv[1])
    repeat = int(sys.argv[2])
    build(views)  # warm up
    total = 0
    for _ in range(repeat):
        start = time.perf_counter_ns()
        solver, first = build(views)
        total += time.perf_counter_ns() - start
    build_ns = total / repeat

    # kiwisolver cannot change a required constant in place: the constraint
    # is replaced, which is what a caller of kiwisolver does.
    variable = next(iter(first.expression().terms())).variable()
    resolves = max(1, repeat // 5)  # each one is slow in kiwisolver
    total = 0
    for i in range(resolves):
        start = time.perf_counter_ns()
        solver.removeConstraint(first)
        first = variable == (i % 7) + 1
        solver.addConstraint(first)
        solver.updateVariables()
        total += time.perf_counter_ns() - start
    print(json.dumps({"build_solve_ns": build_ns, "resolve_ns": total / resolves, "kiwisolver": kiwi.__version__}))


if __name__ == "__main__":
    main()
