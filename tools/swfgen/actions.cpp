// The action assembler of swfgen: mnemonics to action bytes, with labels for
// jump, if, with, try and function body sizes.
#include "swfgen.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace SwfGen {

namespace {

struct Simple {
    const char* name;
    uint8_t code;
};

const Simple kSimpleActions[] = {
    {"end", 0x00},           {"nextframe", 0x04},     {"prevframe", 0x05},     {"play", 0x06},
    {"stop", 0x07},          {"togglequality", 0x08}, {"stopsounds", 0x09},    {"add", 0x0A},
    {"subtract", 0x0B},      {"multiply", 0x0C},      {"divide", 0x0D},        {"equals", 0x0E},
    {"less", 0x0F},          {"and", 0x10},           {"or", 0x11},            {"not", 0x12},
    {"stringequals", 0x13},  {"stringlength", 0x14},  {"stringextract", 0x15}, {"pop", 0x17},
    {"tointeger", 0x18},     {"getvariable", 0x1C},   {"setvariable", 0x1D},   {"settarget2", 0x20},
    {"stringadd", 0x21},     {"getproperty", 0x22},   {"setproperty", 0x23},   {"clonesprite", 0x24},
    {"removesprite", 0x25},  {"trace", 0x26},         {"startdrag", 0x27},     {"enddrag", 0x28},
    {"stringless", 0x29},    {"throw", 0x2A},         {"castop", 0x2B},        {"implementsop", 0x2C},
    {"fscommand2", 0x2D},    {"randomnumber", 0x30},  {"mbstringlength", 0x31}, {"chartoascii", 0x32},
    {"asciitochar", 0x33},   {"gettime", 0x34},       {"mbstringextract", 0x35}, {"mbchartoascii", 0x36},
    {"mbasciitochar", 0x37}, {"delete", 0x3A},        {"delete2", 0x3B},       {"definelocal", 0x3C},
    {"callfunction", 0x3D},  {"return", 0x3E},        {"modulo", 0x3F},        {"newobject", 0x40},
    {"definelocal2", 0x41},  {"initarray", 0x42},     {"initobject", 0x43},    {"typeof", 0x44},
    {"targetpath", 0x45},    {"enumerate", 0x46},     {"add2", 0x47},          {"less2", 0x48},
    {"equals2", 0x49},       {"tonumber", 0x4A},      {"tostring", 0x4B},      {"pushduplicate", 0x4C},
    {"stackswap", 0x4D},     {"getmember", 0x4E},     {"setmember", 0x4F},     {"increment", 0x50},
    {"decrement", 0x51},     {"callmethod", 0x52},    {"newmethod", 0x53},     {"instanceof", 0x54},
    {"enumerate2", 0x55},    {"bitand", 0x60},        {"bitor", 0x61},         {"bitxor", 0x62},
    {"bitlshift", 0x63},     {"bitrshift", 0x64},     {"biturshift", 0x65},    {"strictequals", 0x66},
    {"greater", 0x67},       {"stringgreater", 0x68}, {"extends", 0x69},
};

void ActionPut16At(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    (*out)[at] = static_cast<uint8_t>(v);
    (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
}

void ActionPut16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void ActionPutText(std::vector<uint8_t>* out, const std::string& t) {
    out->insert(out->end(), t.begin(), t.end());
    out->push_back(0);
}

bool ActionNumber(const std::string& w, int64_t* v) {
    if (w.empty())
        return false;
    char* end = nullptr;
    *v = std::strtoll(w.c_str(), &end, 0);
    return *end == 0;
}

bool ActionQuoted(const std::string& t) { return t.size() >= 2 && t.front() == '"' && t.back() == '"'; }

std::string ActionText(const std::string& t) {
    std::string out;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] == '\\' && i + 2 < t.size())
            ++i;
        out.push_back(t[i]);
    }
    return out;
}


// A 16-bit field that holds label - base once all labels are known.
struct Fixup {
    size_t at;
    size_t base;
    std::string label;
    int line;
};

} // namespace

