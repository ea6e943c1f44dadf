#include "swfgen.h"

#include <zlib.h>

#include <cstdlib>
#include <sstream>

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

} // namespace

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
    for (const Tag& t : movie.tags) {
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
        uLongf packed = compressBound(static_cast<uLong>(body.size()));
        std::vector<uint8_t> z(packed);
        if (compress(z.data(), &packed, body.data(), static_cast<uLong>(body.size())) != Z_OK) {
            if (error)
                *error = "compression failed";
            return false;
        }
        out->insert(out->end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(packed));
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
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        std::string quoted;
        const size_t q1 = line.find('"');
        if (q1 != std::string::npos && (hash == std::string::npos || q1 < hash)) {
            const size_t q2 = line.find('"', q1 + 1);
            if (q2 == std::string::npos)
                return fail("unterminated text");
            quoted = line.substr(q1 + 1, q2 - q1 - 1);
            line = line.substr(0, q1) + line.substr(q2 + 1);
        } else if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        bool longHeader = false;
        if (words.size() > 1 && words.back() == "long") {
            longHeader = true;
            words.pop_back();
        }
        std::vector<int64_t> n;
        for (size_t i = 1; i < words.size(); ++i) {
            int64_t v = 0;
            if (words[0] != "signature" && words[0] != "raw" && !ParseNumber(words[i], &v))
                return fail("not a number: " + words[i]);
            n.push_back(v);
        }
        const std::string& op = words[0];
        auto need = [&](size_t count) { return n.size() == count; };
        Tag tag{0, longHeader, {}};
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
        } else if (op == "showframe" && need(0)) {
            tag.code = 1;
            movie->tags.push_back(tag);
        } else if (op == "end" && need(0)) {
            tag.code = 0;
            movie->tags.push_back(tag);
        } else if (op == "label") {
            tag.code = 43;
            tag.body.assign(quoted.begin(), quoted.end());
            tag.body.push_back(0);
            movie->tags.push_back(tag);
        } else if (op == "scriptlimits" && need(2)) {
            tag.code = 65;
            Put16(&tag.body, static_cast<uint32_t>(n[0]));
            Put16(&tag.body, static_cast<uint32_t>(n[1]));
            movie->tags.push_back(tag);
        } else if (op == "background" && need(3)) {
            tag.code = 9;
            for (int64_t c : n)
                tag.body.push_back(static_cast<uint8_t>(c));
            movie->tags.push_back(tag);
        } else if (op == "raw" && words.size() >= 2) {
            int64_t code = 0;
            if (!ParseNumber(words[1], &code) || code < 0 || code > 1023)
                return fail("bad tag code");
            tag.code = static_cast<uint16_t>(code);
            for (size_t i = 2; i < words.size(); ++i) {
                const std::string& h = words[i];
                if (h.size() % 2 != 0)
                    return fail("odd hex digits: " + h);
                for (size_t k = 0; k < h.size(); k += 2) {
                    char* end = nullptr;
                    const std::string pair = h.substr(k, 2);
                    const long v = std::strtol(pair.c_str(), &end, 16);
                    if (*end != 0)
                        return fail("not hex: " + h);
                    tag.body.push_back(static_cast<uint8_t>(v));
                }
            }
            movie->tags.push_back(tag);
        } else {
            return fail("unknown statement: " + op);
        }
    }
    return true;
}

bool Compile(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    Movie movie;
    return Parse(text, &movie, error) && Write(movie, out, error);
}

} // namespace SwfGen
