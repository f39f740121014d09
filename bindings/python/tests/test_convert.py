"""lumoconv2.convert and lumoconv2.resize against scalar models of the formulas."""

import unittest

import numpy as np

import lumoconv2
from helpers import assert_refusals, random_frame


def edge_padded(a, h, w):
    """a grown to h x w rows/columns by repeating its last row and column."""
    return np.pad(a, [(0, h - a.shape[0]), (0, w - a.shape[1])] + [(0, 0)] * (a.ndim - 2), mode="edge")


def rgb_to_yv12_model(bgr):
    """BT.601 video range, Y per pixel, U/V from 2 x 2 sums (odd edges paired with themselves)."""
    h, w = bgr.shape[:2]
    b, g, r = (bgr[..., i].astype(np.int64) for i in range(3))
    y = 16 + ((25 * b + 129 * g + 66 * r) >> 8)
    p = edge_padded(bgr[..., :3].astype(np.int64), h + h % 2, w + w % 2)
    s = p[0::2, 0::2] + p[1::2, 0::2] + p[0::2, 1::2] + p[1::2, 1::2]
    sb, sg, sr = s[..., 0], s[..., 1], s[..., 2]
    u = 128 + ((112 * sb - 74 * sg - 38 * sr) >> 10)
    v = 128 + ((112 * sr - 94 * sg - 18 * sb) >> 10)
    return [x.astype(np.uint8) for x in (y, u, v)]


def yv12_to_rgb_model(y, u, v, bits):
    """(B, G, R) of the six-bit (RGB32/RGB24) or thirteen-bit (the others) formula."""
    h, w = y.shape
    yc = y.astype(np.int64) - 16
    uc = np.repeat(np.repeat(u.astype(np.int64) - 128, 2, 0), 2, 1)[:h, :w]
    vc = np.repeat(np.repeat(v.astype(np.int64) - 128, 2, 0), 2, 1)[:h, :w]
    if bits == 6:
        k = (74, 102, 25, 52, 129)
    else:
        k = (9535, 13074, 3203, 6660, 16531)
    r = (k[0] * yc + k[1] * vc) >> bits
    g = (k[0] * yc - k[2] * uc - k[3] * vc) >> bits
    b = (k[0] * yc + k[4] * uc) >> bits
    return [np.clip(c, 0, 255).astype(np.uint8) for c in (b, g, r)]


