#include "swfgen.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include <jpeglib.h>

namespace SwfGen {

namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutText(std::vector<uint8_t>* out, const std::string& text) {
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

struct BitWriter {
    std::vector<uint8_t>* out;
    uint32_t bits = 0;
    int count = 0;
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                out->push_back(static_cast<uint8_t>(bits));
                bits = 0;
                count = 0;
            }
        }
    }
    void Flush() {
        if (count > 0)
            out->push_back(static_cast<uint8_t>(bits << (8 - count)));
        bits = 0;
        count = 0;
    }
};

int SignedBitsFor(int32_t v) {
    int n = 1;
    while (n < 32 && (v < -(int64_t(1) << (n - 1)) || v >= (int64_t(1) << (n - 1))))
        ++n;
    return n;
}

bool ParseNumber(const std::string& word, int64_t* value) {
    if (word.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (*end != 0)
        return false;
    *value = v;
    return true;
}

bool IsQuoted(const std::string& t) { return t.size() >= 2 && t.front() == '"' && t.back() == '"'; }

std::string Unquote(const std::string& t) {
    if (!IsQuoted(t))
        return t;
    std::string out;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] == '\\' && i + 2 < t.size()) {
            ++i;
            out.push_back(t[i] == 'n' ? '\n' : t[i]);
        } else {
            out.push_back(t[i]);
        }
    }
    return out;
}


bool Hex(const std::string& h, std::vector<uint8_t>* out) {
    if (h.size() % 2 != 0)
        return false;
    for (size_t k = 0; k < h.size(); k += 2) {
        char* end = nullptr;
        const std::string pair = h.substr(k, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (*end != 0)
            return false;
        out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    uLongf packed = compressBound(static_cast<uLong>(in.size()));
    std::vector<uint8_t> z(packed);
    if (compress(z.data(), &packed, in.data(), static_cast<uLong>(in.size())) != Z_OK)
        return false;
    out->insert(out->end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(packed));
    return true;
}

// ---- JPEG through libjpeg's compressor ----

struct JpegSink {
    jpeg_destination_mgr manager;
    std::vector<uint8_t>* out;
    uint8_t buffer[4096];
};

void SinkInit(j_compress_ptr c) {
    auto* s = reinterpret_cast<JpegSink*>(c->dest);
    s->manager.next_output_byte = s->buffer;
    s->manager.free_in_buffer = sizeof s->buffer;
}

boolean SinkEmpty(j_compress_ptr c) {
    auto* s = reinterpret_cast<JpegSink*>(c->dest);
    s->out->insert(s->out->end(), s->buffer, s->buffer + sizeof s->buffer);
    s->manager.next_output_byte = s->buffer;
    s->manager.free_in_buffer = sizeof s->buffer;
    return TRUE;
}

void SinkTerm(j_compress_ptr c) {
    auto* s = reinterpret_cast<JpegSink*>(c->dest);
    s->out->insert(s->out->end(), s->buffer, s->buffer + (sizeof s->buffer - s->manager.free_in_buffer));
}

enum class JpegPart { kWhole, kTablesOnly, kImageOnly };

void EncodeJpeg(int32_t w, int32_t h, JpegPart part, std::vector<uint8_t>* out) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    JpegSink sink;
    sink.out = out;
    sink.manager.init_destination = SinkInit;
    sink.manager.empty_output_buffer = SinkEmpty;
    sink.manager.term_destination = SinkTerm;
    c.dest = &sink.manager;
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    for (int i = 0; i < c.num_components; ++i) {
        c.comp_info[i].h_samp_factor = 1;
        c.comp_info[i].v_samp_factor = 1;
    }
    if (part == JpegPart::kTablesOnly) {
        jpeg_write_tables(&c);
        jpeg_destroy_compress(&c);
        return;
    }
    if (part == JpegPart::kImageOnly)
        jpeg_suppress_tables(&c, TRUE);
    jpeg_start_compress(&c, part == JpegPart::kWhole ? TRUE : FALSE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    while (c.next_scanline < c.image_height) {
        const int32_t y = static_cast<int32_t>(c.next_scanline);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = JpegPatternPixel(x, y);
            row[3 * x] = static_cast<uint8_t>(p >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
}

// ---- lossless bitmaps ----

bool LosslessBody(uint16_t id, int32_t format, int32_t w, int32_t h, bool withAlpha, bool notice,
                  std::vector<uint8_t>* body) {
    Put16(body, id);
    body->push_back(static_cast<uint8_t>(format));
    Put16(body, static_cast<uint32_t>(w));
    Put16(body, static_cast<uint32_t>(h));
    std::vector<uint8_t> raw;
    auto pixel = [&](int32_t x, int32_t y) { return notice ? NoticePixel(x, y, w, h) : PatternPixel(x, y); };
    if (format == 3) {
        const int32_t colors = 16;
        body->push_back(static_cast<uint8_t>(colors - 1));
        for (int32_t i = 0; i < colors; ++i) {
            const uint32_t c = PaletteColor(i);
            raw.push_back(static_cast<uint8_t>(c >> 16));
            raw.push_back(static_cast<uint8_t>(c >> 8));
            raw.push_back(static_cast<uint8_t>(c));
            if (withAlpha)
                raw.push_back(static_cast<uint8_t>(c >> 24));
        }
        const int32_t row = (w + 3) & ~3;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < row; ++x)
                raw.push_back(x < w ? PatternIndex(x, y, colors) : 0);
    } else if (format == 4) {
        const int32_t row = (2 * w + 2) & ~3;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t c = pixel(x, y);
                const uint32_t v = ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F);
                raw.push_back(static_cast<uint8_t>(v >> 8));
                raw.push_back(static_cast<uint8_t>(v));
            }
            for (int32_t k = 2 * w; k < row; ++k)
                raw.push_back(0);
        }
    } else if (format == 5) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t c = pixel(x, y);
                raw.push_back(withAlpha ? static_cast<uint8_t>(c >> 24) : 0xFF);
                raw.push_back(static_cast<uint8_t>(c >> 16));
                raw.push_back(static_cast<uint8_t>(c >> 8));
                raw.push_back(static_cast<uint8_t>(c));
            }
    } else {
        return false;
    }
    return Deflate(raw, body);
}

