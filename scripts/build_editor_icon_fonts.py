#!/usr/bin/env python3
"""Builds the editor's icon fonts from the project's own outlines.

Usage: build_editor_icon_fonts.py SOURCE_DIR OUTPUT_DIR

Each font holds one glyph, drawn from SOURCE_DIR/<name>.svg (a 24 by 24 view
box of filled paths, non-zero winding), at the code point the editor draws it
from, under the family name the editor asks for. The fonts are written as
OUTPUT_DIR/<name>.ttf. Nothing in the output depends on the time of the build.

Needs fontTools (Debian: python3-fonttools).
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.svgLib.path import parse_path

# file name, family, code point
FONTS = [
    ('method', 'Method', 0xE900),
    ('variable', 'Variable', 0xE900),
    ('class', 'Class', 0xE900),
    ('struct', 'Struct', 0x900),
    ('event', 'Event', 0x900),
    ('operator', 'Operator', 0x900),
    ('interface', 'Interface', 0x900),
    ('field', 'Field', 0x900),
]

UNITS_PER_EM = 1024
VIEW_BOX = 24.0
SVG_NS = '{http://www.w3.org/2000/svg}'
VERSION = 'Version 1.000'
# 2024-01-01 in seconds since 1904, the font's epoch: a fixed date keeps
# the output the same from build to build.
FIXED_TIMESTAMP = 3786912000


def read_paths(svg_file):
    root = ElementTree.parse(svg_file).getroot()
    view_box = [float(v) for v in root.get('viewBox', '0 0 24 24').split()]
    if view_box != [0.0, 0.0, VIEW_BOX, VIEW_BOX]:
        raise ValueError(f'{svg_file}: the view box must be 0 0 24 24')
    paths = [p.get('d') for p in root.iter(SVG_NS + 'path') if p.get('d')]
    if not paths:
        raise ValueError(f'{svg_file}: no path')
    return paths


def draw_glyph(paths):
    scale = UNITS_PER_EM / VIEW_BOX
    tt_pen = TTGlyphPen(None)
    # SVG's y runs down, a font's up; with y flipped the outlines run the way
    # PostScript wants them, and TrueType wants the other way round.
    reversed_pen = ReverseContourPen(tt_pen)
    quadratic_pen = Cu2QuPen(reversed_pen, max_err=1.0, reverse_direction=False)
    pen = TransformPen(quadratic_pen, (scale, 0, 0, -scale, 0, UNITS_PER_EM))
    for d in paths:
        parse_path(d, pen)
    return tt_pen.glyph()


def build_font(source_dir, output_dir, name, family, code_point):
    glyph = draw_glyph(read_paths(os.path.join(source_dir, name + '.svg')))
    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.font.recalcTimestamp = False
    builder.updateHead(created=FIXED_TIMESTAMP, modified=FIXED_TIMESTAMP, fontRevision=1.0)
    builder.setupGlyphOrder(['.notdef', 'icon'])
    builder.setupCharacterMap({code_point: 'icon'})
    builder.setupGlyf({'.notdef': TTGlyphPen(None).glyph(), 'icon': glyph})
    glyf = builder.font['glyf']
    metrics = {}
    for glyph_name in ('.notdef', 'icon'):
        glyf[glyph_name].recalcBounds(glyf)
        metrics[glyph_name] = (UNITS_PER_EM, getattr(glyf[glyph_name], 'xMin', 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=UNITS_PER_EM, descent=0)
    builder.setupNameTable({
        'familyName': family,
        'styleName': 'Regular',
        'uniqueFontIdentifier': f'Orvane Vivodur {family} icon',
        'fullName': f'{family} Regular',
        'psName': f'OrvaneIcon-{family}',
        'version': VERSION,
    })
    builder.setupOS2(sTypoAscender=UNITS_PER_EM, sTypoDescender=0, sTypoLineGap=0,
                     usWinAscent=UNITS_PER_EM, usWinDescent=0, achVendID='ORVN')
    # Tell font matchers which block the glyph sits in (0x900 is Devanagari's).
    builder.font['OS/2'].recalcUnicodeRanges(builder.font)
    builder.setupPost()
    builder.save(os.path.join(output_dir, name + '.ttf'))


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source_dir, output_dir = argv[1], argv[2]
    os.makedirs(output_dir, exist_ok=True)
    for name, family, code_point in FONTS:
        build_font(source_dir, output_dir, name, family, code_point)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