bool AssembleActions(const std::vector<std::string>& lines, std::vector<uint8_t>* out, std::string* error) {
    std::map<std::string, size_t> labels;
    std::vector<Fixup> fixups;
    std::vector<std::string> w;
    int number = 0;
    auto fail = [&](const std::string& what) {
        if (error)
            *error = "action " + std::to_string(number) + ": " + what;
        return false;
    };
    const size_t start = out->size();
    for (const std::string& line : lines) {
        ++number;
        if (!Tokenize(line, &w))
            return fail("unterminated text");
        if (w.empty())
            continue;
        if (w.size() == 1 && w[0].size() > 1 && w[0].back() == ':') {
            labels[w[0].substr(0, w[0].size() - 1)] = out->size() - start;
            continue;
        }
        const std::string& op = w[0];
        bool simple = false;
        for (const Simple& s : kSimpleActions)
            if (op == s.name) {
                if (w.size() != 1)
                    return fail(op + " takes nothing");
                out->push_back(s.code);
                simple = true;
                break;
            }
        if (simple)
            continue;
        // Actions with a record: code, 16-bit length, then the record.
        std::vector<uint8_t> rec;
        std::vector<Fixup> local; // at and base relative to the record
        uint8_t code = 0;
        auto num = [&](size_t i, int64_t* v) { return i < w.size() && ActionNumber(w[i], v); };
        int64_t a = 0;
        int64_t b = 0;
        if (op == "gotoframe" && w.size() == 2 && num(1, &a)) {
            code = 0x81;
            ActionPut16(&rec, static_cast<uint32_t>(a));
        } else if (op == "geturl" && w.size() == 3 && ActionQuoted(w[1]) && ActionQuoted(w[2])) {
            code = 0x83;
            ActionPutText(&rec, ActionText(w[1]));
            ActionPutText(&rec, ActionText(w[2]));
        } else if (op == "storeregister" && w.size() == 2 && num(1, &a)) {
            code = 0x87;
            rec.push_back(static_cast<uint8_t>(a));
        } else if (op == "constantpool") {
            code = 0x88;
            ActionPut16(&rec, static_cast<uint32_t>(w.size() - 1));
            for (size_t i = 1; i < w.size(); ++i) {
                if (!ActionQuoted(w[i]))
                    return fail("constantpool takes texts");
                ActionPutText(&rec, ActionText(w[i]));
            }
        } else if (op == "strictmode" && w.size() == 2 && num(1, &a)) {
            code = 0x89;
            rec.push_back(static_cast<uint8_t>(a));
        } else if (op == "waitforframe" && w.size() == 3 && num(1, &a) && num(2, &b)) {
            code = 0x8A;
            ActionPut16(&rec, static_cast<uint32_t>(a));
            rec.push_back(static_cast<uint8_t>(b));
        } else if ((op == "settarget" || op == "gotolabel") && w.size() == 2 && ActionQuoted(w[1])) {
            code = op == "settarget" ? 0x8B : 0x8C;
            ActionPutText(&rec, ActionText(w[1]));
        } else if (op == "waitforframe2" && w.size() == 2 && num(1, &a)) {
            code = 0x8D;
            rec.push_back(static_cast<uint8_t>(a));
        } else if (op == "geturl2" && w.size() == 2 && num(1, &a)) {
            code = 0x9A;
            rec.push_back(static_cast<uint8_t>(a));
        } else if (op == "call" && w.size() == 1) {
            code = 0x9E;
        } else if (op == "gotoframe2" && (w.size() == 2 || w.size() == 3) && num(1, &a)) {
            code = 0x9F;
            rec.push_back(static_cast<uint8_t>(a));
            if (w.size() == 3) {
                if (!num(2, &b))
                    return fail("bad scene bias");
                ActionPut16(&rec, static_cast<uint32_t>(b));
            }
        } else if ((op == "jump" || op == "if") && w.size() == 2 && !ActionQuoted(w[1])) {
            code = op == "jump" ? 0x99 : 0x9D;
            local.push_back({0, 2, w[1], number});
            ActionPut16(&rec, 0);
        } else if (op == "with" && w.size() == 2 && !ActionQuoted(w[1])) {
            code = 0x94;
            local.push_back({0, 2, w[1], number});
            ActionPut16(&rec, 0);
        } else if (op == "definefunction" && w.size() >= 3 && ActionQuoted(w[1]) && !ActionQuoted(w.back())) {
            code = 0x9B;
            ActionPutText(&rec, ActionText(w[1]));
            ActionPut16(&rec, static_cast<uint32_t>(w.size() - 3));
            for (size_t i = 2; i + 1 < w.size(); ++i) {
                if (!ActionQuoted(w[i]))
                    return fail("parameters are texts");
                ActionPutText(&rec, ActionText(w[i]));
            }
            local.push_back({rec.size(), SIZE_MAX, w.back(), number});
            ActionPut16(&rec, 0);
        } else if (op == "definefunction2" && w.size() >= 5 && ActionQuoted(w[1]) && num(2, &a) && num(3, &b) &&
                   (w.size() - 5) % 2 == 0) {
            code = 0x8E;
            ActionPutText(&rec, ActionText(w[1]));
            ActionPut16(&rec, static_cast<uint32_t>((w.size() - 5) / 2));
            rec.push_back(static_cast<uint8_t>(a));
            ActionPut16(&rec, static_cast<uint32_t>(b));
            for (size_t i = 4; i + 1 < w.size(); i += 2) {
                int64_t reg = 0;
                if (!num(i, &reg) || !ActionQuoted(w[i + 1]))
                    return fail("parameters are REGISTER \"name\"");
                rec.push_back(static_cast<uint8_t>(reg));
                ActionPutText(&rec, ActionText(w[i + 1]));
            }
            local.push_back({rec.size(), SIZE_MAX, w.back(), number});
            ActionPut16(&rec, 0);
        } else if (op == "try" && w.size() == 6 && num(1, &a)) {
            code = 0x8F;
            const bool inRegister = !ActionQuoted(w[5]);
            rec.push_back(static_cast<uint8_t>(a | (inRegister ? 0x04 : 0)));
            // Sizes: try to its end, catch from there, finally from the catch end.
            local.push_back({1, SIZE_MAX, w[2], number});
            local.push_back({3, SIZE_MAX - 1, w[3] + "\n" + w[2], number});
            local.push_back({5, SIZE_MAX - 1, w[4] + "\n" + w[3], number});
            rec.insert(rec.end(), 6, 0);
            if (inRegister) {
                int64_t reg = 0;
                if (!num(5, &reg))
                    return fail("bad catch register");
                rec.push_back(static_cast<uint8_t>(reg));
            } else {
                ActionPutText(&rec, ActionText(w[5]));
            }
        } else if (op == "push" && w.size() >= 2) {
            code = 0x96;
            for (size_t i = 1; i < w.size(); ++i) {
                const std::string& item = w[i];
                if (item == "null") {
                    rec.push_back(2);
                } else if (item == "undef") {
                    rec.push_back(3);
                } else if (item == "true" || item == "false") {
                    rec.push_back(5);
                    rec.push_back(item == "true" ? 1 : 0);
                } else if (item.size() > 2 && item[1] == ':') {
                    const std::string v = item.substr(2);
                    int64_t iv = 0;
                    switch (item[0]) {
                    case 's':
                        if (!ActionQuoted(v))
                            return fail("s: takes a text");
                        rec.push_back(0);
                        ActionPutText(&rec, ActionText(v));
                        break;
                    case 'f': {
                        rec.push_back(1);
                        const float f = std::strtof(v.c_str(), nullptr);
                        uint32_t bits;
                        std::memcpy(&bits, &f, 4);
                        for (int k = 0; k < 4; ++k)
                            rec.push_back(static_cast<uint8_t>(bits >> (8 * k)));
                        break;
                    }
                    case 'd': {
                        // Doubles are stored high word first, each word little-endian.
                        rec.push_back(6);
                        const double d = std::strtod(v.c_str(), nullptr);
                        uint64_t bits;
                        std::memcpy(&bits, &d, 8);
                        const uint32_t hi = static_cast<uint32_t>(bits >> 32);
                        const uint32_t lo = static_cast<uint32_t>(bits);
                        for (int k = 0; k < 4; ++k)
                            rec.push_back(static_cast<uint8_t>(hi >> (8 * k)));
                        for (int k = 0; k < 4; ++k)
                            rec.push_back(static_cast<uint8_t>(lo >> (8 * k)));
                        break;
                    }
                    case 'i':
                        if (!ActionNumber(v, &iv))
                            return fail("bad integer " + v);
                        rec.push_back(7);
                        for (int k = 0; k < 4; ++k)
                            rec.push_back(static_cast<uint8_t>(static_cast<uint32_t>(iv) >> (8 * k)));
                        break;
                    case 'c':
                        if (!ActionNumber(v, &iv))
                            return fail("bad constant " + v);
                        if (iv < 256) {
                            rec.push_back(8);
                            rec.push_back(static_cast<uint8_t>(iv));
                        } else {
                            rec.push_back(9);
                            ActionPut16(&rec, static_cast<uint32_t>(iv));
                        }
                        break;
                    case 'r':
                        if (!ActionNumber(v, &iv))
                            return fail("bad register " + v);
                        rec.push_back(4);
                        rec.push_back(static_cast<uint8_t>(iv));
                        break;
                    case 'b':
                        if (!ActionNumber(v, &iv))
                            return fail("bad boolean " + v);
                        rec.push_back(5);
                        rec.push_back(iv != 0 ? 1 : 0);
                        break;
                    default: return fail("unknown push item " + item);
                    }
                } else {
                    return fail("unknown push item " + item);
                }
            }
        } else if (op == "bytes") {
            for (size_t i = 1; i < w.size(); ++i) {
                const std::string& h = w[i];
                if (h.size() % 2 != 0)
                    return fail("odd hex digits");
                for (size_t k = 0; k < h.size(); k += 2)
                    out->push_back(static_cast<uint8_t>(std::strtol(h.substr(k, 2).c_str(), nullptr, 16)));
            }
            continue;
        } else {
            return fail("unknown or malformed action: " + op);
        }
        if (rec.size() > 0xFFFF)
            return fail("record too long");
        const size_t recordStart = out->size() + 3;
        const size_t recordEnd = recordStart + rec.size();
        out->push_back(code);
        ActionPut16(out, static_cast<uint32_t>(rec.size()));
        out->insert(out->end(), rec.begin(), rec.end());
        for (const Fixup& f : local) {
            Fixup g = f;
            g.at = recordStart + f.at;
            // SIZE_MAX - 1: the distance between two labels; otherwise from the record end.
            g.base = f.base == SIZE_MAX - 1 ? SIZE_MAX : recordEnd - start;
            fixups.push_back(g);
        }
    }
    for (const Fixup& f : fixups) {
        size_t to = 0;
        size_t from = f.base;
        const size_t split = f.label.find('\n');
        const std::string target = f.label.substr(0, split);
        auto it = labels.find(target);
        if (it == labels.end()) {
            number = f.line;
            return fail("unknown label " + target);
        }
        to = it->second;
        if (split != std::string::npos) {
            auto other = labels.find(f.label.substr(split + 1));
            if (other == labels.end()) {
                number = f.line;
                return fail("unknown label " + f.label.substr(split + 1));
            }
            from = other->second;
        }
        ActionPut16At(out, f.at, static_cast<uint32_t>(static_cast<int64_t>(to) - static_cast<int64_t>(from)));
    }
    return true;
}

} // namespace SwfGen
