// The data file: one cell text per line, n*(n+1) lines, equation by equation.
//
// Reading: CR LF, a lone CR and a lone LF each end one line; LF CR ends two
// (an empty line between). A last line without a line end still counts; a line
// end at the very end adds no empty line. The first byte 0 ends the data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits the bytes into lines by the reading rules. The views point into
// `bytes`, which must outlive them.
std::vector<std::string_view> SplitDataLines(std::string_view bytes);

// How many lines SplitDataLines would give, found without storing them, so a
// file whose count no n allows is refused before any per-line table exists.
//   CountDataLines("1\r\n2\n\r3")  ->  4   ("1", "2", "", "3")
size_t CountDataLines(std::string_view bytes);

// The bytes up to the first byte 0, where the data end.
std::string_view DataPart(std::string_view bytes);

// The texts of the lines numbered `numbers` (from 0, in increasing order), as
// SplitDataLines would give them, found in one pass that stops at the last of
// them and stores no other line. A number past the last line gives "".
//   PickDataLines("1\r\nab\r\n3\n", {1, 2})  ->  "ab", "3"
std::vector<std::string_view> PickDataLines(std::string_view bytes, const std::vector<size_t>& numbers);

// The n in 2..1000 with n*(n+1) == lineCount, or 0 when there is none.
int UnknownsForLineCount(size_t lineCount);

// The bytes of the file at `path`, up to its first byte 0 (where the data end),
// as the window's load command and velmora-solve read a data file. Fails with
// EFOpenError "Cannot open file "<absolute path>". <system description>" when
// it cannot be opened or read (a folder: "Is a directory"; a named pipe, a
// device or a socket, which may never end or never begin: "Not a regular
// file"), and with std::bad_alloc when it does not fit in memory.
//   ReadWholeFile("no/such.txt")  ->  EFOpenError
//     Cannot open file "/home/ala/no/such.txt". No such file or directory
std::string ReadWholeFile(const std::string& path);

// The same from an open descriptor of any kind (standard input may be a pipe);
// `name` is shown as it stands in the error message ("standard input", say).
std::string ReadWholeFile(int fd, const std::string& name);
