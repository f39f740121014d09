#!/usr/bin/env python3
"""Checks that compiled objects keep each instruction set's code in its place.

usage: check_isa_objects.py OBJDUMP NM OBJECT...

Objects built from *_avx512.cc files may hold AVX instructions including
AVX-512 ones (EVEX-encoded, or on opmask registers), objects built from
*_avxvnni.cc files AVX instructions including the AVX-VNNI dot products but no
AVX-512 ones, objects built from *_avx2.cc files AVX instructions but neither
of those, objects built from *_ssse3.cc files SSSE3 ones (and no AVX); every
other object must hold none of them (a baseline or SSE2 path has to run on any
x86 processor of its target). Inline and template functions are emitted as
weak symbols in every object that uses them and the linker keeps one copy: a
weak function of an AVX2, AVX-VNNI, AVX-512 (SSSE3) object that holds AVX
(SSSE3) instructions must therefore be in that file's own ISA namespace
(isa_avx2, isa_avxvnni, isa_avx512, isa_ssse3), whose names no other object
defines. Exits 1 and names each offending function otherwise.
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
# The AVX-VNNI dot products (objdump may print them after a "{vex}" prefix).
VNNI_MNEMONIC = re.compile(r"\bvpdp(bu|ws)sds?\b")
# AVX-512: the EVEX prefix (0x62 after any legacy prefixes; in 32-bit code the
# same byte is BOUND, which objdump names), or an opmask register operand (the
# mask instructions themselves are VEX-encoded).
LEGACY_PREFIXES = {"66", "67", "f2", "f3", "f0", "2e", "36", "3e", "26", "64", "65"}
OPMASK_OPERAND = re.compile(r"%k[0-7]\b")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
# Per object kind: the instruction kinds it must not hold, the kind its shared
# inline code is checked for with the namespace (mangled) that code must be in,
# and the kind whose absence in every such object shows the disassembly is
# not being read.
RULES = {
    "baseline": {"refused": ("avx", "ssse3", "avx512")},
    "ssse3": {"refused": ("avx", "avx512"), "own": "ssse3", "namespace": "9isa_ssse3", "shows": "ssse3"},
    "avx2": {"refused": ("vnni", "avx512"), "own": "avx", "namespace": "8isa_avx2", "shows": "avx"},
    "avxvnni": {"refused": ("avx512",), "own": "avx", "namespace": "11isa_avxvnni", "shows": "vnni"},
    "avx512": {"refused": (), "own": "avx", "namespace": "10isa_avx512", "shows": "avx512"},
}
LABELS = {"baseline": "baseline", "ssse3": "SSSE3", "avx2": "AVX2", "avxvnni": "AVX-VNNI", "avx512": "AVX-512"}


def is_avx(insn, raw):
    return AVX_MNEMONIC.match(insn.split()[0]) is not None or AVX_OPERAND.search(insn) is not None


def is_ssse3(insn, raw):
    return SSSE3_MNEMONIC.match(insn.split()[0]) is not None


def is_vnni(insn, raw):
    return VNNI_MNEMONIC.search(insn) is not None


def is_avx512(insn, raw):
    opcode = next((b for b in raw if b not in LEGACY_PREFIXES), None)
    evex = opcode == "62" and insn.split()[0] != "bound"
    return evex or OPMASK_OPERAND.search(insn) is not None


def functions_with(objdump, path, kinds):
    """Maps kind -> {function name: first instruction of that kind}, for each
    (kind, predicate) of `kinds`."""
    out = subprocess.run([objdump, "-d", path], check=True, capture_output=True, text=True).stdout
    found = {kind: {} for kind, _ in kinds}
    current = None
    for line in out.splitlines():
        m = FUNCTION.match(line)
        if m:
            current = m.group(1)
            continue
        # "addr:\tbytes\tinstruction"; the bytes of long instructions go on
        # over lines of their own.
        fields = line.split("\t")
        if current is None or len(fields) < 3 or not fields[0].endswith(":"):
            continue
        raw, insn = fields[1].split(), "\t".join(fields[2:]).strip()
        if not insn:
            continue
        for kind, holds in kinds:
            if current not in found[kind] and holds(insn, raw):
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
    """"avx2", "avxvnni", "avx512", "ssse3" or "baseline", from the source file's name."""
    m = re.search(r"_(avx2|avxvnni|avx512|ssse3)\.cc\.(o|obj)$", path)
    return m.group(1) if m else "baseline"


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    objdump, nm, objects = argv[1], argv[2], argv[3:]
    problems = []
    counts = {isa: [0, 0] for isa in RULES if isa != "baseline"}  # objects, functions showing their set
    for path in objects:
        isa = object_isa(path)
        rule = RULES[isa]
        found = functions_with(objdump, path,
                               [("avx", is_avx), ("ssse3", is_ssse3), ("vnni", is_vnni), ("avx512", is_avx512)])
        for kind in rule["refused"]:
            for fn, insn in sorted(found[kind].items()):
                problems.append(f"{path}: {LABELS[isa]} object, {fn} holds '{insn}'")
        if isa == "baseline":
            continue
        counts[isa][0] += 1
        counts[isa][1] += len(found[rule["shows"]])
        weak = weak_symbols(nm, path)
        for fn, insn in sorted(found[rule["own"]].items()):
            if fn in weak and rule["namespace"] not in fn:
                problems.append(f"{path}: shared inline {fn} holds '{insn}' outside the isa_{isa} namespace")
    for isa, (count, functions) in counts.items():
        if count and not functions:
            problems.append(f"no {LABELS[isa]} instruction found in any {LABELS[isa]} object: "
                            "the disassembly is not being read")
    for p in problems:
        print(p)
    summary = "; ".join(f"{counts[isa][0]} {LABELS[isa]}, {counts[isa][1]} functions with its instructions"
                        for isa in counts)
    print(f"{len(objects)} objects ({summary}), {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
