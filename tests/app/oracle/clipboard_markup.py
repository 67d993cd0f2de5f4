#!/usr/bin/env python3
"""The text of clipboard tool outputs as Python's codecs read them with errors="replace": UTF-16 after a
byte order mark FF FE or FE FF (a final odd byte dropped), else UTF-8 (a leading mark dropped); NULs at
the end stripped; nothing for a text of only white space (Unicode's White_Space property).

clipboard_markup.py INPUTS OUTPUTS: INPUTS holds byte strings, each after its length (4 bytes, little
endian); OUTPUTS gets the UTF-8 text of each after its length, or the length -1 for nothing."""
import struct
import sys

WHITE_SPACE = set("\t\n\x0b\x0c\r \x85\xa0\u1680\u2028\u2029\u202f\u205f\u3000") | {
    chr(c) for c in range(0x2000, 0x200B)}


def markup(data):
    if data[:2] == b"\xff\xfe" or data[:2] == b"\xfe\xff":
        units = data[2:]
        units = units[:len(units) // 2 * 2]
        text = units.decode("utf-16-le" if data[0] == 0xFF else "utf-16-be", "replace")
    elif data[:3] == b"\xef\xbb\xbf":
        text = data[3:].decode("utf-8", "replace")
    else:
        text = data.decode("utf-8", "replace")
    text = text.rstrip("\0")
    if all(c in WHITE_SPACE for c in text):
        return None
    return text


def main():
    with open(sys.argv[1], "rb") as source, open(sys.argv[2], "wb") as out:
        while True:
            head = source.read(4)
            if len(head) < 4:
                break
            (size,) = struct.unpack("<I", head)
            text = markup(source.read(size))
            if text is None:
                out.write(struct.pack("<i", -1))
            else:
                encoded = text.encode("utf-8", "surrogatepass")
                out.write(struct.pack("<i", len(encoded)) + encoded)


main()
