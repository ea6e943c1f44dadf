#pragma once
// The test-movie generator: turns a text description into SWF bytes.
//
// One statement per line, '#' starts a comment:
//   signature NQD|FWS|CWS     version N      rect xmin xmax ymin ymax (twips)
//   rate RAW (16-bit, 8.8 frames per second)  count N (default: ShowFrames)
//   length N (declared file length; default: the real one)
//   truncate N (cut the output to N bytes)
// Tags, each optionally followed by "long" for the long header form:
//   showframe   end   label "text"   scriptlimits DEPTH SECONDS
//   background R G B   raw CODE HEXBYTES...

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
// Parse then Write.
bool Compile(const std::string& text, std::vector<uint8_t>* out, std::string* error);

} // namespace SwfGen
