// Text between the terminal and the database: the database holds 8-bit text
// in the ANSI code page (Windows-1252), the terminal reads and writes UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace orvisql {

// What stands for the part of a value that is not shown.
inline constexpr const char* CutMarker = "...";

// ANSI text as UTF-8, control characters as \n, \t, \xNN, cut after maxChars
// characters with CutMarker.
std::string DisplayText(const std::string& ansi, size_t maxChars);
// Bytes as 0x... hex, cut after maxBytes bytes with CutMarker and the size.
std::string DisplayBytes(const std::string& bytes, size_t maxBytes);
// Characters a UTF-8 text takes on the screen (one per code point).
size_t DisplayWidth(const std::string& utf8);
// Typed or scripted UTF-8 text in the ANSI code page. Bytes that do not form
// UTF-8 are taken as ANSI already; a character the code page lacks raises
// EUsage naming it, since storing a stand-in would change the data.
std::string InputText(const std::string& utf8);

}  // namespace orvisql
