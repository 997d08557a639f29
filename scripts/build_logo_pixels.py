#!/usr/bin/env python3
"""Turns the program's logo PNG into the pixels its screens draw.

Usage: build_logo_pixels.py SOURCE.png OUTPUT BYTE_ORDER

BYTE_ORDER is "little" or "big", the byte order of the target machine.

The output is the picture Qt gives for the PNG, already in the format of a
pixmap (premultiplied 32-bit ARGB words in the target's byte order), so the
program uses it as it lies in its resources instead of decoding a PNG on its
way to the first frame:

    width   4 bytes, little-endian
    height  4 bytes, little-endian
    pixels  width * height words, row by row, no padding

Premultiplication rounds as Qt's own does. Only what the logo is made of is
read: an 8-bit RGBA or RGB PNG, not interlaced; anything else is refused
rather than read differently from Qt.
"""

import struct
import sys
import zlib

PNG_SIGNATURE = b'\x89PNG\r\n\x1a\n'
CHANNELS = {2: 3, 6: 4}  # colour type: channels per pixel


def fail(message):
    sys.exit('build_logo_pixels: ' + message)


def read_chunks(data):
    if not data.startswith(PNG_SIGNATURE):
        fail('not a PNG file')
    at = len(PNG_SIGNATURE)
    while at + 12 <= len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            fail('chunk %r is cut short' % kind)
        (crc,) = struct.unpack('>I', data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            fail('chunk %r is damaged' % kind)
        yield kind, body
        if kind == b'IEND':
            return
        at += 12 + length
    fail('no end chunk')


def paeth(left, up, up_left):
    estimate = left + up - up_left
    to_left, to_up, to_up_left = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
    if to_left <= to_up and to_left <= to_up_left:
        return left
    return up if to_up <= to_up_left else up_left


def unfilter(raw, width, height, step):
    stride = width * step
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        row = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if len(row) != stride:
            fail('the picture data is cut short')
        for i in range(stride):
            left = row[i - step] if i >= step else 0
            up = previous[i]
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                up_left = previous[i - step] if i >= step else 0
                row[i] = (row[i] + paeth(left, up, up_left)) & 0xFF
            elif kind != 0:
                fail('unknown row filter %d' % kind)
        rows.append(row)
        previous = row
    if at != len(raw):
        fail('the picture data is longer than the picture')
    return rows


def premultiply(channel, alpha):
    product = channel * alpha
    return (product + (product >> 8) + 0x80) >> 8


def main(argv):
    if len(argv) != 4 or argv[3] not in ('little', 'big'):
        sys.exit(__doc__)
    with open(argv[1], 'rb') as source:
        data = source.read()
    header = None
    compressed = bytearray()
    for kind, body in read_chunks(data):
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            compressed += body
        elif kind in (b'PLTE', b'tRNS', b'gAMA', b'cHRM', b'iCCP', b'sRGB'):
            # Qt would read these into the picture or its colours.
            fail('chunk %r is not supported' % kind)
    if header is None:
        fail('no header chunk')
    width, height, depth, colour, method, filtering, interlace = header
    if depth != 8 or colour not in CHANNELS or method != 0 or filtering != 0 or interlace != 0:
        fail('only 8-bit RGB or RGBA pictures without interlacing are supported')
    if width == 0 or height == 0:
        fail('the picture is empty')
    step = CHANNELS[colour]
    rows = unfilter(zlib.decompress(bytes(compressed)), width, height, step)

    word = struct.Struct('<I' if argv[3] == 'little' else '>I')
    out = bytearray(struct.pack('<II', width, height))
    for row in rows:
        for i in range(0, len(row), step):
            red, green, blue = row[i], row[i + 1], row[i + 2]
            alpha = row[i + 3] if step == 4 else 0xFF
            out += word.pack((alpha << 24) | (premultiply(red, alpha) << 16) | (premultiply(green, alpha) << 8) |
                             premultiply(blue, alpha))
    with open(argv[2], 'wb') as target:
        target.write(out)


if __name__ == '__main__':
    main(sys.argv)
