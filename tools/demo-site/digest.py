#!/usr/bin/env python3
"""Prints a file's digest in the client's text form, for publishing next to the file.

The client's file digest is MD5 with two differences the published text must follow: a file
whose size is a positive multiple of 64 gets no padding block, and one whose size leaves 56
over gets its length without the 0x80 byte. The text spells the 16 digest bytes last first.
Other sizes give plain MD5, which hashlib computes; the two special ones run the rounds here.
"""
import hashlib
import math
import struct
import sys

_SHIFTS = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4
_CONSTANTS = [int(abs(math.sin(i + 1)) * 2**32) & 0xFFFFFFFF for i in range(64)]
_MASK = 0xFFFFFFFF


def _compress(state, block):
    words = struct.unpack("<16I", block)
    a, b, c, d = state
    for i in range(64):
        if i < 16:
            f, g = (b & c) | (~b & d), i
        elif i < 32:
            f, g = (d & b) | (~d & c), (5 * i + 1) % 16
        elif i < 48:
            f, g = b ^ c ^ d, (3 * i + 5) % 16
        else:
            f, g = c ^ (b | ~d & _MASK), (7 * i) % 16
        f = (f + a + _CONSTANTS[i] + words[g]) & _MASK
        a, d, c = d, c, b
        b = (b + ((f << _SHIFTS[i]) | (f >> (32 - _SHIFTS[i])))) & _MASK
    return [(x + y) & _MASK for x, y in zip(state, (a, b, c, d))]


def client_digest(data):
    size = len(data)
    tail = size % 64
    if not (size > 0 and tail == 0) and tail != 56:
        return hashlib.md5(data).digest()[::-1].hex()
    state = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]
    full = size - tail
    for offset in range(0, full, 64):
        state = _compress(state, data[offset:offset + 64])
    if tail == 56:
        state = _compress(state, data[full:] + struct.pack("<Q", (size * 8) & 0xFFFFFFFFFFFFFFFF))
    return struct.pack("<4I", *state)[::-1].hex()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: digest.py FILE")
    with open(sys.argv[1], "rb") as source:
        print(client_digest(source.read()))
