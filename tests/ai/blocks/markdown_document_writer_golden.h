#pragma once

// What the markdown writer puts into its documents for each sample of
// markdown_document_writer_test.cpp, in the order of the samples.
inline const char *const kMarkdownWriterGolden[] = {
    R"golden(block left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "Plain " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "strong" size=9/-1 weight=600 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  " " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "soft" size=9/-1 weight=400 italic=1 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  " " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "both" size=9/-1 weight=600 italic=1 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  " " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "gone" size=9/-1 weight=400 italic=0 strike=1 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  " " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "code" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=#ff11121a href=-
  " " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "a" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=#ff11121a href=-
  " " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "b" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=#ff11121a href=-
  " " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "link" size=9/-1 weight=400 italic=0 strike=0 underline=1 fixed=0 fg=#fff26623 bg=- href=https://x.dev
  " " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "bold code" size=8.28/-1 weight=600 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=#ff11121a href=-
  " 🚀 :nosuch: a🅱️rocket: <b>raw</b> alt " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "x" size=9/-1 weight=400 italic=1 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "\u2028after break soft" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "One" size=10.8/-1 weight=700 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=0 top=10 bottom=0 right=0 marker=no align=1 height=proportional
  "Two " size=9.6/-1 weight=700 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "x" size=9.6/-1 weight=700 italic=1 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=0 top=10 bottom=0 right=0 marker=no align=1 height=proportional
  "Three " size=9/-1 weight=600 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
  "c" size=8.28/-1 weight=600 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=#ff11121a href=-
block left=0 top=10 bottom=0 right=0 marker=no align=1 height=proportional
  "Four" size=9/-1 weight=600 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=0 top=10 bottom=0 right=0 marker=no align=1 height=proportional
  "Body." size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=64 top=0 bottom=0 right=0 marker=yes align=1 height=proportional
  "• a" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "• b" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=128 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "◦ c" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=128 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "◦ d" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "• e" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. one" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "2. two" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=no align=1 height=proportional
  "second paragraph" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "3. three" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=64 top=0 bottom=0 right=0 marker=yes align=1 height=proportional
  "7. seven" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "8. eight" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=128 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. inner" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=128 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "2. inner two" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "• star" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "• plus" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=64 top=0 bottom=0 right=0 marker=yes align=1 height=proportional
  "• " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=128 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "◦ " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=192 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "▪ a" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=192 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "▪ b" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "• " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=128 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. c" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=128 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "2. d" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "• after empty" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=64 top=0 bottom=0 right=0 marker=yes align=1 height=proportional
  "☑ done" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "☐ open" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=128 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "☑ nested" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=14 top=0 bottom=0 right=0 marker=no align=1 height=proportional p5=[0] p6=#2bd5d2d0
  "quote" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=78 top=10 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0] p6=#2bd5d2d0
  "• item" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=92 top=4 bottom=0 right=0 marker=no align=1 height=proportional p5=[0,78] p6=#2bd5d2d0
  "inner quote" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=142 top=4 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0] p6=#2bd5d2d0
  "◦ sub" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=42 top=10 bottom=0 right=0 marker=no align=1 height=proportional p5=[0,14,28] p6=#2bd5d2d0
  "deep" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=0 top=10 bottom=0 right=0 marker=no align=1 height=proportional
  "after" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=64 top=0 bottom=0 right=0 marker=yes align=1 height=proportional p5=[64] p6=#2bd5d2d0
  "• " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=78 top=10 bottom=0 right=0 marker=no align=1 height=proportional p5=[64] p6=#2bd5d2d0
  "quoted item" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "• " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=74 top=20 bottom=0 right=10 marker=no align=1 height=proportional p0=1 p1=#ff11121a p2=8 p3=64 p4=10
  "code in item" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=- href=-
