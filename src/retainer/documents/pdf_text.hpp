#pragma once
// Text for the PDF invoice's standard fonts (Helvetica, Helvetica-Bold), which show only a basic
// character set: everything is reduced to printable ASCII, wrapped by character count, and the
// HTML fragments of the export view are turned back into plain lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "retainer/documents/library.hpp"

namespace vellamorth::retainer {

// The text in ASCII: line feeds and carriage returns become blanks, ASCII stays as it is, common
// Latin letters lose their accents ("é" -> "e", "ß" -> "ss"), dashes and curly quotes become their
// ASCII forms, €, £ and ¥ their codes; every other character (and every ill-formed UTF-8
// sequence) becomes one "?".
std::string pdf_safe_text(std::string_view text);

// The safe text broken greedily into lines of at most `width` characters at runs of blanks, tabs,
// vertical tabs and form feeds, single blanks between words; a word longer than the width stands
// alone, unbroken. A blank text gives no lines.
std::vector<std::string> wrap_pdf_text(std::string_view text, std::size_t width);

// The lines of an HTML fragment made by html_multiline: entities and "<br />" undone, each line
// made safe; blank lines dropped, the others kept untrimmed.
std::vector<std::string> html_to_plain_lines(std::string_view html);

}  // namespace vellamorth::retainer
