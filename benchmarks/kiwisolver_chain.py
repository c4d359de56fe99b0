"""The layout solver benchmark's reference: the same systems in kiwisolver.

Run by bench_cassowary with Debian's /usr/bin/python3 (python3-kiwisolver).
Builds and solves a chain of `views` views (each pinned to the previous one,
with a width and a height) `repeat` times, then re-solves after one constant
changes; then the same for the benchmark's row of views (StretchRow), whose
root width is squeezed below the views' intrinsic widths and back. Prints
one JSON line of mean times in nanoseconds.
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


def build_row(views):
    """The benchmark's StretchRow: kiwisolver weighs strengths rather than
    ranking them, which gives the same solution here, and holds an intrinsic
    width by two inequalities (it has no two-sided constraint)."""
    solver = kiwi.Solver()
    root_left, root_top = kiwi.Variable("root.left"), kiwi.Variable("root.top")
    root_width, root_height = kiwi.Variable("root.width"), kiwi.Variable("root.height")
    solver.addConstraint(root_left == 0)
    solver.addConstraint(root_top == 0)
    width_constraint = root_width == views * 48.0 + 100
    solver.addConstraint(width_constraint)
    solver.addConstraint(root_height == 400)
    previous_right = root_left + 0
    for i in range(views):
        left, top = kiwi.Variable(f"left{i}"), kiwi.Variable(f"top{i}")
        width, height = kiwi.Variable(f"width{i}"), kiwi.Variable(f"height{i}")
        solver.addConstraint(left == previous_right + 8)
        solver.addConstraint(top == root_top + 8)
        solver.addConstraint(height == 30)
        solver.addConstraint((width <= 40) | 250)
        solver.addConstraint((width >= 40) | 750)
        solver.addConstraint(left >= root_left)
        solver.addConstraint(left + width <= root_left + root_width)
        previous_right = left + width
    solver.addConstraint((previous_right == root_left + root_width - 8) | 500)
    solver.updateVariables()
    return solver, root_width, width_constraint


def row_times(views, repeat):
    total = 0
    for _ in range(repeat):
        start = time.perf_counter_ns()
        solver, root_width, width_constraint = build_row(views)
        total += time.perf_counter_ns() - start
    build_ns = total / repeat
    # Squeezed by 400 and back by turns, as the benchmark does; the required
    # root width is replaced (kiwisolver has no in-place constant change).
    total = 0
    for i in range(repeat):
        start = time.perf_counter_ns()
        solver.removeConstraint(width_constraint)
        width_constraint = root_width == views * 48.0 + 100 - (400 if i % 2 == 0 else 0)
        solver.addConstraint(width_constraint)
        solver.updateVariables()
        total += time.perf_counter_ns() - start
    return build_ns, total / repeat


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
    resolve_ns = total / resolves
    row_build_ns, row_squeeze_ns = row_times(views, max(1, repeat // 5))  # each takes seconds in kiwisolver
    print(json.dumps({"build_solve_ns": build_ns, "resolve_ns": resolve_ns, "row_build_solve_ns": row_build_ns,
                      "row_squeeze_ns": row_squeeze_ns, "kiwisolver": kiwi.__version__}))


if __name__ == "__main__":
    main()
