#!/usr/bin/env python3
"""Checks that compiled objects keep each instruction set's code in its place.

usage: check_isa_objects.py OBJDUMP NM OBJECT...

Objects built from *_avx2.cc files may hold AVX instructions; every other
object must hold none (a baseline or SSE2 path has to run on any x86 processor
of its target). Inline and template functions are emitted as weak symbols in
every object that uses them and the linker keeps one copy: a weak function of
an AVX2 object that holds AVX instructions must therefore be in that file's
own ISA namespace (isa_avx2), whose names no other object defines. Exits 1 and
names each offending function otherwise.
"""
import re
import subprocess
import sys

# ymm/zmm registers, or a VEX/EVEX-only mnemonic (v...: vmovdqu, vpaddw,
# vzeroupper; not the VMX instructions or verr/verw).
AVX_OPERAND = re.compile(r"%[yz]mm\d+|\b[yz]mm\d+\b")
AVX_MNEMONIC = re.compile(r"^v(?!m|err\b|erw\b)[a-z0-9]+$")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
ISA_NAMESPACE = "8isa_avx2"  # the mangled form of the namespace name


def functions_with_avx(objdump, path):
    """Maps function name -> first AVX instruction, for functions that hold one."""
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True,
                         capture_output=True, text=True).stdout
    found, current = {}, None
    for line in out.splitlines():
        m = FUNCTION.match(line)
        if m:
            current = m.group(1)
            continue
        if current is None or current in found or ":\t" not in line:
            continue
        insn = line.split(":\t", 1)[1].strip()
        if not insn:
            continue
        mnemonic = insn.split()[0]
        if AVX_MNEMONIC.match(mnemonic) or AVX_OPERAND.search(insn):
            found[current] = insn
    return found


def weak_symbols(nm, path):
    out = subprocess.run([nm, "--defined-only", path], check=True, capture_output=True, text=True).stdout
    weak = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] in ("W", "V", "u"):
            weak.add(parts[2])
    return weak


def is_avx2_object(path):
    return re.search(r"_avx2\.cc\.(o|obj)$", path) is not None


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    objdump, nm, objects = argv[1], argv[2], argv[3:]
    problems = []
    avx2_objects = avx2_functions = 0
    for path in objects:
        avx = functions_with_avx(objdump, path)
        if not is_avx2_object(path):
            for fn, insn in sorted(avx.items()):
                problems.append(f"{path}: baseline object, {fn} holds '{insn}'")
            continue
        avx2_objects += 1
        avx2_functions += len(avx)
        weak = weak_symbols(nm, path)
        for fn, insn in sorted(avx.items()):
            if fn in weak and ISA_NAMESPACE not in fn:
                problems.append(f"{path}: shared inline {fn} holds '{insn}' outside the isa_avx2 namespace")
    if avx2_objects and not avx2_functions:
        problems.append("no AVX instruction found in any AVX2 object: the disassembly is not being read")
    for p in problems:
        print(p)
    print(f"{len(objects)} objects ({avx2_objects} AVX2, {avx2_functions} functions with AVX), "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
