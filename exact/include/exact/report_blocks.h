// ReportBlocks: the step-by-step report as what it is made of (headings,
// lines, paragraphs, tables) rather than as laid-out text, so that one report
// can be shown as aligned plain text (what "Kopiuj" copies, a .txt file,
// velmora-solve --check) and as rich text with real tables (the window, an
// HTML file, the printout). No Qt and no FLINT here.
//
// The blocks, each with its plain-text form:
//   Heading(title)      the title underlined with "=" (one per character)
//   Subheading(title)   the title on a line of its own ("Krok 2: kolumna 2")
//   Lines(text)         one or more lines, each ending in "\n" and read on its
//                       own (a formula, a row operation, a list); the spaces
//                       a line starts with indent it
//   Paragraph(text)     prose: in plain text as written (its line breaks keep
//                       lines short), in rich text one paragraph that wraps
//   Table(table)        ReportTable below
//
// ReportTable
//   kMatrix:  each row its label (after its mark, when marks are given), each
//             column right-aligned to its widest cell, " | " before the last
//             column (the right-hand side); every line starts with `indent`.
//             Marks, one character a row: '>' the pivot row, '*' a row the
//             step changed, ' ' neither; the rich form shades those rows.
//   kColumns: the first row is the header; columns left-aligned, three spaces
//             apart, trailing spaces dropped.
//   Every row has the same number of cells, and `labels` one label a row.
//
// Plain() -> the whole text, lines ending in "\n".
// Html()  -> an HTML fragment (h2, h3, p, table) of the same content, every
//            text escaped; QTextDocument and browsers both read it. A table
//            of more than 200 rows (the accuracy table of a large system)
//            comes as its plain layout in a <pre>: a rich-text view lays out
//            a real table of a thousand rows too slowly for the window.
//            A table of one row (a row after a step's operation) comes as its
//            plain line: a rich-text view lays out tables slowly.
// Latex(title) -> a whole LaTeX document (pdflatex, with the packages of
//            TeX Live's base and Polish sets): sections for the headings, the
//            matrices as arrays with a rule before the right-hand side and the
//            marks in a column of their own, every text escaped (the report's
//            own signs, ℓ · ≈ … κ₁ ‖ ⁻¹, as their math symbols).
// Blocks(), Add(block)  -> the blocks themselves, for the messages between
//            processes (exact/exact_report.h).
//
// Example:
//   ReportBlocks r;
//   r.Heading("Układ równań").Lines("Tak jak odczytało go ostatnie obliczenie:\n");
//   r.Table({ReportTable::Style::kMatrix, "  ", "", {"(1)", "(2)"}, {{"2", "1", "3"}, {"1", "-1", "0"}}});
//   r.Plain() ==
//     "Układ równań\n============\nTak jak odczytało go ostatnie obliczenie:\n"
//     "  (1) 2  1 | 3\n"
//     "  (2) 1 -1 | 0\n"
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ReportTable {
  enum class Style { kMatrix, kColumns };
  Style style = Style::kMatrix;
  std::string indent;
  std::string marks;  // empty, or one of ' ', '>', '*' a row
  std::vector<std::string> labels;
  std::vector<std::vector<std::string>> rows;
};

class ReportBlocks {
 public:
  struct Block {
    enum class Kind { kHeading, kSubheading, kLines, kParagraph, kTable };
    Kind kind = Kind::kLines;
    std::string text;   // all but tables
    ReportTable table;  // kTable
  };

  ReportBlocks& Heading(std::string_view title);
  ReportBlocks& Subheading(std::string_view title);
  ReportBlocks& Lines(std::string_view text);
  ReportBlocks& Paragraph(std::string_view text);
  ReportBlocks& Table(ReportTable table);
  ReportBlocks& Append(const ReportBlocks& more);
  ReportBlocks& Add(Block block);

  bool Empty() const { return blocks_.empty(); }
  const std::vector<Block>& Blocks() const { return blocks_; }
  bool operator==(const ReportBlocks&) const = default;

  std::string Plain() const;
  std::string Html() const;
  std::string Latex(std::string_view title) const;

 private:
  std::vector<Block> blocks_;
};

inline bool operator==(const ReportTable& a, const ReportTable& b) {
  return a.style == b.style && a.indent == b.indent && a.marks == b.marks && a.labels == b.labels &&
         a.rows == b.rows;
}
inline bool operator==(const ReportBlocks::Block& a, const ReportBlocks::Block& b) {
  return a.kind == b.kind && a.text == b.text && a.table == b.table;
}
