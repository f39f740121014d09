"""LumoConv2 frame operations on numpy arrays.

Frames are C-contiguous uint8 arrays: packed images (H, W, 4) with bytes
B, G, R, A, and 4:2:0 video as three planes (y, u, v). Every call copies what
it returns (or writes into ``out=``) and releases the GIL while it works;
``set_threads(n)`` splits each frame over n threads (the same bytes).
"""

from ._lumoconv2 import (
    CONVERSIONS,
    FORMATS,
    VARIANTS,
    Denoiser,
    Effect,
    Overlay,
    __version__,
    convert,
    looks,
    resize,
    set_threads,
    threads,
)

__all__ = [
    "CONVERSIONS",
    "FORMATS",
    "VARIANTS",
    "Denoiser",
    "Effect",
    "Overlay",
    "__version__",
    "convert",
    "looks",
    "resize",
    "set_threads",
    "threads",
]