// A rectangle of w x h pixels filled with a bitmap (scaled to twips) or solid red.
std::vector<uint8_t> ShapeBody(uint16_t id, uint16_t bitmapId, int32_t w, int32_t h) {
    std::vector<uint8_t> body;
    Put16(&body, id);
    const int32_t tw = w * 20;
    const int32_t th = h * 20;
    const int32_t bounds[4] = {0, tw, 0, th};
    AppendRect(&body, bounds);
    body.push_back(1); // fill styles
    if (bitmapId != 0) {
        body.push_back(0x41); // clipped bitmap
        Put16(&body, bitmapId);
        BitWriter m{&body};
        const int32_t scale = 20 << 16;
        const int n = SignedBitsFor(scale);
        m.Put(1, 1);
        m.Put(static_cast<uint32_t>(n), 5);
        m.Put(static_cast<uint32_t>(scale), n);
        m.Put(static_cast<uint32_t>(scale), n);
        m.Put(0, 1);
        m.Put(0, 5);
        m.Flush();
    } else {
        body.push_back(0x00);
        body.push_back(0xFF);
        body.push_back(0x00);
        body.push_back(0x00);
    }
    body.push_back(0);    // line styles
    body.push_back(0x10); // one fill bit, no line bits
    BitWriter s{&body};
    const int nMove = SignedBitsFor(0) + 1;
    s.Put(0, 1);
    s.Put(0x03, 5); // fill style 0 and move-to
    s.Put(static_cast<uint32_t>(nMove), 5);
    s.Put(0, nMove);
    s.Put(0, nMove);
    s.Put(1, 1);
    const int32_t deltas[4][2] = {{tw, 0}, {0, th}, {-tw, 0}, {0, -th}};
    for (const auto& d : deltas) {
        const bool vertical = d[0] == 0;
        const int32_t v = vertical ? d[1] : d[0];
        const int n = SignedBitsFor(v) < 2 ? 2 : SignedBitsFor(v);
        s.Put(1, 1);
        s.Put(1, 1);
        s.Put(static_cast<uint32_t>(n - 2), 4);
        s.Put(0, 1);
        s.Put(vertical ? 1 : 0, 1);
        s.Put(static_cast<uint32_t>(v), n);
    }
    s.Put(0, 6);
    s.Flush();
    return body;
}

} // namespace