class ConvertTest(unittest.TestCase):
    SIZES = [(2, 2), (6, 16), (37, 53), (48, 33)]  # odd widths and heights included

    def test_rgb_to_yv12_matches_the_formula_for_every_byte_order(self):
        # Byte positions of B, G, R in each packed layout.
        layouts = {"RGB32ToYV12": (4, 0, 1, 2), "RGB24ToYV12": (3, 0, 1, 2), "ARGBToYV12": (4, 3, 2, 1),
                   "ABGRToYV12": (4, 1, 2, 3), "RGBAToYV12": (4, 2, 1, 0)}
        for name, (channels, bi, gi, ri) in layouts.items():
            for h, w in self.SIZES:
                with self.subTest(name=name, size=(h, w)):
                    packed = random_frame(h, w, channels)
                    bgr = np.stack([packed[..., bi], packed[..., gi], packed[..., ri]], axis=-1)
                    got = lumoconv2.convert(name, packed)
                    for plane, want in zip(got, rgb_to_yv12_model(bgr)):
                        np.testing.assert_array_equal(plane, want)

    def test_flip_reads_the_packed_image_bottom_up(self):
        packed = random_frame(10, 22)
        for got, want in zip(lumoconv2.convert("RGB32ToYV12", packed, flip=True),
                             lumoconv2.convert("RGB32ToYV12", packed[::-1].copy())):
            np.testing.assert_array_equal(got, want)

    def test_yv12_to_rgb_matches_the_formula(self):
        cases = {"YV12ToRGB32": (6, 4, (0, 1, 2), 3, 0), "YV12ToRGB24": (6, 3, (0, 1, 2), None, None),
                 "YV12ToARGB": (13, 4, (3, 2, 1), 0, 255), "YV12ToABGR": (13, 4, (1, 2, 3), 0, 255),
                 "YV12ToRGBA": (13, 4, (2, 1, 0), 3, 255)}
        for name, (bits, channels, order, alpha_at, alpha) in cases.items():
            for h, w in self.SIZES:
                with self.subTest(name=name, size=(h, w)):
                    y = random_frame(h, w, 0)
                    u, v = random_frame((h + 1) // 2, (w + 1) // 2, 0), random_frame((h + 1) // 2, (w + 1) // 2, 0)
                    got = lumoconv2.convert(name, y, u, v)
                    self.assertEqual(got.shape, (h, w, channels))
                    for index, want in zip(order, yv12_to_rgb_model(y, u, v, bits)):
                        np.testing.assert_array_equal(got[..., index], want)
                    if alpha_at is not None:
                        self.assertTrue((got[..., alpha_at] == alpha).all())

    def test_16_bit_words_widen_by_a_left_shift(self):
        words = np.array([[0x7FFF, 0x0000, 0x7C00, 0x001F]], dtype=np.uint16)
        got = lumoconv2.convert("RGB555ToRGB32", words)
        np.testing.assert_array_equal(got[0], [[248, 248, 248, 0], [0, 0, 0, 0], [0, 0, 248, 0], [248, 0, 0, 0]])
        got = lumoconv2.convert("rgb565torgb32", np.array([[0xFFFF, 0x07E0]], dtype=np.uint16))
        np.testing.assert_array_equal(got[0], [[248, 252, 248, 0], [0, 252, 0, 0]])

    def test_rgb24_to_rgb32_sets_alpha_and_flips_rows(self):
        src = random_frame(5, 7, 3)
        got = lumoconv2.convert("RGB24ToRGB32", src, flip=True)
        np.testing.assert_array_equal(got[..., :3], src[::-1])
        self.assertTrue((got[..., 3] == 255).all())

    def test_packed_422_round_trip_averages_chroma_of_row_pairs(self):
        h, w = 7, 18
        yuy2 = random_frame(h, w, 2)
        y, u, v = lumoconv2.convert("YUY2ToYV12", yuy2)
        np.testing.assert_array_equal(y, yuy2[..., 0])
        pairs = edge_padded(yuy2[:, :, 1].astype(np.int64), h + 1, w)
        chroma = (pairs[0::2] + pairs[1::2] + 1) >> 1
        np.testing.assert_array_equal(u, chroma[:, 0::2])
        np.testing.assert_array_equal(v, chroma[:, 1::2])
        uyvy = lumoconv2.convert("YV12ToUYVY", y, u, v)
        np.testing.assert_array_equal(uyvy[..., 1], y)
        np.testing.assert_array_equal(uyvy[:, 0::2, 0], np.repeat(u, 2, 0)[:h])

    def test_refusals_name_the_argument(self):
        frame = random_frame(8, 8)
        cases = [
            (ValueError, "function", lambda: lumoconv2.convert("RGB32ToNV12", frame)),
            (TypeError, "src", lambda: lumoconv2.convert("RGB32ToYV12", frame.astype(np.int16))),
            (ValueError, "src", lambda: lumoconv2.convert("RGB32ToYV12", frame[..., :3])),
            (ValueError, "src", lambda: lumoconv2.convert("RGB32ToYV12", frame[:, ::2])),
            (ValueError, "src", lambda: lumoconv2.convert("RGB32ToYV12", frame[:1])),
            (ValueError, "src", lambda: lumoconv2.convert("YUY2ToYV12", random_frame(4, 5, 2))),
            (ValueError, "u", lambda: lumoconv2.convert("YV12ToRGB32", frame[..., 0].copy(),
                                                        frame[:3, :4, 0].copy(), frame[:4, :4, 0].copy())),
            (TypeError, "src", lambda: lumoconv2.convert("RGB555ToRGB32", frame[..., :2].copy())),
            (ValueError, "flip", lambda: lumoconv2.convert("RGB565ToRGB32", np.zeros((2, 2), np.uint16), flip=True)),
        ]
        assert_refusals(self, cases)


class ResizeTest(unittest.TestCase):
    def test_packed_scale_samples_one_pixel_up_and_left(self):
        # At 1:1 output pixel i samples source pixel i - 1 (clamped at 0) at integer positions.
        for channels in (3, 4):
            with self.subTest(channels=channels):
                src = random_frame(12, 20, channels)
                got = lumoconv2.resize(src, 20, 12)
                self.assertEqual(got.shape, (12, 20, channels))
                np.testing.assert_array_equal(got[1:, 1:], src[:-1, :-1])
                np.testing.assert_array_equal(got[0, 1:], src[0, :-1])

    def test_packed_sizes_are_taken_in_multiples_of_four(self):
        self.assertEqual(lumoconv2.resize(random_frame(9, 13), 31, 18).shape, (16, 28, 4))

    def test_planar_resize_keeps_the_corners_and_flat_planes(self):
        y, u, v = random_frame(24, 32, 0), np.full((12, 16), 77, np.uint8), random_frame(12, 16, 0)
        oy, ou, ov = lumoconv2.resize((y, u, v), 62, 40)
        self.assertEqual((oy.shape, ou.shape, ov.shape), ((40, 62), (20, 31), (20, 31)))
        for src, out in ((y, oy), (v, ov)):
            for corner in ((0, 0), (0, -1), (-1, 0), (-1, -1)):
                self.assertEqual(out[corner], src[corner])
        self.assertTrue((ou == 77).all())
        for got, want in zip(lumoconv2.resize((y, u, v), 32, 24), (y, u, v)):
            np.testing.assert_array_equal(got, want)

    def test_refusals(self):
        y, u, v = random_frame(8, 8, 0), random_frame(4, 4, 0), random_frame(4, 4, 0)
        cases = [
            (ValueError, "width", lambda: lumoconv2.resize((y, u, v), 7, 8)),
            (ValueError, "width", lambda: lumoconv2.resize((y, u, v), 2002, 8)),
            (ValueError, "y", lambda: lumoconv2.resize((y[:7], u, v), 8, 8)),
            (ValueError, "v", lambda: lumoconv2.resize((y, u, v[:3]), 8, 8)),
            (ValueError, "width", lambda: lumoconv2.resize(random_frame(8, 8), 3, 8)),
            (ValueError, "src", lambda: lumoconv2.resize(random_frame(8, 8, 2), 8, 8)),
            (TypeError, "src", lambda: lumoconv2.resize("frame", 8, 8)),
        ]
        assert_refusals(self, cases)


if __name__ == "__main__":
    unittest.main()
