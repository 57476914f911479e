// A diagnostic line as it may reach a terminal: what came from a server in it cannot retitle, clear or
// flood the user's terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tokbell {

// Longer than any diagnostic of ours; past it the line is cut and ends in an ellipsis.
inline constexpr std::size_t kPrintableLineLength = 500;

// `text` with every unseen character (isUnseen()) written as an escape ("\x1B", "\u2028") and every byte that
// is not UTF-8 as "\xFF", cut after kPrintableLineLength characters with "…". An escape is never split.
std::string printableLine(std::string_view text);

}  // namespace tokbell
