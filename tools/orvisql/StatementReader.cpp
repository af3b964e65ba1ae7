// Line-by-line statement assembly: quotes, comments, blocks, ';' at line end
// and "go".
#include "StatementReader.h"

#include <cctype>

namespace orvisql {

namespace {

std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Only the whole trimmed line counts, in any case: "Go" does, "go;" does not.
bool IsGo(const std::string& trimmed) {
  return trimmed.size() == 2 && std::tolower(static_cast<unsigned char>(trimmed[0])) == 'g' &&
         std::tolower(static_cast<unsigned char>(trimmed[1])) == 'o';
}

// High-bit bytes count as word characters, so 8-bit words stay whole.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80) != 0;
}

}  // namespace

void TStatementReader::TLexer::EndWord() {
  if (FWord.empty()) return;
  // For "BEGIN TRANSACTION;" the depth stays 0, so its ';' ends it; for "CREATE TRIGGER t ...
  // BEGIN ... END;" it goes to 1, then back to 0 at END, and never below 0.
  if (FWord == "CASE" || (FWord == "BEGIN" && !FFirstWord))
    ++FDepth;
  else if (FWord == "END" && FDepth > 0)
    --FDepth;
  FFirstWord = false;
  FWord.clear();
}

TStatementReader::TLexer::TEvent TStatementReader::TLexer::Take(const std::string& text, size_t& i) {
  const char c = text[i];
  const char next = i + 1 < text.size() ? text[i + 1] : '\0';
  switch (FState) {
    case InPlain:
      if (IsWordChar(c)) {
        FWord += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return Text;
      }
      EndWord();
      if (c == '-' && next == '-') {
        FState = InLineComment;
        ++i;
        return Comment;
      }
      if (c == '/' && next == '*') {
        FState = InBlockComment;
        ++i;
        return Comment;
      }
      if (c == '\'') FState = InSingleQuote;
      if (c == '"') FState = InDoubleQuote;
      // A ';' inside a block is plain text; at depth 0 it ends the statement and makes the next
      // word a first word again.
      if (c == ';' && FDepth == 0) {
        FFirstWord = true;
        return StatementEnd;
      }
      return Text;
    case InSingleQuote:
      if (c == '\'') FState = InPlain;  // a doubled quote reopens at once
      return Text;
    case InDoubleQuote:
      if (c == '"') FState = InPlain;
      return Text;
    case InLineComment:
      if (c != '\n') return Comment;
      FState = InPlain;
      return Text;
    case InBlockComment:
      if (c == '*' && next == '/') {
        FState = InPlain;
        ++i;
      }
      return Comment;
  }
  return Text;
}

std::vector<TInputItem> TStatementReader::AddLine(const std::string& raw) {
  ++FLine;
  std::vector<TInputItem> out;
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string trimmed = Trimmed(line);

  // A backslash command is one line of its own, also in the middle of a
  // statement, which keeps waiting for its end.
  if (FLexer.Plain() && !trimmed.empty() && trimmed[0] == '\\') {
    out.push_back({TInputItem::Command, trimmed, FLine});
    return out;
  }
  if (FLexer.Plain() && IsGo(trimmed)) {
    Split(true, out);
    return out;
  }
  // Blank lines between statements start nothing; inside one, or in an open quote or comment, they
  // are kept.
  if (FText.empty() && trimmed.empty() && FLexer.Plain()) return out;
  if (FText.empty()) FStartLine = FLine;

  // Whether the line's last significant character is a statement's ';'
  // decides whether the line closes the text read so far.
  bool closes = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    switch (FLexer.Take(line, i)) {
      case TLexer::StatementEnd: closes = true; break;
      case TLexer::Text:
        // Later non-space text undoes the close: "select 1; select" stays open, while "select 1;
        // -- done" closes, since comments leave it as it is.
        if (!std::isspace(static_cast<unsigned char>(c))) closes = false;
        break;
      case TLexer::Comment: break;
    }
  }
  // The line's end ends a line comment and a word.
  size_t end = 0;
  const std::string newline = "\n";
  FLexer.Take(newline, end);
  if (!FText.empty()) FText += '\n';
  FText += line;
  if (closes && FLexer.Plain()) Split(false, out);
  return out;
}

void TStatementReader::Split(bool whole, std::vector<TInputItem>& out) {
  std::string text;
  text.swap(FText);
  const int line = FStartLine;
  // The carried lexer starts over, dropping any block depth that a "go" text left unbalanced.
  FLexer.Reset();
  // Comments are left out of what is sent; a piece of comments only is none.
  TLexer lexer;
  std::string piece;
  auto emit = [&] {
    std::string t = Trimmed(piece);
    // Empty pieces are dropped, so "select 1;;" gives one item; every piece carries the text's
    // start line.
    if (!t.empty()) out.push_back({TInputItem::Statement, t, line});
    piece.clear();
  };
  bool inComment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = i;
    switch (lexer.Take(text, i)) {
      case TLexer::Comment:
        if (!inComment) piece += ' ';
        inComment = true;
        continue;
      case TLexer::StatementEnd:
        inComment = false;
        if (!whole) {
          emit();
          continue;
        }
        break;
      case TLexer::Text: inComment = false; break;
    }
    piece += text[at];
  }
  emit();
}

std::vector<TInputItem> TStatementReader::Finish() {
  std::vector<TInputItem> out;
  // The unfinished text is sent whole, as with "go"; comments alone yield no item.
  if (!Trimmed(FText).empty()) Split(true, out);
  Discard();
  return out;
}

void TStatementReader::Discard() {
  FText.clear();
  FLexer.Reset();
}

}  // namespace orvisql
