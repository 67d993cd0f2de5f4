#!/usr/bin/python3
"""An independent reader and writer of .olvik files, written from the format's tables alone.

Argon2id through argon2-cffi, XChaCha20-Poly1305 through PyCryptodome (not libsodium), raw DEFLATE
through zlib. The passphrase is read from standard input (one trailing line feed dropped).

  olvik.py seal OUT M,T,P [--salt HEX] NAME=PATH...      entries in the order given
  olvik.py seal-plain OUT M,T,P PLAIN [--deflated] [--zeros N]
        seals PLAIN as the inflated plaintext (with N zero bytes after it), or with --deflated as the
        raw DEFLATE stream itself, for files no correct writer makes
  olvik.py open FILE                                     name, size, SHA-256 per entry, tab-separated
  olvik.py extract FILE NAME                             the entry's bytes on standard output
"""
import hashlib
import os
import struct
import sys
import zlib

from argon2.low_level import Type, hash_secret_raw
from Cryptodome.Cipher import ChaCha20_Poly1305

MAGIC = b"OLVIK\r\n\x1a"
HEADER = 61
TAG = 16
LIMIT = 1 << 31


class Damaged(Exception):
    pass


def passphrase():
    data = sys.stdin.buffer.read()
    return data[:-1] if data.endswith(b"\n") else data


def derive(secret, salt, m, t, p):
    return hash_secret_raw(secret, salt, time_cost=t, memory_cost=m, parallelism=p, hash_len=32,
                           type=Type.ID, version=19)


def header(salt, nonce, m, t, p):
    return MAGIC + struct.pack("<HBIIB", 1, 1, m, t, p) + salt + b"\x01" + nonce


def seal_stream(out, costs, deflated, salt=None):
    m, t, p = costs
    salt = salt or os.urandom(16)
    nonce = os.urandom(24)
    head = header(salt, nonce, m, t, p)
    assert len(head) == HEADER
    cipher = ChaCha20_Poly1305.new(key=derive(passphrase(), salt, m, t, p), nonce=nonce)
    cipher.update(head)
    body, tag = cipher.encrypt_and_digest(deflated)
    with open(out, "wb") as f:
        f.write(head + body + tag)


def compress(chunks):
    z = zlib.compressobj(6, zlib.DEFLATED, -15)
    return b"".join(z.compress(c) for c in chunks) + z.flush()


def entries_plaintext(pairs):
    yield struct.pack("<I", len(pairs))
    for name, data in pairs:
        yield struct.pack("<H", len(name)) + name + struct.pack("<Q", len(data))
        yield data


def compress_with_zeros(plain, n):
    """plain followed by n zero bytes. After a full flush the compressor starts afresh, so every whole
    mebibyte of zeros compresses to the same bytes: one is compressed and repeated."""
    z = zlib.compressobj(6, zlib.DEFLATED, -15)
    out = [z.compress(plain), z.flush(zlib.Z_FULL_FLUSH)]
    block = bytes(1 << 20)
    if n >= len(block):
        segment = z.compress(block) + z.flush(zlib.Z_FULL_FLUSH)
        out.append(segment * (n // len(block)))
    out.append(z.compress(block[: n % len(block)]))
    out.append(z.flush())
    return b"".join(out)


def open_file(path, secret=None):
    data = open(path, "rb").read()
    if len(data) < 8 or data[:8] != MAGIC:
        raise Damaged("this is not a .olvik file")
    if len(data) < HEADER + TAG:
        raise Damaged("the file is damaged (file is truncated)")
    version, kdf, m, t, p = struct.unpack_from("<HBIIB", data, 8)
    if version != 1 or kdf != 1 or data[36] != 1:
        raise Damaged("this file needs a newer version of the app (format %d)" % version)
    if not (1 <= p <= 16 and 1 <= t <= 32 and 8 * p <= m <= 1048576):
        raise Damaged("the file is damaged (unreasonable key settings)")
    salt, nonce = data[20:36], data[37:61]
    cipher = ChaCha20_Poly1305.new(key=derive(passphrase() if secret is None else secret, salt, m, t, p), nonce=nonce)
    cipher.update(data[:HEADER])
    try:
        plain = cipher.decrypt_and_verify(data[HEADER:-TAG], data[-TAG:])
    except ValueError:
        raise Damaged("this file can't be opened with that key")
    return decode(plain)


def decode(plain):
    z = zlib.decompressobj(-15)
    pending = plain
    out = bytearray()
    inflated = 0
    handed = 0

    def inflate():
        nonlocal pending, inflated
        piece = z.decompress(pending, 65536)
        pending = z.unconsumed_tail
        inflated += len(piece)
        if inflated > LIMIT:
            raise Damaged("the file is damaged (container is too large)")
        if not piece and not z.eof and not pending:
            raise Damaged("the file is damaged (contents don't decompress)")
        return piece

    def take(n):
        nonlocal handed
        if n > LIMIT - handed:
            raise Damaged("the file is damaged (entry too large)")
        while len(out) < n and not z.eof:
            out.extend(inflate())
        if len(out) < n:
            raise Damaged("the file is damaged (entry runs past the end)")
        value = bytes(out[:n])
        del out[:n]
        handed += n
        return value

    entries = {}
    try:
        (count,) = struct.unpack("<I", take(4))
        for _ in range(count):
            (name_length,) = struct.unpack("<H", take(2))
            name = take(name_length).decode("utf-8")
            (length,) = struct.unpack("<Q", take(8))
            entries[name] = take(length)  # a later duplicate keeps the first one's place
        while not z.eof:
            inflate()
    except UnicodeDecodeError:
        raise Damaged("the file is damaged (entry name is not UTF-8)")
    except zlib.error:
        raise Damaged("the file is damaged (contents don't decompress)")
    return entries


def main(argv):
    command = argv[1]
    try:
        if command == "seal":
            args = argv[4:]
            salt = None
            if args and args[0] == "--salt":
                salt, args = bytes.fromhex(args[1]), args[2:]
            pairs = []
            for arg in args:
                name, path = arg.split("=", 1)
                pairs.append((name.encode(), open(path, "rb").read()))
            costs = tuple(int(x) for x in argv[3].split(","))
            seal_stream(argv[2], costs, compress(entries_plaintext(pairs)), salt)
        elif command == "seal-plain":
            costs = tuple(int(x) for x in argv[3].split(","))
            plain = open(argv[4], "rb").read()
            rest = argv[5:]
            if "--deflated" in rest:
                stream = plain
            else:
                extra = int(rest[rest.index("--zeros") + 1]) if "--zeros" in rest else 0
                stream = compress_with_zeros(plain, extra)
            seal_stream(argv[2], costs, stream)
        elif command == "open":
            for name, data in open_file(argv[2]).items():
                sys.stdout.write("%s\t%d\t%s\n" % (name, len(data), hashlib.sha256(data).hexdigest()))
        elif command == "extract":
            entries = open_file(argv[2])
            if argv[3] not in entries:
                raise Damaged("no entry named " + argv[3])
            sys.stdout.buffer.write(entries[argv[3]])
        else:
            raise SystemExit(__doc__)
    except Damaged as failure:
        sys.stderr.write(str(failure) + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
