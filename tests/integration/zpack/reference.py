"""An independent model of the compressed buffer format and the system's digests.

Written from the format description alone, sharing no code with the C++ side: a pure-Python
MD5 compression function with the chunked padding rule, the digest text form, and the 20-byte
header over Python's own zlib and lzma modules. A tiny range encoder makes LZMA streams
without an end mark, which neither Python's nor liblzma's stock LZMA1 encoder writes.
"""
import lzma
import struct
import zlib

SIGNATURE = bytes.fromhex("F7F4E4C8CAD7D5C2D4D4C2C3E1CECBC2")
LZMA_PROPERTIES = bytes.fromhex("5D00000001000000")
LZMA_FILTERS = [{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 24, "lc": 3, "lp": 0, "pb": 2}]

# --- MD5 compression function (RFC 1321) -------------------------------------------------

_S = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4
_K = [int(abs(__import__("math").sin(i + 1)) * 2**32) & 0xFFFFFFFF for i in range(64)]
INITIAL_STATE = (0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476)


def _rotl(x, n):
    x &= 0xFFFFFFFF
    return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF


def compress_block(state, block):
    assert len(block) == 64
    x = struct.unpack("<16I", block)
    a, b, c, d = state
    for i in range(64):
        if i < 16:
            f, g = (b & c) | (~b & d), i
        elif i < 32:
            f, g = (d & b) | (~d & c), (5 * i + 1) % 16
        elif i < 48:
            f, g = b ^ c ^ d, (3 * i + 5) % 16
        else:
            f, g = c ^ (b | (~d & 0xFFFFFFFF)), (7 * i) % 16
        a, b, c, d = d, (b + _rotl(a + f + _K[i] + x[g], _S[i])) & 0xFFFFFFFF, b, c
    return tuple((s + v) & 0xFFFFFFFF for s, v in zip(state, (a, b, c, d)))


def digest_chunk(state, data, total=None):
    """The chunked digest of one call: the last block of the call decides the padding."""
    state = INITIAL_STATE if state is None else state
    total = len(data) if total is None else total
    length_field = struct.pack("<Q", (total * 8) & 0xFFFFFFFFFFFFFFFF)
    last = 64 if data and len(data) % 64 == 0 else len(data) % 64
    body, tail = data[: len(data) - last], data[len(data) - last :]
    for i in range(0, len(body), 64):
        state = compress_block(state, body[i : i + 64])
    if last == 64:
        return compress_block(state, tail)
    padded = tail + b"\x80" + bytes(63 - last)
    if last <= 56:
        return compress_block(state, padded[:56] + length_field)
    state = compress_block(state, padded)
    return compress_block(state, bytes(56) + length_field)


def file_digest(data, piece=64 * 1024):
    """What the system records for a file: one call per 64 KiB piece, total = the file size."""
    if not data:
        return digest_chunk(None, b"", 0)
    state = None
    for i in range(0, len(data), piece):
        state = digest_chunk(state, data[i : i + piece], len(data))
    return state


def digest_text(state):
    return "%.8x%.8x%.8x%.8x" % (state[3], state[2], state[1], state[0])


def standard_md5(data):
    """RFC 1321 padding over the same compression function (checked against hashlib)."""
    state = INITIAL_STATE
    padded = data + b"\x80" + bytes((55 - len(data)) % 64) + struct.pack("<Q", len(data) * 8)
    for i in range(0, len(padded), 64):
        state = compress_block(state, padded[i : i + 64])
    return state


# --- compressed buffer -------------------------------------------------------------------


def make_buffer(payload, use_lzma, lzma_stream=None):
    """Header + stream. lzma_stream overrides the encoder (for end-mark-free streams)."""
    size = struct.pack("<I", len(payload))
    if use_lzma:
        stream = lzma_stream if lzma_stream is not None else lzma.compress(
            payload, format=lzma.FORMAT_RAW, filters=LZMA_FILTERS)
        return SIGNATURE[:8] + LZMA_PROPERTIES + size + stream
    return SIGNATURE + size + zlib.compress(payload)


def is_compressed(buffer):
    return len(buffer) >= 20 and buffer[:8] == SIGNATURE[:8]


def expand_buffer(buffer):
    """Expands by the stored size; accepts LZMA streams with or without an end mark."""
    return expand_buffer_noting_end_mark(buffer)[0]


def expand_buffer_noting_end_mark(buffer):
    """(data, whether an LZMA stream ended with an end mark)."""
    if not is_compressed(buffer):
        return buffer, False
    size = struct.unpack("<I", buffer[16:20])[0]
    if size == 0:
        return b"", False
    if buffer[15] == 0:
        props = buffer[8]
        lc, rest = props % 9, props // 9
        filters = [{"id": lzma.FILTER_LZMA1, "lc": lc, "lp": rest % 5, "pb": rest // 5,
                    "dict_size": struct.unpack("<I", buffer[9:13])[0]}]
        decoder = lzma.LZMADecompressor(format=lzma.FORMAT_RAW, filters=filters)
        out = decoder.decompress(buffer[20:], max_length=size)
        if not decoder.eof and not decoder.needs_input:
            # The output is complete; one more call tells whether an end mark follows.
            decoder.decompress(b"", max_length=1)
        end_mark = decoder.eof
    else:
        end_mark = False
        decoder = zlib.decompressobj()
        out = decoder.decompress(buffer[20:], size)
        if not decoder.eof:
            raise ValueError("zlib stream incomplete")
    if len(out) != size:
        raise ValueError("stored size %d, stream gives %d" % (size, len(out)))
    return out, end_mark


# --- an LZMA encoder without end mark ----------------------------------------------------


class _RangeEncoder:
    def __init__(self):
        self.low, self.range, self.cache, self.cache_size = 0, 0xFFFFFFFF, 0, 1
        self.out = bytearray()

    def _shift_low(self):
        if self.low < 0xFF000000 or self.low >= 1 << 32:
            carry = self.low >> 32
            temp = self.cache
            while True:
                self.out.append((temp + carry) & 0xFF)
                temp = 0xFF
                self.cache_size -= 1
                if self.cache_size == 0:
                    break
            self.cache = (self.low >> 24) & 0xFF
        self.cache_size += 1
        self.low = (self.low & 0x00FFFFFF) << 8

    def encode_bit(self, probs, index, bit):
        p = probs[index]
        bound = (self.range >> 11) * p
        if bit == 0:
            self.range = bound
            probs[index] = p + ((2048 - p) >> 5)
        else:
            self.low += bound
            self.range -= bound
            probs[index] = p - (p >> 5)
        while self.range < 1 << 24:
            self.range = (self.range << 8) & 0xFFFFFFFF
            self._shift_low()

    def flush(self):
        for _ in range(5):
            self._shift_low()
        return bytes(self.out)


def lzma_literals_without_end_mark(payload, lc=3, pb=2):
    """A valid raw LZMA stream (lc 3, lp 0, pb 2) made of literals only, with no end mark."""
    rc = _RangeEncoder()
    is_match = [1024] * (12 << 4)
    literal = [1024] * (0x300 << lc)
    state, previous = 0, 0
    for position, byte in enumerate(payload):
        rc.encode_bit(is_match, (state << 4) + (position & ((1 << pb) - 1)), 0)
        base = 0x300 * (previous >> (8 - lc))
        symbol = 1
        for i in range(7, -1, -1):
            bit = (byte >> i) & 1
            rc.encode_bit(literal, base + symbol, bit)
            symbol = (symbol << 1) | bit
        state = 0 if state < 4 else (state - 3 if state < 10 else state - 6)
        previous = byte
    return rc.flush()
