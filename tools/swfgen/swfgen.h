#pragma once
// The test-movie generator: turns a text description into SWF bytes.
//
// One statement per line, '#' starts a comment, texts are in double quotes:
//   signature NQD|FWS|CWS     version N      rect xmin xmax ymin ymax (twips)
//   rate RAW (16-bit, 8.8 frames per second)  count N (default: ShowFrames)
//   length N (declared file length; default: the real one)
//   truncate N (cut the output to N bytes)    pad N (filler tag: file is N bytes)
// Tags, each optionally followed by "long" for the long header form:
//   showframe   end   label "text"   scriptlimits DEPTH SECONDS
//   background R G B   raw CODE HEXBYTES...   fileattributes FLAGS
//   movievalue V   export ID "name"...   import2 "url" ID "name"...
//   sprite ID ... endsprite     doaction ... enddo    doinitaction ID ... enddo
//   shape ID BITMAPID W H (a W x H pixel rectangle, bitmap-filled; 0: solid)
//   place ID DEPTH   font3 ID "name" [FLAGS]
//   lossless ID FORMAT W H [notice]   lossless2 ID FORMAT W H [notice]
//   jpegtables   bits ID W H   jpeg2 ID W H   jpeg3 ID W H (alpha from the pattern)
//   rawbitmap ID WIDE W H ALPHA PAD   extimage ID W H "name"
//   fontlib ID "library"   localfont 251|252 ID "default" ["override" BOLD ITALIC] ["lang" "library"]...
// Inside doaction blocks one action per line (see AssembleActions).

#include <cstdint>
#include <string>
#include <vector>

namespace SwfGen {

struct Tag {
    uint16_t code;
    bool longHeader;
    std::vector<uint8_t> body;
};

struct Movie {
    std::string signature = "NQD";
    uint8_t version = 8;
    int32_t rect[4] = {0, 11000, 0, 8000};
    uint16_t rate = 0x0C00;
    int32_t frameCount = -1;     // -1: the number of ShowFrame tags
    int64_t declaredLength = -1; // -1: the real uncompressed length
    int64_t truncateTo = -1;
    int64_t padTo = -1;
    std::vector<Tag> tags;
};

// Appends the tag header (short form when allowed and not asked otherwise).
void AppendTagHeader(std::vector<uint8_t>* out, uint16_t code, uint32_t length, bool longHeader);
// The RECT record with the least field width that holds all four values.
void AppendRect(std::vector<uint8_t>* out, const int32_t rect[4]);

// The file bytes of movie; false (with error) when a CWS body cannot be compressed.
bool Write(const Movie& movie, std::vector<uint8_t>* out, std::string* error);
// Parses a description; false with "line N: what" in error.
bool Parse(const std::string& text, Movie* movie, std::string* error);
// Words of a description line up to a "#"; a quoted text (with \" and \\) stays one
// word with its quotes. False for an unclosed quote.
bool Tokenize(const std::string& line, std::vector<std::string>* words);
// Parse then Write.
bool Compile(const std::string& text, std::vector<uint8_t>* out, std::string* error);

// Action assembler: one action per line, "name:" defines a label.
//   Every action without a record by its lower-case name (play, stop, add, pop,
//   getvariable, setmember, callmethod, add2, bitand, greater, extends, ...) and
//   end (code 0). With records:
//   gotoframe N  geturl "url" "target"  storeregister N  constantpool "a" "b"...
//   strictmode N  waitforframe FRAME SKIP  settarget "name"  gotolabel "name"
//   waitforframe2 SKIP  geturl2 FLAGS  call  gotoframe2 FLAGS [BIAS]
//   jump LABEL  if LABEL  with LABEL (body end)
//   definefunction "name" "param"... LABEL (body end)
//   definefunction2 "name" REGISTERS FLAGS [REG "param"]... LABEL
//   try FLAGS TRYEND CATCHEND FINALLYEND REG|"name" (flags as in the record)
//   push i:5 d:1.5 f:2.5 s:"a" c:3 r:1 b:1 null undef true false
//   bytes HEX... (raw bytes)
bool AssembleActions(const std::vector<std::string>& lines, std::vector<uint8_t>* out, std::string* error);

// The generated pictures. PatternPixel is 0xAARRGGBB; indexed bitmaps use
// PatternIndex into PaletteColor; the notice picture replaces the pattern on request.
uint32_t PatternPixel(int32_t x, int32_t y);
uint32_t NoticePixel(int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t PatternIndex(int32_t x, int32_t y, int32_t colors);
uint32_t PaletteColor(int32_t index);
// JPEG pictures are flat 8 x 8 blocks, so a decoder's result stays close to them.
uint32_t JpegPatternPixel(int32_t x, int32_t y);

// The bytes as a C++ source defining `const uint8_t qualifiedName[size]` after
// including header.
std::string CppArray(const std::vector<uint8_t>& bytes, const std::string& header, const std::string& qualifiedName);

} // namespace SwfGen
