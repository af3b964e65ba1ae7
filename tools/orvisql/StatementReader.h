// The statement reader of orvisql: turns input lines into SQL statements and
// backslash commands. A statement ends at a ';' that closes a line (and is cut
// there into the statements its top-level ';' separate) or at a line "go"
// (sent whole). A ';' inside a block (BEGIN ... END of a trigger body, CASE
// ... END) belongs to the block, so a compound statement may end its inner
// statements at line ends; BEGIN as a statement's first word starts a
// transaction and opens no block.
#pragma once

#include <string>
#include <vector>

namespace orvisql {

struct TInputItem {
  enum TKind { Statement, Command };
  TKind Kind;
  std::string Text;  // without the closing ';' or "go"; a command line trimmed
  int Line;          // the input line the item started on (1-based)
};

class TStatementReader {
public:
  // Takes one input line (without its line end) and returns the items it
  // completes, in order.
  std::vector<TInputItem> AddLine(const std::string& line);
  // Whether a statement is waiting for its end (the prompt shows it).
  bool Pending() const { return !FText.empty(); }
  // The unfinished statement at the end of the input, if any; it is cleared.
  std::vector<TInputItem> Finish();
  // Drops the unfinished statement (Ctrl-C at the prompt).
  void Discard();

  // The lexical state of SQL text read character by character: quotes,
  // comments and the nesting of blocks, carried from one line to the next.
  class TLexer {
  public:
    enum TEvent {
      Text,          // the character belongs to the statement
      Comment,       // the character is (part of) a comment
      StatementEnd,  // a ';' outside quotes, comments and blocks
    };
    // The event of text[i]; a two-character comment mark moves i past its
    // second character.
    TEvent Take(const std::string& text, size_t& i);
    bool Plain() const { return FState == InPlain; }
    void Reset() { *this = TLexer(); }

  private:
    enum TState { InPlain, InSingleQuote, InDoubleQuote, InLineComment, InBlockComment };
    void EndWord();
    TState FState = InPlain;
    std::string FWord;      // the word being read, in capitals
    bool FFirstWord = true; // the next word is the statement's first
    int FDepth = 0;         // open blocks
  };

private:
  void Split(bool whole, std::vector<TInputItem>& out);
  std::string FText;
  int FStartLine = 0;
  int FLine = 0;
  TLexer FLexer;
};

}  // namespace orvisql
