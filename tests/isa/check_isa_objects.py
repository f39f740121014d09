#!/usr/bin/env python3
"""Checks that compiled objects keep each instruction set's code in its place.

usage: check_isa_objects.py OBJDUMP NM OBJECT...

Objects built from *_avx2.cc files may hold AVX instructions, objects built
from *_ssse3.cc files SSSE3 ones (and no AVX); every other object must hold
neither (a baseline or SSE2 path has to run on any x86 processor of its
target). Inline and template functions are emitted as weak symbols in every
object that uses them and the linker keeps one copy: a weak function of an
AVX2 (SSSE3) object that holds AVX (SSSE3) instructions must therefore be in
that file's own ISA namespace (isa_avx2, isa_ssse3), whose names no other
object defines. Exits 1 and names each offending function otherwise.
"""
import re
import subprocess
import sys

# ymm/zmm registers, or a VEX/EVEX-only mnemonic (v...: vmovdqu, vpaddw,
# vzeroupper; not the VMX instructions or verr/verw).
AVX_OPERAND = re.compile(r"%[yz]mm\d+|\b[yz]mm\d+\b")
AVX_MNEMONIC = re.compile(r"^v(?!m|err\b|erw\b)[a-z0-9]+$")
# The legacy-encoded SSSE3 instructions (their VEX forms count as AVX).
SSSE3_MNEMONIC = re.compile(r"^(pshufb|palignr|pabs[bwd]|phadd(w|d|sw)|phsub(w|d|sw)|pmaddubsw|pmulhrsw|psign[bwd])$")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
AVX2_NAMESPACE = "8isa_avx2"  # the mangled forms of the namespace names
SSSE3_NAMESPACE = "9isa_ssse3"


def is_avx(insn):
    return AVX_MNEMONIC.match(insn.split()[0]) is not None or AVX_OPERAND.search(insn) is not None


def is_ssse3(insn):
    return SSSE3_MNEMONIC.match(insn.split()[0]) is not None


def functions_with(objdump, path, kinds):
    """Maps kind -> {function name: first instruction of that kind}, for each
    (kind, predicate) of `kinds`."""
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True,
                         capture_output=True, text=True).stdout
    found = {kind: {} for kind, _ in kinds}
    current = None
    for line in out.splitlines():
        m = FUNCTION.match(line)
        if m:
            current = m.group(1)
            continue
        if current is None or ":\t" not in line:
            continue
        insn = line.split(":\t", 1)[1].strip()
        if not insn:
            continue
        for kind, holds in kinds:
            if current not in found[kind] and holds(insn):
                found[kind][current] = insn
    return found


def weak_symbols(nm, path):
    out = subprocess.run([nm, "--defined-only", path], check=True, capture_output=True, text=True).stdout
    weak = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] in ("W", "V", "u"):
            weak.add(parts[2])
    return weak


def object_isa(path):
    """"avx2", "ssse3" or "baseline", from the source file's name."""
    m = re.search(r"_(avx2|ssse3)\.cc\.(o|obj)$", path)
    return m.group(1) if m else "baseline"


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    objdump, nm, objects = argv[1], argv[2], argv[3:]
    problems = []
    counts = {"avx2": [0, 0], "ssse3": [0, 0]}  # objects, functions with their instructions
    for path in objects:
        isa = object_isa(path)
        found = functions_with(objdump, path, [("avx", is_avx), ("ssse3", is_ssse3)])
        avx, ssse3 = found["avx"], found["ssse3"]
        if isa == "baseline":
            for fn, insn in sorted(avx.items()) + sorted(ssse3.items()):
                problems.append(f"{path}: baseline object, {fn} holds '{insn}'")
            continue
        if isa == "ssse3":
            for fn, insn in sorted(avx.items()):
                problems.append(f"{path}: SSSE3 object, {fn} holds '{insn}'")
        own, namespace = (avx, AVX2_NAMESPACE) if isa == "avx2" else (ssse3, SSSE3_NAMESPACE)
        counts[isa][0] += 1
        counts[isa][1] += len(own)
        weak = weak_symbols(nm, path)
        for fn, insn in sorted(own.items()):
            if fn in weak and namespace not in fn:
                problems.append(f"{path}: shared inline {fn} holds '{insn}' outside the isa_{isa} namespace")
    for isa, (count, functions) in counts.items():
        if count and not functions:
            problems.append(f"no {isa.upper()} instruction found in any {isa.upper()} object: "
                            "the disassembly is not being read")
    for p in problems:
        print(p)
    print(f"{len(objects)} objects ({counts['avx2'][0]} AVX2, {counts['avx2'][1]} functions with AVX; "
          f"{counts['ssse3'][0]} SSSE3, {counts['ssse3'][1]} functions with SSSE3), {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
