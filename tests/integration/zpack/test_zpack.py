"""Agreement between zpack and the independent model in reference.py (and md5sum).

Usage: test_zpack.py /path/to/zpack
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest
import hashlib

import reference as ref

ZPACK = None

# Every length class of the padding rule, for short files and around the 64 KiB pieces.
LENGTHS = sorted({
    0, 1, 2, 3, 30, 55, 56, 57, 60, 63, 64, 65, 119, 120, 121, 127, 128, 129, 184, 191, 192,
    640, 696, 700, 4096,
    65535, 65536, 65537, 65536 + 55, 65536 + 56, 65536 + 57, 65536 + 63, 65536 + 64,
    131071, 131072, 131073, 131072 + 56, 196608, 196608 + 120, 196608 + 191,
})


def sample(length, seed):
    """Compressible text runs mixed with random bytes, reproducible per seed."""
    rng = random.Random(seed)
    out = bytearray()
    words = [b"pack ", b"stream ", b"digest ", b"archive ", b"zolva "]
    while len(out) < length:
        if rng.random() < 0.5:
            out += rng.choice(words)
        else:
            out += bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 12)))
    return bytes(out[:length])


def run(*args):
    return subprocess.run([ZPACK, *args], capture_output=True, text=True)


class Workspace(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="zpack-agreement-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assert_ok(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)

    def assert_refused(self, result, command, out_name, before=None):
        """Exit 1, one line on stderr, and OUT absent (or untouched), no temporary left."""
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("zpack %s: " % command), lines[0])
        if before is None:
            self.assertFalse(os.path.exists(self.path(out_name)))
        else:
            self.assertEqual(self.read(out_name), before)
        leftovers = [n for n in os.listdir(self.dir) if n.startswith(out_name + ".")]
        self.assertEqual(leftovers, [])


class Digests(Workspace):
    def test_reference_md5_is_sound(self):
        for length in (0, 1, 55, 56, 57, 64, 65, 1000):
            data = sample(length, length)
            self.assertEqual(struct.pack("<4I", *ref.standard_md5(data)),
                             hashlib.md5(data).digest())

    def test_digest_and_md5_of_every_length_class(self):
        paths, datas = [], []
        for length in LENGTHS:
            datas.append(sample(length, length))
            paths.append(self.write("f%d.bin" % length, datas[-1]))
        digest = run("digest", *paths)
        self.assert_ok(digest)
        md5 = run("md5", *paths)
        self.assert_ok(md5)
        md5sum = subprocess.run(["md5sum", *paths], capture_output=True, text=True, check=True)
        self.assertEqual(md5.stdout, md5sum.stdout)

        digest_lines = digest.stdout.splitlines()
        self.assertEqual(len(digest_lines), len(paths))
        for line, path, data in zip(digest_lines, paths, datas):
            expected = ref.digest_text(ref.file_digest(data))
            self.assertEqual(line, "%s  %s" % (expected, path))
            # Where the rule and MD5 must agree, they do; where they must differ, they do.
            last = len(data) % (64 * 1024)
            standard = not ((len(data) > 0 and len(data) % 64 == 0) or len(data) % 64 == 56)
            self.assertEqual(expected == ref.digest_text(ref.standard_md5(data)), standard,
                             "length %d (last piece %d)" % (len(data), last))

    def test_unreadable_file_is_one_line_and_the_rest_still_printed(self):
        good = self.write("good.bin", b"abc")
        for command in ("digest", "md5"):
            result = run(command, self.path("missing.bin"), good)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
            self.assertIn("missing.bin", result.stderr)
            self.assertEqual(len(result.stdout.splitlines()), 1)
            self.assertTrue(result.stdout.endswith("  %s\n" % good))


class Buffers(Workspace):
    def test_zpack_buffers_expand_in_the_model_and_round_trip(self):
        for length in LENGTHS:
            data = sample(length, length + 1)
            self.write("in", data)
            for form, flags in (("zlib", []), ("lzma", ["--lzma"])):
                with self.subTest(length=length, form=form):
                    self.assert_ok(run("compress", *flags, self.path("in"), self.path("out")))
                    buffer = self.read("out")
                    self.assertEqual(buffer[:8], ref.SIGNATURE[:8])
                    if form == "lzma":
                        self.assertEqual(buffer[8:16], ref.LZMA_PROPERTIES)
                    else:
                        self.assertEqual(buffer[8:16], ref.SIGNATURE[8:])
                    self.assertEqual(struct.unpack("<I", buffer[16:20])[0], length)
                    expanded, end_mark = ref.expand_buffer_noting_end_mark(buffer)
                    self.assertEqual(expanded, data)
                    self.assertFalse(end_mark, "the format stores no end mark")
                    self.assert_ok(run("expand", self.path("out"), self.path("back")))
                    self.assertEqual(self.read("back"), data)

    def test_model_buffers_expand_in_zpack(self):
        for length in LENGTHS:
            data = sample(length, length + 2)
            buffers = {
                "zlib": ref.make_buffer(data, False),
                "lzma with end mark": ref.make_buffer(data, True),
            }
            if length <= 70000:   # the pure-Python encoder is slow
                buffers["lzma without end mark"] = ref.make_buffer(
                    data, True, ref.lzma_literals_without_end_mark(data))
            for form, buffer in buffers.items():
                with self.subTest(length=length, form=form):
                    self.assertEqual(ref.expand_buffer(buffer), data)
                    self.write("in", buffer)
                    self.assert_ok(run("expand", self.path("in"), self.path("out")))
                    self.assertEqual(self.read("out"), data)

    def test_lzma_stored_size_smaller_than_the_stream_is_refused(self):
        # The stream goes on past the stored size: the header and the data disagree, so
        # nothing is written (with or without an end mark).
        data = sample(5000, 10)
        for name, stream in (("with end mark", None),
                             ("without end mark", ref.lzma_literals_without_end_mark(data))):
            with self.subTest(name):
                buffer = ref.make_buffer(data, True, stream)
                buffer = buffer[:16] + struct.pack("<I", 4000) + buffer[20:]
                self.write("in", buffer)
                self.assert_refused(run("expand", self.path("in"), self.path("out")), "expand", "out")

    def test_signature_is_only_the_first_eight_bytes(self):
        data = sample(5000, 9)
        buffer = bytearray(ref.make_buffer(data, False))
        buffer[8:15] = b"ANOTHER"          # byte 15 stays non-zero: still the zlib form
        self.write("in", bytes(buffer))
        self.assert_ok(run("expand", self.path("in"), self.path("out")))
        self.assertEqual(self.read("out"), data)

    def test_files_that_are_not_buffers_pass_through(self):
        cases = {
            "empty": b"",
            "text": sample(100000, 4),
            "19 bytes with the signature": ref.SIGNATURE + b"abc",
            "first 8 bytes differ": b"\x00" + ref.make_buffer(b"xyz" * 50, False)[1:],
        }
        for what, data in cases.items():
            with self.subTest(what):
                self.write("in", data)
                self.assert_ok(run("expand", self.path("in"), self.path("out")))
                self.assertEqual(self.read("out"), data)

    def test_compressing_a_buffer_leaves_it_as_it_is(self):
        buffer = ref.make_buffer(sample(3000, 5), True)
        self.write("in", buffer)
        self.assert_ok(run("compress", self.path("in"), self.path("out")))
        self.assertEqual(self.read("out"), buffer)

    def test_damaged_buffers_are_refused_without_output(self):
        data = sample(150000, 6)
        for form in ("zlib", "lzma"):
            good = ref.make_buffer(data, form == "lzma")
            size = len(data)
            damaged = {
                "header only": good[:20],
                "cut after 25 bytes": good[:25],
                "cut in the middle": good[: len(good) // 2],
                "last 16 bytes missing": good[:-16],
                "size + 1": good[:16] + struct.pack("<I", size + 1) + good[20:],
                "size far beyond the data": good[:16] + struct.pack("<I", 0xFFFFFFF0) + good[20:],
                "flipped bytes": bytes(b ^ 0x5A if i >= 20 and i % 97 == 0 else b
                                       for i, b in enumerate(good)),
            }
            if form == "lzma":
                damaged["bad properties"] = good[:8] + b"\xff" + good[9:]
            damaged["size - 1"] = good[:16] + struct.pack("<I", size - 1) + good[20:]
            damaged["size 0 before the whole stream"] = good[:16] + struct.pack("<I", 0) + good[20:]
            damaged["data left over"] = good + b"left over"
            for what, buffer in damaged.items():
                with self.subTest(form=form, damage=what):
                    if os.path.exists(self.path("out")):
                        os.remove(self.path("out"))
                    self.write("in", buffer)
                    self.assert_refused(run("expand", self.path("in"), self.path("out")),
                                        "expand", "out")
                    # An existing OUT is not touched either.
                    self.write("kept", b"previous content")
                    self.assert_refused(run("expand", self.path("in"), self.path("kept")),
                                        "expand", "kept", before=b"previous content")

    def test_missing_input_is_refused_without_output(self):
        for command in (["compress"], ["compress", "--lzma"], ["expand"]):
            with self.subTest(command=command):
                self.assert_refused(run(*command, self.path("missing"), self.path("out")),
                                    command[0], "out")


class CommandLine(unittest.TestCase):
    def test_help_for_the_tool_and_each_command(self):
        for args in (["--help"], ["help"], ["compress", "--help"], ["expand", "-h"],
                     ["digest", "--help"], ["md5", "--help"], ["help", "md5"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("usage: zpack", result.stdout)
        overview = run("--help").stdout
        for command in ("compress", "expand", "digest", "md5"):
            self.assertIn(command, overview)

    def test_wrong_arguments_exit_two(self):
        for args in ([], ["frobnicate"], ["compress", "only-one"], ["expand"], ["digest"],
                     ["compress", "--fast", "a", "b"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertTrue(result.stderr.strip())


if __name__ == "__main__":
    ZPACK = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
