#!/usr/bin/env python3
"""Lists the instruction counts of a benchmark's measured parts, as
bench::instructionMark (bench_support.h) wrote them under callgrind:

  valgrind --tool=callgrind --dump-instr=no --callgrind-out-file=OUT PROGRAM [ARGS]
  callgrind_marks.py OUT

Each part holds the instructions of every thread since the mark before it.
The parts named "floor: ..." are added up as the floor, and every other part
is shown against it as well.
"""
import glob
import re
import sys


def parts(base):
    found = []
    for path in glob.glob(base + ".*") + [base]:
        try:
            with open(path) as f:
                text = f.read()
        except OSError:
            continue
        trigger = re.search(r"^desc: Trigger: Client Request: (.*)$", text, re.M)
        totals = re.search(r"^(?:totals|summary): (\d+)", text, re.M)
        part = re.search(r"^part: (\d+)", text, re.M)
        if trigger and totals:
            found.append((int(part.group(1)) if part else 0, trigger.group(1).strip(), int(totals.group(1))))
    return sorted(found)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    found = parts(sys.argv[1])
    if not found:
        raise SystemExit("callgrind_marks: no marked parts in %s.*" % sys.argv[1])
    floor = sum(count for _, name, count in found if name.startswith("floor: "))
    for _, name, count in found:
        against = ""
        if floor and not name.startswith("floor: "):
            against = "%8.2fx the floor" % (count / floor)
        print("%-44s %14.1f M instructions %s" % (name, count / 1e6, against))
    if floor:
        print("%-44s %14.1f M instructions" % ("floor (the parts named floor: ...)", floor / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
