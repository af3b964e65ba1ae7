// Windows-1252 to UTF-8 for the screen, and back for what is typed.
#include "TerminalText.h"

#include <cstdint>
#include <cstdio>

#include "Usage.h"

namespace orvisql {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
const char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes up to three bytes, enough for the code points passed here (table entries and bytes up to
// 0xFF): 0xE9 becomes C3 A9, and 0x2000 becomes E2 80 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Hex(unsigned char c) {
  char b[3];
  std::snprintf(b, sizeof b, "%02x", c);
  return b;
}

// The code point of the UTF-8 sequence at text[i] and its length; length 0
// when the bytes there are no well-formed sequence.
char32_t DecodeUtf8(const std::string& text, size_t i, size_t& length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t n;
  char32_t c;
  // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and up would pass
  // U+10FFFF, so they fall to the else, like stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    c = lead & 0x07;
  } else {
    length = 0;
    return 0;
  }
  // A sequence cut short by the text's end is malformed too.
  if (i + n > text.size()) {
    length = 0;
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      length = 0;
      return 0;
    }
    // Each continuation byte adds its low six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and code points past Unicode are no UTF-8.
  const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
  if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    length = 0;
    return 0;
  }
  length = n;
  return c;
}

// The code page's byte for a code point, or -1.
int AnsiByteOf(char32_t c) {
  // Below 0x80 and from 0xA0 to 0xFF the code point and the byte are the same; only 0x80..0x9F
  // needs the table, which is searched linearly for the code point.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int k = 0; k < 32; ++k)
    if (Cp1252High[k] != 0 && Cp1252High[k] == c) return 0x80 + k;
  return -1;
}

}  // namespace

std::string DisplayText(const std::string& ansi, size_t maxChars) {
  std::string out;
  size_t shown = 0;
  for (size_t i = 0; i < ansi.size(); ++i) {
    // The check comes before each byte, so the marker shows only when bytes remain: "abcd" with
    // maxChars 3 gives "abc...", while "abc" gives "abc".
    if (shown == maxChars) {
      out += CutMarker;
      break;
    }
    unsigned char c = static_cast<unsigned char>(ansi[i]);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F) out += "\\x" + Hex(c);
    else if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0xA0) {
      char16_t u = Cp1252High[c - 0x80];
      if (u != 0) AppendUtf8(out, u);
      else out += "\\x" + Hex(c);
    } else {
      AppendUtf8(out, c);  // Latin-1 and Windows-1252 agree from 0xA0 on
    }
    // An escape counts as one shown character, however many bytes it writes.
    ++shown;
  }
  return out;
}

std::string DisplayBytes(const std::string& bytes, size_t maxBytes) {
  std::string out = "0x";
  // Bytes 01 FF with maxBytes 1 give "0x01... (2 bytes)"; an empty value gives "0x".
  for (size_t i = 0; i < bytes.size() && i < maxBytes; ++i) out += Hex(static_cast<unsigned char>(bytes[i]));
  if (bytes.size() > maxBytes) out += std::string(CutMarker) + " (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

size_t DisplayWidth(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string InputText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    size_t length = 0;
    const char32_t c = b < 0x80 ? b : DecodeUtf8(utf8, i, length);
    // ASCII bytes, and bytes that start no well-formed sequence, are copied one by one as ANSI
    // bytes.
    if (b < 0x80 || length == 0) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const int ansi = AnsiByteOf(c);
    if (ansi < 0) {
      char name[16];
      // At least four uppercase hex digits, as in the usual U+ notation.
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
      throw EUsage(std::string("the character ") + utf8.substr(i, length) + " (" + name +
                   ") has no place in the database's code page (Windows-1252)");
    }
    out += static_cast<char>(ansi);
    i += length;
  }
  return out;
}

}  // namespace orvisql
