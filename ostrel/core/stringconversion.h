#pragma once
// Text conversions of the middleware: UTF-8, Latin-1 and UTF-16 (char16_t), hexadecimal
// and Base64 text of byte buffers. Every size counts the terminator; every conversion
// into a caller's buffer takes a room that counts the terminator, always terminates a
// room above 0, and writes nothing into a room of 0. Encoders never write a partial
// sequence; decoders stop where a sequence is cut short by the end of the source.

#include <cstddef>
#include <cstdint>

namespace Ostrel {

// Code-page table entries: 0 the system code page (Latin-1 here), 1 UTF-8.
constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageUtf8 = 65001;
uint32_t GetCodePageOfEntry(uint32_t entry);

// The system's code-page conversions. A length of -1 takes the source up to and
// including its terminator. A room of 0 asks for the size; a room that is too small
// gives 0. UTF-8 decoding turns bad sequences into U+FFFD and four-byte sequences into
// surrogate pairs; encoding to Latin-1 turns units above 0xFF into '?'.
int32_t MultiByteToWideChar(uint32_t codePage, const char* source, int32_t length, char16_t* destination,
                            int32_t room);
int32_t WideCharToMultiByte(uint32_t codePage, const char16_t* source, int32_t length, char* destination,
                            int32_t room);

uint32_t GetLatin1ToUtf8Size(const char* latin1);
uint32_t GetWorstCaseUtf8Size(const char* latin1);
uint32_t GetUnicodeToUtf8Size(const char16_t* text);
uint32_t GetNeededWideCharBufferSize(const char* utf8);
uint32_t GetMultiByteToWideCharSize(uint32_t entry, const char* text);
uint32_t GetWideCharToMultiByteSize(uint32_t entry, const char16_t* text);

// Each returns the bytes or units written (terminator not counted); Utf8ToUnicode
// returns the number of lead bytes read.
uint32_t Latin1ToUtf8(const char* source, char* destination, uint32_t room);
uint32_t UnicodeToUtf8(const char16_t* source, char* destination, uint32_t room);
uint32_t Utf8ToLatin1(const char* source, char* destination, uint32_t room);
uint32_t Utf8ToUnicode(const char* source, char16_t* destination, uint32_t room);
uint32_t UnicodeToMultiByte(uint32_t entry, const char16_t* source, char* destination, uint32_t room);
uint32_t UnicodeToAnsi(const char16_t* source, char* destination, uint32_t room);

// Into new middleware string buffers (release with FreeConvertedString); false when
// memory runs out (out is then none).
bool Latin1ToUtf8(const char* source, char** out);
bool UnicodeToUtf8(const char16_t* source, char** out);
bool Utf8ToUnicode(const char* source, char16_t** out);
// Copies and returns the byte just past the source's terminator (for packed lists).
const char* CopyString(const char* source, char** out);
const char* CopyString(const char* source, char* destination);
void FreeConvertedString(void* text);

// Hexadecimal text.
bool BytesToHex(const uint8_t* bytes, uint32_t count, char* text, uint32_t room);
uint32_t BytesToHexText(const uint8_t* bytes, uint32_t count, char* text);
uint32_t BytesToHexText(const uint8_t* bytes, uint32_t count, char16_t* text);
// Upper-case digits only; false (nothing written) when the room is below half the length.
bool HexToBytes(const char* text, uint8_t* bytes, uint32_t room);
// 'A'-'F' give 10-15, anything else its code minus '0' (so bad text decodes to wrong
// bytes: readers of outside text check it with IsHexText first).
uint32_t HexDigitValue(char digit);
uint32_t HexDigitValue(char16_t digit);
void HexToBytesCount(const char* text, uint8_t* bytes, uint32_t count);
void HexToBytesCount(const char16_t* text, uint8_t* bytes, uint32_t count);
// True when the text is an even number of digits '0'-'9', 'A'-'F' (and 'a'-'f' when
// lowerCase is allowed).
bool IsHexText(const char* text, size_t length, bool allowLowerCase);

// Base64 (RFC 4648 alphabet, '=' padding). With text, writes the encoding and a
// terminator; a size given beside the text is its room, and a room below the needed
// size writes nothing. With only size, stores (count / 3 + 1) * 4 + 1.
bool Base64Encode(const uint8_t* bytes, uint32_t count, char* text, uint32_t* size);

} // namespace Ostrel
