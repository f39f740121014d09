"""Effect, Overlay and Denoiser against the library as the lumoconv tool runs it,
and against the compositor's blend rule."""

import os
import subprocess
import sys
import threading
import unittest

import numpy as np

import lumoconv2
from helpers import assert_refusals, TempDir, random_frame, random_planes, run_tool, tool

try:
    from PIL import Image
except ImportError:  # the tool comparisons need PNG files
    Image = None


def write_png(path, bgra):
    Image.fromarray(np.ascontiguousarray(bgra[..., [2, 1, 0, 3]]), "RGBA").save(path)


def read_png(path):
    rgba = np.asarray(Image.open(path).convert("RGBA"))
    return np.ascontiguousarray(rgba[..., [2, 1, 0, 3]])


def write_y4m(path, frames, w, h):
    with open(path, "wb") as f:
        f.write(b"YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n" % (w, h))
        for y, u, v in frames:
            f.write(b"FRAME\n" + y.tobytes() + u.tobytes() + v.tobytes())


def read_y4m(path, w, h):
    with open(path, "rb") as f:
        data = f.read()
    data = data[data.index(b"\n") + 1:]
    frames, luma, chroma = [], w * h, (w // 2) * (h // 2)
    while data:
        data = data[data.index(b"\n") + 1:]
        y = np.frombuffer(data[:luma], np.uint8).reshape(h, w)
        u = np.frombuffer(data[luma:luma + chroma], np.uint8).reshape(h // 2, w // 2)
        v = np.frombuffer(data[luma + chroma:luma + 2 * chroma], np.uint8).reshape(h // 2, w // 2)
        frames.append((y, u, v))
        data = data[luma + 2 * chroma:]
    return frames


def moving_clip(count, h, w):
    """A noisy gradient with a bright square moving right: motion for the search."""
    rng = np.random.default_rng(7)
    frames = []
    for t in range(count):
        y = (np.add.outer(np.arange(h), np.arange(w)) // 2 + 40).astype(np.int64)
        y[10:26, 4 + 3 * t:20 + 3 * t] = 220
        y = np.clip(y + rng.integers(-6, 7, y.shape), 0, 255).astype(np.uint8)
        u = rng.integers(120, 136, (h // 2, w // 2)).astype(np.uint8)
        v = rng.integers(120, 136, (h // 2, w // 2)).astype(np.uint8)
        frames.append((y, u, v))
    return frames


needs_tool = unittest.skipUnless(tool() and Image, "needs the lumoconv tool and PIL")


class EffectTest(unittest.TestCase):
    @needs_tool
    def test_looks_match_the_tool_with_generated_and_given_masks(self):
        frame = random_frame(70, 83)
        masks = [random_frame(64, 96) for _ in range(3)]
        cases = [("tint-screen", "plain", None, False), ("tint-screen", "sse2", None, False),
                 ("tint-screen", "sse2", None, True), ("curve-overlay", "sse", masks, False),
                 ("gray-sketch", "mmx", None, False), ("fisheye", "auto", None, False)]
        with TempDir() as d:
            src, out = os.path.join(d, "in.png"), os.path.join(d, "out.png")
            write_png(src, frame)
            for look, variant, given, keep_alpha in cases:
                with self.subTest(look=look, variant=variant, keep_alpha=keep_alpha):
                    # The tool keeps a PNG's transparency unless told to keep the kernel's alpha bytes.
                    args = ["effect", look, src, out] + ([] if keep_alpha else ["--keep-kernel-alpha"])
                    if variant != "auto":
                        args += ["--variant", variant]
                    for i, m in enumerate(given or []):
                        path = os.path.join(d, "mask%d.png" % i)
                        write_png(path, m)
                        args += ["--mask", path]
                    run_tool(*args)
                    got = lumoconv2.Effect(look, variant=variant, masks=given, keep_alpha=keep_alpha).apply(frame)
                    np.testing.assert_array_equal(got, read_png(out))

    def test_apply_returns_a_new_array_or_writes_out(self):
        frame = random_frame(40, 64)
        effect = lumoconv2.Effect("tone-ramp")
        copy = frame.copy()
        fresh = effect.apply(frame)
        np.testing.assert_array_equal(frame, copy)
        self.assertFalse(np.array_equal(fresh, frame))
        out = np.empty_like(frame)
        self.assertIs(effect.apply(frame, out=out), out)
        np.testing.assert_array_equal(out, fresh)
        self.assertIs(effect.apply(frame, out=frame), frame)
        np.testing.assert_array_equal(frame, fresh)

    def test_generated_masks_follow_the_frame_size(self):
        effect = lumoconv2.Effect("burn-screen")
        small, large = random_frame(48, 64), random_frame(96, 128)
        first = effect.apply(small)
        effect.apply(large)
        np.testing.assert_array_equal(effect.apply(small), first)
        np.testing.assert_array_equal(lumoconv2.Effect("burn-screen").apply(large), effect.apply(large))

    def test_refusals_name_the_argument(self):
        frame = random_frame(8, 8)
        effect = lumoconv2.Effect("fisheye")
        cases = [
            (ValueError, "look", lambda: lumoconv2.Effect("no-such-look")),
            (ValueError, "variant", lambda: lumoconv2.Effect("fisheye", variant="avx")),
            (ValueError, "masks", lambda: lumoconv2.Effect("tint-screen", masks=[random_frame(64, 64)])),
            (ValueError, "masks", lambda: lumoconv2.Effect("tone-ramp", masks=[random_frame(32, 64)])),
            (TypeError, r"masks\[0\]", lambda: lumoconv2.Effect("tone-ramp", masks=[[1, 2]])),
            (TypeError, "frame", lambda: effect.apply(frame.astype(np.float32))),
            (ValueError, "frame", lambda: effect.apply(frame[..., :3])),
            (ValueError, "frame", lambda: effect.apply(np.asfortranarray(frame))),
            (ValueError, "out", lambda: effect.apply(frame, out=np.zeros((8, 9, 4), np.uint8))),
            (ValueError, "frame", lambda: lumoconv2.Effect("tone-ramp").apply(random_frame(3, 8))),
        ]
        readonly = frame.copy()
        readonly.flags.writeable = False
        cases.append((ValueError, "out", lambda: effect.apply(frame, out=readonly)))
        assert_refusals(self, cases)

    def test_threads_sharing_objects_get_the_single_threaded_bytes(self):
        frames = [random_frame(64, 80) for _ in range(8)]
        effect, overlay = lumoconv2.Effect("color-sketch"), lumoconv2.Overlay([random_frame(64, 80)], 0)
        want = [(effect.apply(f), overlay.apply(f, 0)) for f in frames]
        got = [None] * len(frames)

        def work(i):
            got[i] = (effect.apply(frames[i]), overlay.apply(frames[i], 0))

        threads = [threading.Thread(target=work, args=(i,)) for i in range(len(frames))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for (a, b), (c, d) in zip(got, want):
            np.testing.assert_array_equal(a, c)
            np.testing.assert_array_equal(b, d)


def blend_model(frame, premultiplied):
    """The compositor on an overlay of the frame's size: a = 0 keeps the pixel,
    a = 255 takes the overlay's, otherwise f * (256 - a) >> 8 plus the overlay byte."""
    f = frame.astype(np.int64)
    m = premultiplied[::-1].astype(np.int64)  # the compositor's rows run bottom-up
    a = m[..., 3:4]
    out = np.where(a == 255, m, ((f * (256 - a)) >> 8) + m) % 256
    return np.where(a == 0, f, out).astype(np.uint8)


class OverlayTest(unittest.TestCase):
    def test_straight_alpha_is_premultiplied_and_blended(self):
        h, w = 20, 24
        frame, straight = random_frame(h, w), random_frame(h, w)
        straight[0, :4, 3] = (0, 255, 1, 128)
        premultiplied = straight.copy()
        alpha = straight[..., 3:4].astype(np.int64)
        premultiplied[..., :3] = (straight[..., :3] * alpha + 127) // 255
        # Overlays are given top-down like frames; the model takes the compositor's order.
        want = blend_model(frame, premultiplied[::-1])
        np.testing.assert_array_equal(lumoconv2.Overlay([straight], 0).apply(frame, 0), want)
        np.testing.assert_array_equal(lumoconv2.Overlay([premultiplied], 0, premultiplied=True).apply(frame, 0), want)

    def test_time_stamps_pick_the_overlay(self):
        h, w = 16, 16
        frame = random_frame(h, w)
        solid = [np.full((h, w, 4), (10 * i, 20, 30, 255), np.uint8) for i in range(3)]
        overlay = lumoconv2.Overlay(solid, 40)
        for time_ms, index in [(0, 0), (39, 0), (40, 1), (119, 2), (120, 0), (2 ** 32 + 45, 1), (2 ** 40, 0)]:
            with self.subTest(time_ms=time_ms):
                np.testing.assert_array_equal(overlay.apply(frame, time_ms), solid[index])
        still = lumoconv2.Overlay(solid, 0)
        np.testing.assert_array_equal(still.apply(frame, 1000), solid[0])

    def test_refusals_name_the_argument(self):
        frame = random_frame(16, 16)
        cases = [
            (ValueError, "overlays", lambda: lumoconv2.Overlay([], 10)),
            (ValueError, "overlays", lambda: lumoconv2.Overlay([random_frame(8, 16)], 10)),
            (ValueError, "overlays", lambda: lumoconv2.Overlay([random_frame(16, 16), random_frame(16, 20)], 10)),
            (ValueError, r"overlays\[1\]", lambda: lumoconv2.Overlay([frame, frame[..., :3]], 10)),
            (ValueError, "frame", lambda: lumoconv2.Overlay([frame], 10).apply(random_frame(2, 2), 0)),
            (TypeError, "frame", lambda: lumoconv2.Overlay([frame], 10).apply(frame.view(np.int8), 0)),
        ]
        assert_refusals(self, cases)


class DenoiserTest(unittest.TestCase):
    @unittest.skipUnless(tool(), "needs the lumoconv tool")
    def test_stream_matches_the_tool(self):
        h, w = 48, 64
        clip = moving_clip(6, h, w)
        for options, flags in [({}, []), ({"spatial": False}, ["--temporal"]),
                               ({"motion_search": False}, ["--no-motion"]), ({"temporal": False}, ["--spatial"]),
                               ({"strength": 5}, ["--strength", "5"]), ({"strength": "auto"}, ["--strength", "auto"])]:
            with self.subTest(options=options):
                with TempDir() as d:
                    src, out = os.path.join(d, "in.y4m"), os.path.join(d, "out.y4m")
                    write_y4m(src, clip, w, h)
                    run_tool("denoise", *flags, src, out)
                    want = read_y4m(out, w, h)
                denoiser = lumoconv2.Denoiser(**options)
                got = [p for p in (denoiser.push(*f) for f in clip) if p is not None]
                last = denoiser.flush()
                if last is not None:
                    got.append(last)
                self.assertEqual(len(got), len(clip))
                for g, e in zip(got, want):
                    for a, b in zip(g, e):
                        np.testing.assert_array_equal(a, b)

    def test_temporal_filter_is_one_frame_late_and_flush_restarts(self):
        planes = random_planes(32, 48)
        denoiser = lumoconv2.Denoiser(spatial=False)
        self.assertIsNone(denoiser.push(*planes))
        self.assertIsNotNone(denoiser.push(*planes))
        self.assertIsNotNone(denoiser.flush())
        self.assertIsNone(denoiser.flush())
        self.assertIsNone(denoiser.push(*planes))
        denoiser.reset()
        self.assertIsNone(denoiser.flush())
        off = lumoconv2.Denoiser(temporal=False, spatial=False).push(*planes)
        for a, b in zip(off, planes):
            np.testing.assert_array_equal(a, b)

    def test_odd_sizes_keep_floor_chroma(self):
        y, u, v = random_frame(17, 23, 0), random_frame(8, 11, 0), random_frame(8, 11, 0)
        out = lumoconv2.Denoiser(temporal=False).push(y, u, v)
        self.assertEqual([p.shape for p in out], [(17, 23), (8, 11), (8, 11)])

    def test_refusals_name_the_argument(self):
        y, u, v = random_planes(16, 16)
        denoiser = lumoconv2.Denoiser()
        denoiser.push(y, u, v)
        big = random_planes(32, 32)
        cases = [
            (ValueError, "strength", lambda: lumoconv2.Denoiser(strength=101.0)),
            (ValueError, "strength", lambda: lumoconv2.Denoiser(strength="loud")),
            (TypeError, "strength", lambda: lumoconv2.Denoiser(strength=[1])),
            (ValueError, "u", lambda: denoiser.push(y, u[:7], v)),
            (TypeError, "v", lambda: denoiser.push(y, u, v.astype(np.uint16))),
            (ValueError, "y", lambda: denoiser.push(y[:, :, None], u, v)),
            (ValueError, "size changed", lambda: denoiser.push(*big)),
        ]
        assert_refusals(self, cases)
        denoiser.flush()
        self.assertIsNone(denoiser.push(*big))


class ThreadsTest(unittest.TestCase):
    def tearDown(self):
        lumoconv2.set_threads(1)

    @staticmethod
    def run_all(frame, planes, logo):
        denoiser = lumoconv2.Denoiser(strength=4)
        pushed = [denoiser.push(*planes), denoiser.push(*planes), denoiser.flush()]
        return [lumoconv2.Effect("color-sketch").apply(frame), lumoconv2.Effect("fisheye").apply(frame),
                lumoconv2.Overlay([logo], 0).apply(frame, 0), *lumoconv2.convert("RGB32ToYV12", frame),
                *lumoconv2.convert(frame, "bgra", "nv12"), lumoconv2.resize(frame, 200, 120),
                *lumoconv2.resize(planes, 64, 48), *[p for out in pushed[1:] for p in out]]

    def test_split_frames_give_the_same_bytes(self):
        inputs = random_frame(96, 128), random_planes(96, 128), random_frame(40, 40)
        single = self.run_all(*inputs)
        for threads in (3, 0):
            with self.subTest(threads=threads):
                lumoconv2.set_threads(threads)
                if threads:
                    self.assertEqual(lumoconv2.threads(), threads)
                for a, b in zip(self.run_all(*inputs), single):
                    np.testing.assert_array_equal(a, b)
        lumoconv2.set_threads(1)
        self.assertEqual(lumoconv2.threads(), 1)
        with self.assertRaisesRegex(ValueError, "threads"):
            lumoconv2.set_threads(-2)


class PackageTest(unittest.TestCase):
    def test_version_and_help_list_the_looks(self):
        self.assertRegex(lumoconv2.__version__, r"^\d+\.\d+\.\d+")
        names = [name for name, _, _, _ in lumoconv2.looks()]
        self.assertIn("tint-screen", names)
        self.assertIn("fisheye", names)
        text = subprocess.run([sys.executable, "-m", "lumoconv2", "--help"], check=True,
                              capture_output=True, text=True).stdout
        for name in names:
            self.assertIn(name, text)


if __name__ == "__main__":
    unittest.main()
