#pragma once

#include <cstddef>
#include <string_view>

// Small scanning helpers the checking steps share. They read LaTeX source as
// text; none of them expands macros.
namespace kestrova::latex::scan {

// True when the character at `pos` is preceded by an odd number of backslashes.
bool isEscaped(std::string_view text, std::size_t pos);

// The end of the line holding `pos` (the position of its '\n', or the size).
std::size_t lineEnd(std::string_view text, std::size_t pos);
// The start of the line holding `pos`.
std::size_t lineStart(std::string_view text, std::size_t pos);

// The position just after the group that opens at text[open] ('{' or '['),
// counting nested braces and skipping escaped ones; npos when it never closes.
std::size_t groupEnd(std::string_view text, std::size_t open);

// The same for an argument read as it stands (an address, a file name): a
// '%' there starts no comment.
std::size_t literalGroupEnd(std::string_view text, std::size_t open);

// The control word starting at text[pos] == '\\': its letters (may be empty).
std::string_view controlWord(std::string_view text, std::size_t pos);

// Skips spaces and tabs, and one line break when it does not end a paragraph.
std::size_t skipSpace(std::string_view text, std::size_t pos);

// Where the body begins (just after \begin{document}) and ends (at
// \end{document}); the whole text when absent.
struct Body {
    std::size_t begin = 0;
    std::size_t end = 0;
};
Body findBody(std::string_view text);

// The first \<word> at or after `from` that is a command (not escaped, not
// part of a longer control word) and not inside a comment; npos when none.
std::size_t findCommand(std::string_view text, std::string_view word, std::size_t from);

// True when the position lies inside a comment: an unescaped '%' precedes it
// on its line.
bool inComment(std::string_view text, std::size_t pos);

// The line counted from 1.
std::size_t lineNumber(std::string_view text, std::size_t pos);

} // namespace kestrova::latex::scan
