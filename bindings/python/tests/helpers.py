"""Shared pieces of the module tests: random frames and the command-line tool."""

import os
import subprocess
import tempfile

import numpy as np

RNG = np.random.default_rng(20)


def random_frame(h, w, c=4):
    shape = (h, w, c) if c else (h, w)
    return RNG.integers(0, 256, size=shape, dtype=np.uint8)


def random_planes(h, w):
    return random_frame(h, w, 0), random_frame(h // 2, w // 2, 0), random_frame(h // 2, w // 2, 0)


def tool():
    """Path of the lumoconv tool built with the module (CTest passes it)."""
    return os.environ.get("LUMOCONV_TOOL")


def run_tool(*args):
    subprocess.run([tool(), *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class TempDir:
    def __enter__(self):
        self._dir = tempfile.TemporaryDirectory()
        return self._dir.name

    def __exit__(self, *exc):
        self._dir.cleanup()


def assert_refusals(test, cases):
    """Each (error type, argument name, call) raises that error with the name in its message."""
    for error, name, call in cases:
        with test.subTest(argument=name):
            with test.assertRaisesRegex(error, name):
                call()