// Words of a line; a quoted text (with \" and \\) stays one word with its quotes.
bool Tokenize(const std::string& line, std::vector<std::string>* words) {
    words->clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '"') {
                word.push_back(line[i++]);
                while (i < line.size() && line[i] != '"') {
                    if (line[i] == '\\' && i + 1 < line.size())
                        word.push_back(line[i++]);
                    word.push_back(line[i++]);
                }
                if (i >= line.size())
                    return false;
            }
            word.push_back(line[i++]);
        }
        words->push_back(word);
    }
    return true;
}

uint32_t PatternPixel(int32_t x, int32_t y) {
    const uint32_t r = static_cast<uint32_t>(x * 16 + y) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(y * 16 + 3 * x) & 0xFF;
    const uint32_t b = static_cast<uint32_t>((x + y) * 8) & 0xFF;
    const uint32_t a = 255u - (static_cast<uint32_t>(x * 7 + y * 13) & 0x7F);
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t NoticePixel(int32_t x, int32_t y, int32_t w, int32_t h) {
    // A yellow sign with a dark border and an exclamation mark in the middle.
    const bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
    const int32_t cx = w / 2;
    const bool bar = x >= cx - 2 && x < cx + 2 && y >= h / 5 && y < h * 3 / 5;
    const bool dot = x >= cx - 2 && x < cx + 2 && y >= h * 7 / 10 && y < h * 4 / 5;
    return border || bar || dot ? 0xFF202020u : 0xFFF0C020u;
}

uint8_t PatternIndex(int32_t x, int32_t y, int32_t colors) { return static_cast<uint8_t>((x + 2 * y) % colors); }

uint32_t PaletteColor(int32_t i) {
    const uint32_t v = static_cast<uint32_t>(i);
    return 0xFF000000u | ((v * 37) & 0xFF) << 16 | ((v * 91) & 0xFF) << 8 | ((v * 151) & 0xFF);
}

uint32_t JpegPatternPixel(int32_t x, int32_t y) {
    const uint32_t bx = static_cast<uint32_t>(x / 8);
    const uint32_t by = static_cast<uint32_t>(y / 8);
    return 0xFF000000u | ((bx * 60 + 20) & 0xFF) << 16 | ((by * 50 + 40) & 0xFF) << 8 | (((bx + by) * 30 + 60) & 0xFF);
}

void AppendTagHeader(std::vector<uint8_t>* out, uint16_t code, uint32_t length, bool longHeader) {
    if (!longHeader && length < 63) {
        Put16(out, static_cast<uint32_t>(code) << 6 | length);
        return;
    }
    Put16(out, static_cast<uint32_t>(code) << 6 | 63);
    Put32(out, length);
}

void AppendRect(std::vector<uint8_t>* out, const int32_t rect[4]) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const int b = SignedBitsFor(rect[i]);
        n = b > n ? b : n;
    }
    if (rect[0] == 0 && rect[1] == 0 && rect[2] == 0 && rect[3] == 0)
        n = 0;
    BitWriter w{out};
    w.Put(static_cast<uint32_t>(n), 5);
    for (int i = 0; i < 4; ++i)
        w.Put(static_cast<uint32_t>(rect[i]), n);
    w.Flush();
}

bool Write(const Movie& movie, std::vector<uint8_t>* out, std::string* error) {
    std::vector<uint8_t> body;
    AppendRect(&body, movie.rect);
    Put16(&body, movie.rate);
    int32_t frames = movie.frameCount;
    if (frames < 0) {
        frames = 0;
        for (const Tag& t : movie.tags)
            frames += t.code == 1 ? 1 : 0;
    }
    Put16(&body, static_cast<uint32_t>(frames));
    std::vector<Tag> tags = movie.tags;
    if (movie.padTo >= 0) {
        // A filler tag (code 255, ignored by readers) before a closing End.
        size_t size = body.size() + 8;
        for (const Tag& t : tags)
            size += t.body.size() + (t.longHeader || t.body.size() >= 63 ? 6 : 2);
        if (movie.padTo < static_cast<int64_t>(size + 6)) {
            if (error)
                *error = "pad: the movie is already " + std::to_string(size) + " bytes";
            return false;
        }
        Tag filler{255, true, std::vector<uint8_t>(static_cast<size_t>(movie.padTo - static_cast<int64_t>(size) - 6))};
        const bool endLast = !tags.empty() && tags.back().code == 0;
        tags.insert(endLast ? tags.end() - 1 : tags.end(), filler);
    }
    for (const Tag& t : tags) {
        AppendTagHeader(&body, t.code, static_cast<uint32_t>(t.body.size()), t.longHeader);
        body.insert(body.end(), t.body.begin(), t.body.end());
    }
    const uint32_t realLength = static_cast<uint32_t>(body.size() + 8);
    out->clear();
    const std::string sig = movie.signature.size() == 3 ? movie.signature : std::string("NQD");
    out->insert(out->end(), sig.begin(), sig.end());
    out->push_back(movie.version);
    Put32(out, movie.declaredLength >= 0 ? static_cast<uint32_t>(movie.declaredLength) : realLength);
    if (sig == "CWS") {
        if (!Deflate(body, out)) {
            if (error)
                *error = "compression failed";
            return false;
        }
    } else {
        out->insert(out->end(), body.begin(), body.end());
    }
    if (movie.truncateTo >= 0 && static_cast<size_t>(movie.truncateTo) < out->size())
        out->resize(static_cast<size_t>(movie.truncateTo));
    return true;
}

