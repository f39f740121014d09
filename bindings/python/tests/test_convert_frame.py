"""lumoconv2.convert(src, src_format, dst_format, ...) against the colour equations."""

import unittest

import numpy as np

import lumoconv2
from helpers import assert_refusals, random_frame

KR_KB = {"bt601": (0.299, 0.114), "bt709": (0.2126, 0.0722), "bt2020": (0.2627, 0.0593)}


def yuv_model(bgr, matrix, full):
    """Exact Y, Cb, Cr per pixel (floats) of 8-bit B, G, R."""
    kr, kb = KR_KB[matrix]
    b, g, r = (bgr[..., i] / 255.0 for i in range(3))
    y = kr * r + (1 - kr - kb) * g + kb * b
    pb, pr = (b - y) / (2 * (1 - kb)), (r - y) / (2 * (1 - kr))
    if full:
        return 255 * y, 128 + 255 * pb, 128 + 255 * pr
    return 16 + 219 * y, 128 + 224 * pb, 128 + 224 * pr


def block_mean(plane, h, w):
    """Mean over 2 x 2 blocks, the odd last row/column a block of its own."""
    p = np.pad(plane, [(0, h % 2), (0, w % 2)], mode="edge")
    n = np.pad(np.ones_like(plane), [(0, h % 2), (0, w % 2)])
    s = p[0::2, 0::2] * n[0::2, 0::2] + p[1::2, 0::2] * n[1::2, 0::2] + p[0::2, 1::2] * n[0::2, 1::2] + \
        p[1::2, 1::2] * n[1::2, 1::2]
    c = n[0::2, 0::2] + n[1::2, 0::2] + n[0::2, 1::2] + n[1::2, 1::2]
    return s / c


class ConvertFrameTest(unittest.TestCase):
    def assert_near(self, got, exact):
        want = np.clip(exact, 0, 255)
        self.assertLessEqual(np.abs(got.astype(np.float64) - want).max(), 1.0)
        self.assertLess(abs(np.mean(got - want)), 0.05)

    def test_rgb_to_420_follows_the_matrix_and_range(self):
        for matrix in KR_KB:
            for full in (False, True):
                for h, w in ((48, 64), (37, 53)):
                    with self.subTest(matrix=matrix, full=full, size=(h, w)):
                        frame = random_frame(h, w)
                        y, u, v = lumoconv2.convert(frame, "bgra", "i420", dst_matrix=matrix,
                                                    dst_range="full" if full else "limited")
                        ey, eu, ev = yuv_model(frame.astype(np.float64), matrix, full)
                        self.assertEqual(u.shape, ((h + 1) // 2, (w + 1) // 2))
                        self.assert_near(y, ey)
                        self.assert_near(u, block_mean(eu, h, w))
                        self.assert_near(v, block_mean(ev, h, w))

    def test_planes_follow_each_formats_memory_order(self):
        frame = random_frame(21, 30, 3)
        y, u, v = lumoconv2.convert(frame, "rgb24", "i420")
        yy, vv, uu = lumoconv2.convert(frame, "rgb24", "yv12")
        ny, uv = lumoconv2.convert(frame, "rgb24", "nv12")
        _, vu = lumoconv2.convert(frame, "rgb24", "nv21")
        for a, b in ((y, yy), (u, uu), (v, vv), (y, ny), (u, uv[..., 0]), (v, uv[..., 1]), (v, vu[..., 0])):
            np.testing.assert_array_equal(a, b)
        back = lumoconv2.convert((yy, vv, uu), "yv12", "rgb24")
        np.testing.assert_array_equal(back, lumoconv2.convert((y, u, v), "i420", "rgb24"))

    def test_byte_orders_and_alpha(self):
        frame = random_frame(9, 11)
        rgba = lumoconv2.convert(frame, "bgra", "rgba")
        np.testing.assert_array_equal(rgba, frame[..., [2, 1, 0, 3]])
        argb = lumoconv2.convert(frame, "bgra", "argb")
        np.testing.assert_array_equal(argb, frame[..., [3, 2, 1, 0]])
        opaque = lumoconv2.convert(lumoconv2.convert(frame, "bgra", "bgr24"), "bgr24", "abgr")
        np.testing.assert_array_equal(opaque[..., 0], np.full((9, 11), 255, np.uint8))
        np.testing.assert_array_equal(opaque[..., 1:], frame[..., :3])

    def test_odd_width_packed_422_round_trip(self):
        frame = random_frame(6, 7)
        frame[..., 3] = 255
        yuy2 = lumoconv2.convert(frame, "bgra", "yuy2", dst_range="full")
        self.assertEqual(yuy2.shape, (6, 8, 2))
        back = lumoconv2.convert(yuy2, "yuy2", "bgra", src_range="full", width=7)
        self.assertEqual(back.shape, (6, 7, 4))
        gray = lumoconv2.convert(yuy2, "yuy2", "gray8", src_range="full", width=7)
        np.testing.assert_array_equal(gray, yuy2[:, :7, 0])

    def test_refusals_name_the_argument(self):
        frame = random_frame(8, 8)
        y, u, v = lumoconv2.convert(frame, "bgra", "i420")
        cases = [
            (ValueError, "src_format", lambda: lumoconv2.convert(frame, "bgrx", "i420")),
            (ValueError, "dst_format", lambda: lumoconv2.convert(frame, "bgra", "p010")),
            (ValueError, "dst_matrix", lambda: lumoconv2.convert(frame, "bgra", "i420", dst_matrix="smpte240m")),
            (ValueError, "src_range", lambda: lumoconv2.convert((y, u, v), "i420", "bgra", src_range="tv")),
            (TypeError, "src", lambda: lumoconv2.convert(y, "i420", "bgra")),
            (ValueError, "src", lambda: lumoconv2.convert((y, u), "i420", "bgra")),
            (ValueError, r"src\[2\]", lambda: lumoconv2.convert((y, u, v[:3]), "i420", "bgra")),
            (TypeError, r"src\[0\]", lambda: lumoconv2.convert((y.astype(np.uint16), u, v), "i420", "bgra")),
            (ValueError, "src", lambda: lumoconv2.convert(frame[..., :3], "bgra", "i420")),
            (ValueError, "width", lambda: lumoconv2.convert(frame, "bgra", "i420", width=7)),
            (ValueError, "src", lambda: lumoconv2.convert(random_frame(4, 5, 2), "yuy2", "bgra")),
        ]
        assert_refusals(self, cases)


if __name__ == "__main__":
    unittest.main()
