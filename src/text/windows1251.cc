#include "chatmind/windows1251.hpp"

#include <array>
#include <cstdio>
#include <cstring>

namespace chatmind {
namespace {

constexpr char16_t kNone = 0;
constexpr char16_t kReplacement = 0xFFFD;

// The character of each byte from 0x80 to 0xFF; below 0x80 a byte is its
// own character. 0x98 has none.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    kNone,  0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

// The byte of each character of the Basic Multilingual Plane, found in two
// steps without a branch: the page of the character's high byte, then its
// low byte on that page. A byte of 0 is none, but for U+0000. Windows-1251's
// characters lie on four pages (U+00xx, U+04xx, U+20xx, U+21xx); page 0 is
// the empty one of every other high byte, surrogates included.
struct BytePages {
  std::array<unsigned char, 0x100> page_of;
  std::array<std::array<unsigned char, 0x100>, 5> bytes;
};

constexpr BytePages kBytePages = [] {
  BytePages pages{};
  std::size_t used = 1;
  const auto add = [&](char16_t character, std::size_t byte) {
    unsigned char& page = pages.page_of[character >> 8];
    if (page == 0) page = static_cast<unsigned char>(used++);
    pages.bytes[page][character & 0xFF] = static_cast<unsigned char>(byte);
  };
  for (char16_t character = 0; character < 0x80; ++character) add(character, character);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] != kNone) add(kUpperHalf[i], 0x80 + i);
  }
  return pages;
}();

// The byte of `unit`, 0 for none (and for U+0000).
inline unsigned char ByteOfUnit(char16_t unit) {
  return kBytePages.bytes[kBytePages.page_of[unit >> 8]][unit & 0xFF];
}

// The UTF-8 form of each byte from 0x80 to 0xFF, U+FFFD's for 0x98.
struct Utf8Form {
  char bytes[4];
  std::size_t length;
};

constexpr std::array<Utf8Form, 128> kUtf8Forms = [] {
  std::array<Utf8Form, 128> forms{};
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    const char16_t c = kUpperHalf[i] == kNone ? kReplacement : kUpperHalf[i];
    if (c < 0x800) {
      forms[i] = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))}, 2};
    } else {
      forms[i] = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (c & 0x3F))},
                  3};
    }
  }
  return forms;
}();

// The UTF-16 form of every byte, U+FFFD for 0x98.
constexpr std::array<char16_t, 0x100> kUtf16Forms = [] {
  std::array<char16_t, 0x100> forms{};
  for (std::size_t byte = 0; byte < 0x80; ++byte) forms[byte] = static_cast<char16_t>(byte);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    forms[0x80 + i] = kUpperHalf[i] == kNone ? kReplacement : kUpperHalf[i];
  }
  return forms;
}();

// The code point of the well-formed sequence `sequence`.
char32_t DecodeUtf8(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  char32_t c = sequence.size() == 1 ? lead : lead & (0x7Fu >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    c = (c << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
  }
  return c;
}

// The Windows-1251 byte of `c` beyond ASCII, or -1 when it has none.
int ByteOfCharacter(char32_t c) {
  const unsigned char byte = c < 0x10000 ? ByteOfUnit(static_cast<char16_t>(c)) : 0;
  return byte != 0 ? byte : -1;
}

// Names the character `c`, whose UTF-8 form is `utf8`, that Windows-1251
// lacks.
std::string NoFormMessage(std::string_view utf8, char32_t c) {
  char text[64];
  std::snprintf(text, sizeof text, "\xC2\xAB%.*s\xC2\xBB (U+%04X) has no Windows-1251 form",
                static_cast<int>(utf8.size()), utf8.data(), static_cast<unsigned>(c));
  return text;
}

// Names what at the start of `rest` has no Windows-1251 form: the character
// of its first `length` bytes, or its first byte when `length` is 0.
std::string Describe(std::string_view rest, std::size_t length) {
  if (length > 0) return NoFormMessage(rest.substr(0, length), DecodeUtf8(rest.substr(0, length)));
  char text[64];
  std::snprintf(text, sizeof text, "byte 0x%02X is not valid UTF-8",
                static_cast<unsigned>(static_cast<unsigned char>(rest[0])));
  return text;
}

// The character of the UTF-16 text `utf16` that starts at unit `i`: a pair
// of surrogates makes one, and one alone counts as U+FFFD.
char32_t CharacterAt(std::u16string_view utf16, std::size_t i) {
  const char32_t unit = utf16[i];
  if (unit < 0xD800 || unit >= 0xE000) return unit;
  if (unit < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
    return 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
  }
  return kReplacement;
}

// The UTF-8 form of `c`, a code point up to U+10FFFF that is no surrogate.
std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  // The second byte's range rules out overlong forms, surrogates and code
  // points beyond U+10FFFF.
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

Status AppendWindows1251(std::string_view utf8, std::string& out) {
  // No character takes more bytes in Windows-1251 than in UTF-8.
  const std::size_t start = out.size();
  out.resize(start + utf8.size());
  char* next = out.data() + start;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      *next++ = utf8[i++];
      continue;
    }
    // Two bytes, as Cyrillic letters take, decoded on the spot.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < utf8.size()) {
      const auto trail = static_cast<unsigned char>(utf8[i + 1]);
      const int byte =
          (trail & 0xC0) == 0x80 ? ByteOfCharacter(((lead & 0x1Fu) << 6) | (trail & 0x3Fu)) : -1;
      if (byte >= 0) {
        *next++ = static_cast<char>(byte);
        i += 2;
        continue;
      }
    }
    const std::string_view rest = utf8.substr(i);
    const std::size_t length = Utf8SequenceLength(rest);
    const int byte = length > 0 ? ByteOfCharacter(DecodeUtf8(rest.substr(0, length))) : -1;
    if (byte < 0) {
      out.resize(start);
      return Status::InvalidArgument(Describe(rest, length));
    }
    *next++ = static_cast<char>(byte);
    i += length;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return {};
}

void AppendUtf8(std::string_view text, std::string& out) {
  // Each character is copied whole, four bytes at a time, which leaves room
  // for the widest (three bytes) and the copy's spare one.
  const std::size_t start = out.size();
  out.resize(start + text.size() * 3 + 1);
  char* next = out.data() + start;
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x80) {
      *next++ = byte;
    } else {
      const Utf8Form& form = kUtf8Forms[value - 0x80];
      std::memcpy(next, form.bytes, sizeof form.bytes);
      next += form.length;
    }
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

Status AppendWindows1251(std::u16string_view utf16, std::string& out) {
  // One byte for each unit at most.
  const std::size_t start = out.size();
  out.resize(start + utf16.size());
  char* next = out.data() + start;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    const unsigned char byte = ByteOfUnit(unit);
    // A surrogate is on the empty page, so it lands here too.
    if (byte == 0 && unit != 0) {
      out.resize(start);
      const char32_t c = CharacterAt(utf16, i);
      return Status::InvalidArgument(NoFormMessage(EncodeUtf8(c), c));
    }
    *next++ = static_cast<char>(byte);
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return {};
}

void AppendUtf16(std::string_view text, std::u16string& out) {
  const std::size_t start = out.size();
  out.resize(start + text.size());
  char16_t* next = out.data() + start;
  for (const char byte : text) *next++ = kUtf16Forms[static_cast<unsigned char>(byte)];
}

}  // namespace chatmind
