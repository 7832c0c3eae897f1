#!/usr/bin/env python3
"""Writes a loader revocation list: for each loader build, its MD5 (16 bytes), the message's
length in UTF-16 code units (4 bytes, little-endian) and the message in UTF-16LE. A client that
runs a listed build stops it and shows the message (an empty one shows its default text).
Usage: revocation-list.py OUTPUT LOADER_FILE MESSAGE [LOADER_FILE MESSAGE]...
The list is written beside OUTPUT first and then renamed, so a client never reads half a list."""
import hashlib
import os
import struct
import sys

if len(sys.argv) < 4 or len(sys.argv) % 2 != 0:
    sys.exit(__doc__.split("\n", 4)[3])
output, pairs = sys.argv[1], sys.argv[2:]
records = b""
for loader, message in zip(pairs[0::2], pairs[1::2]):
    with open(loader, "rb") as f:
        digest = hashlib.md5(f.read()).digest()
    text = message.encode("utf-16-le")
    records += digest + struct.pack("<I", len(text) // 2) + text
with open(output + ".new", "wb") as f:
    f.write(records)
os.replace(output + ".new", output)