bool Parse(const std::string& text, Movie* movie, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        if (error)
            *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    // Open sprites: their tags collect here until endsprite.
    std::vector<std::pair<uint16_t, std::vector<Tag>>> sprites;
    auto tags = [&]() -> std::vector<Tag>& { return sprites.empty() ? movie->tags : sprites.back().second; };
    std::vector<std::string> actionLines;
    bool inActions = false;
    Tag actionTag{0, false, {}};
    std::vector<std::string> words;
    while (std::getline(lines, line)) {
        ++number;
        if (!Tokenize(line, &words))
            return fail("unterminated text");
        if (words.empty())
            continue;
        if (inActions) {
            if (words[0] == "enddo") {
                inActions = false;
                std::vector<uint8_t> code;
                std::string why;
                if (!AssembleActions(actionLines, &code, &why))
                    return fail(why);
                actionTag.body.insert(actionTag.body.end(), code.begin(), code.end());
                tags().push_back(actionTag);
            } else {
                actionLines.push_back(line);
            }
            continue;
        }
        bool longHeader = false;
        if (words.size() > 1 && words.back() == "long") {
            longHeader = true;
            words.pop_back();
        }
        const std::string op = words[0];
        // Numbers and texts of the statement, in order.
        std::vector<int64_t> n;
        std::vector<std::string> texts;
        for (size_t i = 1; i < words.size(); ++i) {
            if (IsQuoted(words[i])) {
                texts.push_back(Unquote(words[i]));
                continue;
            }
            int64_t v = 0;
            if (op != "signature" && op != "raw" && words[i] != "notice" && !ParseNumber(words[i], &v))
                return fail("not a number: " + words[i]);
            n.push_back(v);
        }
        const bool notice = words.back() == "notice";
        if (notice)
            n.pop_back();
        auto need = [&](size_t count) { return n.size() == count; };
        Tag tag{0, longHeader, {}};
        auto push = [&](uint16_t code) {
            tag.code = code;
            tags().push_back(tag);
            return true;
        };
        if (op == "signature" && words.size() == 2 && words[1].size() == 3) {
            movie->signature = words[1];
        } else if (op == "version" && need(1)) {
            movie->version = static_cast<uint8_t>(n[0]);
        } else if (op == "rect" && need(4)) {
            for (int i = 0; i < 4; ++i)
                movie->rect[i] = static_cast<int32_t>(n[static_cast<size_t>(i)]);
        } else if (op == "rate" && need(1)) {
            movie->rate = static_cast<uint16_t>(n[0]);
        } else if (op == "count" && need(1)) {
            movie->frameCount = static_cast<int32_t>(n[0]);
        } else if (op == "length" && need(1)) {
            movie->declaredLength = n[0];
        } else if (op == "truncate" && need(1)) {
            movie->truncateTo = n[0];
        } else if (op == "pad" && need(1)) {
            movie->padTo = n[0];
        } else if (op == "showframe" && need(0)) {
            push(1);
        } else if (op == "end" && need(0)) {
            push(0);
        } else if (op == "label" && texts.size() == 1) {
            PutText(&tag.body, texts[0]);
            push(43);
        } else if (op == "scriptlimits" && need(2)) {
            Put16(&tag.body, static_cast<uint32_t>(n[0]));
            Put16(&tag.body, static_cast<uint32_t>(n[1]));
            push(65);
        } else if (op == "background" && need(3)) {
            for (int64_t c : n)
                tag.body.push_back(static_cast<uint8_t>(c));
            push(9);
        } else if (op == "fileattributes" && need(1)) {
            Put32(&tag.body, static_cast<uint32_t>(n[0]));
            push(69);
        } else if (op == "movievalue" && need(1)) {
            Put32(&tag.body, static_cast<uint32_t>(n[0]));
            push(249);
        } else if (op == "export" && n.size() == texts.size() && !n.empty()) {
            Put16(&tag.body, static_cast<uint32_t>(n.size()));
            for (size_t i = 0; i < n.size(); ++i) {
                Put16(&tag.body, static_cast<uint32_t>(n[i]));
                PutText(&tag.body, texts[i]);
            }
            push(56);
        } else if (op == "import2" && texts.size() == n.size() + 1) {
            PutText(&tag.body, texts[0]);
            tag.body.push_back(1);
            tag.body.push_back(0);
            Put16(&tag.body, static_cast<uint32_t>(n.size()));
            for (size_t i = 0; i < n.size(); ++i) {
                Put16(&tag.body, static_cast<uint32_t>(n[i]));
                PutText(&tag.body, texts[i + 1]);
            }
            push(71);
        } else if (op == "sprite" && need(1)) {
            sprites.push_back({static_cast<uint16_t>(n[0]), {}});
        } else if (op == "endsprite" && need(0) && !sprites.empty()) {
            auto sprite = sprites.back();
            sprites.pop_back();
            int32_t frames = 0;
            for (const Tag& t : sprite.second)
                frames += t.code == 1 ? 1 : 0;
            Put16(&tag.body, sprite.first);
            Put16(&tag.body, static_cast<uint32_t>(frames));
            for (const Tag& t : sprite.second) {
                AppendTagHeader(&tag.body, t.code, static_cast<uint32_t>(t.body.size()), t.longHeader);
                tag.body.insert(tag.body.end(), t.body.begin(), t.body.end());
            }
            push(39);
        } else if (op == "doaction" && need(0)) {
            inActions = true;
            actionLines.clear();
            actionTag = Tag{12, longHeader, {}};
        } else if (op == "doinitaction" && need(1)) {
            inActions = true;
            actionLines.clear();
            actionTag = Tag{59, longHeader, {}};
            Put16(&actionTag.body, static_cast<uint32_t>(n[0]));
        } else if (op == "shape" && need(4)) {
            tag.body = ShapeBody(static_cast<uint16_t>(n[0]), static_cast<uint16_t>(n[1]), static_cast<int32_t>(n[2]),
                                 static_cast<int32_t>(n[3]));
            push(2);
        } else if (op == "place" && need(2)) {
            tag.body.push_back(0x06);
            Put16(&tag.body, static_cast<uint32_t>(n[1]));
            Put16(&tag.body, static_cast<uint32_t>(n[0]));
            tag.body.push_back(0x00);
            push(26);
        } else if (op == "font3" && (need(1) || need(2)) && texts.size() == 1) {
            Put16(&tag.body, static_cast<uint32_t>(n[0]));
            tag.body.push_back(n.size() > 1 ? static_cast<uint8_t>(n[1]) : 0x80);
            tag.body.push_back(1);
            tag.body.push_back(static_cast<uint8_t>(texts[0].size()));
            tag.body.insert(tag.body.end(), texts[0].begin(), texts[0].end());
            Put16(&tag.body, 0); // glyphs
            Put16(&tag.body, 2); // code table offset
            push(75);
        } else if ((op == "lossless" || op == "lossless2") && need(4)) {
            if (!LosslessBody(static_cast<uint16_t>(n[0]), static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2]),
                              static_cast<int32_t>(n[3]), op == "lossless2", notice, &tag.body))
                return fail("bad lossless format");
            push(op == "lossless2" ? 36 : 20);
        } else if (op == "jpegtables" && need(0)) {
            EncodeJpeg(8, 8, JpegPart::kTablesOnly, &tag.body);
            push(8);
        } else if ((op == "bits" || op == "jpeg2" || op == "jpeg3") && need(3)) {
            const int32_t w = static_cast<int32_t>(n[1]);
            const int32_t h = static_cast<int32_t>(n[2]);
            Put16(&tag.body, static_cast<uint32_t>(n[0]));
            std::vector<uint8_t> jpeg;
            EncodeJpeg(w, h, op == "bits" ? JpegPart::kImageOnly : JpegPart::kWhole, &jpeg);
            if (op == "jpeg3")
                Put32(&tag.body, static_cast<uint32_t>(jpeg.size()));
            tag.body.insert(tag.body.end(), jpeg.begin(), jpeg.end());
            if (op == "jpeg3") {
                std::vector<uint8_t> alpha;
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        alpha.push_back(static_cast<uint8_t>(PatternPixel(x, y) >> 24));
                Deflate(alpha, &tag.body);
            }
            push(op == "bits" ? 6 : op == "jpeg2" ? 21 : 35);
        } else if (op == "rawbitmap" && need(6)) {
            const bool wide = n[1] != 0;
            const int32_t w = static_cast<int32_t>(n[2]);
            const int32_t h = static_cast<int32_t>(n[3]);
            Put16(&tag.body, static_cast<uint32_t>(n[0]));
            tag.body.push_back(wide ? 1 : 0);
            Put16(&tag.body, static_cast<uint32_t>(w));
            Put16(&tag.body, static_cast<uint32_t>(h));
            tag.body.push_back(static_cast<uint8_t>(n[4]));
            tag.body.push_back(static_cast<uint8_t>(n[5]));
            tag.body.insert(tag.body.end(), static_cast<size_t>(n[5]), 0);
            const int32_t row = wide ? 4 * w : (2 * w + 2) & ~3;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t k = 0; k < row; ++k)
                    tag.body.push_back(static_cast<uint8_t>(PatternPixel(k, y) >> (8 * (k % 4))));
            push(199);
        } else if (op == "extimage" && need(3) && texts.size() == 1) {
            Put16(&tag.body, static_cast<uint32_t>(n[0]));
            Put16(&tag.body, static_cast<uint32_t>(n[1]));
            Put16(&tag.body, static_cast<uint32_t>(n[2]));
            PutText(&tag.body, texts[0]);
            push(254);
        } else if (op == "fontlib" && need(1) && texts.size() == 1) {
            Put16(&tag.body, static_cast<uint32_t>(n[0]));
            PutText(&tag.body, texts[0]);
            push(253);
        } else if (op == "localfont" && n.size() >= 2 && !texts.empty()) {
            const int64_t code = n[0];
            if (code != 251 && code != 252)
                return fail("localfont takes 251 or 252");
            Put16(&tag.body, static_cast<uint32_t>(n[1]));
            PutText(&tag.body, texts[0]);
            size_t next = 1;
            if (code == 251) {
                if (texts.size() < 2 || n.size() != 4)
                    return fail("localfont 251 needs an override name, bold and italic");
                PutText(&tag.body, texts[1]);
                tag.body.push_back(static_cast<uint8_t>((n[2] ? 0x80 : 0) | (n[3] ? 0x40 : 0)));
                next = 2;
            }
            if ((texts.size() - next) % 2 != 0)
                return fail("localfont pairs need a language and a library");
            Put16(&tag.body, static_cast<uint32_t>((texts.size() - next) / 2));
            for (size_t i = next; i < texts.size(); ++i)
                PutText(&tag.body, texts[i]);
            push(static_cast<uint16_t>(code));
        } else if (op == "raw" && words.size() >= 2) {
            int64_t code = 0;
            if (!ParseNumber(words[1], &code) || code < 0 || code > 1023)
                return fail("bad tag code");
            for (size_t i = 2; i < words.size(); ++i) {
                if (words[i].size() % 2 != 0)
                    return fail("odd hex digits: " + words[i]);
                if (!Hex(words[i], &tag.body))
                    return fail("not hex: " + words[i]);
            }
            push(static_cast<uint16_t>(code));
        } else {
            return fail("unknown statement: " + op);
        }
    }
    if (inActions)
        return fail("doaction without enddo");
    if (!sprites.empty())
        return fail("sprite without endsprite");
    return true;
}

bool Compile(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    Movie movie;
    return Parse(text, &movie, error) && Write(movie, out, error);
}

std::string CppArray(const std::vector<uint8_t>& bytes, const std::string& header, const std::string& qualifiedName) {
    std::string out = "// Written by swfgen at build time.\n#include \"" + header + "\"\n\nconst uint8_t " +
                      qualifiedName + "[" + std::to_string(bytes.size()) + "] = {";
    char hex[16];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%s0x%02x", i % 16 == 0 ? "\n    " : " ", bytes[i]);
        out += hex;
        out += ",";
    }
    out += "\n};\n";
    return out;
}

} // namespace SwfGen