block left=74 top=0 bottom=10 right=10 marker=no align=1 height=proportional p0=1 p1=#ff11121a p2=8 p3=64 p4=10
  "second" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=- href=-
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "• text" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=74 top=20 bottom=10 right=10 marker=no align=1 height=proportional p0=2 p1=#ff11121a p2=8 p3=64 p4=10
  "indented code" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=64 top=0 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=128 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=192 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=256 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=320 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=384 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=448 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=512 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=576 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=640 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=640 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=640 top=4 bottom=0 right=0 marker=yes align=1 height=proportional
  "1. deep" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=78 top=0 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0,78] p6=#2bd5d2d0
  "• " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=156 top=4 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0,78,156] p6=#2bd5d2d0
  "◦ " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=234 top=4 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0,78,156,234] p6=#2bd5d2d0
  "▪ " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=312 top=4 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0,78,156,234,312] p6=#2bd5d2d0
  "• " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=390 top=4 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0,78,156,234,312] p6=#2bd5d2d0
  "◦ " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=390 top=4 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0,78,156,234,312] p6=#2bd5d2d0
  "▪ " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=390 top=4 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0,78,156,234,312] p6=#2bd5d2d0
  "• x" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=78 top=4 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0,78] p6=#2bd5d2d0
  "• " size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-
block left=156 top=4 bottom=0 right=0 marker=yes align=1 height=proportional p5=[0,78] p6=#2bd5d2d0
  "◦ y" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#ccd5d2d0 bg=- href=-)golden",
    R"golden(block left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "Intro" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=10 top=20 bottom=0 right=10 marker=no align=1 height=proportional p0=1 p1=#ff11121a p2=8 p3=0 p4=10
  "void main() {" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=- href=-
block left=10 top=0 bottom=0 right=10 marker=no align=1 height=proportional p0=1 p1=#ff11121a p2=8 p3=0 p4=10
  "  print(1);" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=- href=-
block left=10 top=0 bottom=10 right=10 marker=no align=1 height=proportional p0=1 p1=#ff11121a p2=8 p3=0 p4=10
  "}" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=- href=-
block left=10 top=20 bottom=10 right=10 marker=no align=1 height=proportional p0=2 p1=#ff11121a p2=8 p3=0 p4=10
  ":rocket: `x`" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "<div>\u2028<p>hi</p>\u2028</div>" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=0 top=10 bottom=0 right=0 marker=no align=1 height=proportional p6=#2bd5d2d0 p7=true
block left=0 top=10 bottom=0 right=0 marker=no align=1 height=proportional
  "text" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=0 top=10 bottom=0 right=0 marker=no align=1 height=proportional p6=#2bd5d2d0 p7=true)golden",
    R"golden(block left=0 top=0 bottom=0 right=0 marker=no align=1 height=2:0
block cell=0,0/3x3 border=1 left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "a" size=9/-1 weight=600 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=0,1/3x3 border=1 left=0 top=0 bottom=0 right=0 marker=no align=4 height=proportional
  "b" size=9/-1 weight=600 italic=1 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=0,2/3x3 border=1 left=0 top=0 bottom=0 right=0 marker=no align=2 height=proportional
  "c" size=9/-1 weight=600 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=1,0/3x3 border=1 left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "1" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=1,1/3x3 border=1 left=0 top=0 bottom=0 right=0 marker=no align=4 height=proportional
  "2" size=8.28/-1 weight=400 italic=0 strike=0 underline=0 fixed=1 fg=#fff2f2f2 bg=#ff11121a href=-
block cell=1,2/3x3 border=1 left=0 top=0 bottom=0 right=0 marker=no align=2 height=proportional
  "3" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=2,0/3x3 border=1 left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "4" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=2,1/3x3 border=1 left=0 top=0 bottom=0 right=0 marker=no align=4 height=proportional
block cell=2,2/3x3 border=1 left=0 top=0 bottom=0 right=0 marker=no align=2 height=proportional
block left=0 top=0 bottom=0 right=0 marker=no align=1 height=2:0
block left=0 top=10 bottom=0 right=0 marker=no align=1 height=proportional
  "after table" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=64 top=0 bottom=0 right=0 marker=yes align=1 height=proportional
  "• item" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=0,0/2x2 border=1 left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "x" size=9/-1 weight=600 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=0,1/2x2 border=1 left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "y" size=9/-1 weight=600 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=1,0/2x2 border=1 left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "1" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block cell=1,1/2x2 border=1 left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "2" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-
block left=0 top=0 bottom=0 right=0 marker=no align=1 height=2:0
block left=64 top=10 bottom=0 right=0 marker=yes align=1 height=proportional
  "• next" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
    R"golden(block left=0 top=0 bottom=0 right=0 marker=no align=1 height=proportional
  "a b\u2028c � d" size=9/-1 weight=400 italic=0 strike=0 underline=0 fixed=0 fg=#fff2f2f2 bg=- href=-)golden",
};
