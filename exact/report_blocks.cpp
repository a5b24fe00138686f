#include "exact/report_blocks.h"

#include <algorithm>

namespace {

// A table of more rows than this is shown as its plain layout, in a font of
// one width: a rich-text view lays out a real table of a thousand rows (the
// accuracy table of a thousand unknowns) several times slower than as many
// lines, and the window must not stall that long.
constexpr size_t kMostTableRows = 200;

// Characters, not bytes: the texts are UTF-8.
size_t Width(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Padding(size_t have, size_t want) { return std::string(want > have ? want - have : 0, ' '); }

// The row's label as plain text shows it: its mark first, when there are marks.
std::string MarkedLabel(const ReportTable& t, size_t r) {
  if (t.marks.empty()) return t.labels[r];
  return std::string(1, t.marks[r]).append(" ").append(t.labels[r]);
}

std::string PlainMatrix(const ReportTable& t) {
  std::vector<size_t> widths;
  for (const auto& row : t.rows)
    for (size_t c = 0; c < row.size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], Width(row[c]));
    }
  size_t labelWidth = 0;
  for (size_t r = 0; r < t.rows.size(); ++r) labelWidth = std::max(labelWidth, Width(MarkedLabel(t, r)));
  std::string text;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const std::string label = MarkedLabel(t, r);
    text += t.indent + label + Padding(Width(label), labelWidth) + " ";
    for (size_t c = 0; c < t.rows[r].size(); ++c) {
      text += c + 1 == t.rows[r].size() ? " | " : " ";
      text += Padding(Width(t.rows[r][c]), widths[c]) + t.rows[r][c];
    }
    text += "\n";
  }
  return text;
}

std::string PlainColumns(const ReportTable& t) {
  std::vector<size_t> widths;
  size_t labelWidth = 0;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    labelWidth = std::max(labelWidth, Width(t.labels[r]));
    for (size_t c = 0; c < t.rows[r].size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], Width(t.rows[r][c]));
    }
  }
  std::string text;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    std::string line = t.indent + t.labels[r] + Padding(Width(t.labels[r]), labelWidth);
    for (size_t c = 0; c < t.rows[r].size(); ++c)
      line += "   " + t.rows[r][c] + Padding(Width(t.rows[r][c]), widths[c]);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

void Escaped(std::string& out, std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// Calls visit(line) for each line of a text, without its "\n".
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    visit(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

// An indent of plain text's spaces as a margin.
std::string Margin(size_t spaces) { return std::to_string(spaces * 6) + "px"; }

// Each line a paragraph of its own, its leading spaces its margin; the
// spaces inside are kept (they part a formula from its note). One paragraph
// a line is also what a rich-text view lays out fastest: one paragraph of a
// thousand lines parted by breaks takes it several times as long.
void HtmlLines(std::string& out, std::string_view text) {
  ForEachLine(text, [&](std::string_view line) {
    const size_t spaces = std::min(line.find_first_not_of(' '), line.size());
    line.remove_prefix(spaces);
    if (line.empty()) return;  // the blocks' own margins part them
    out += "<p style=\"margin-top:0; margin-bottom:0; margin-left:" + Margin(spaces) + "; white-space:pre-wrap\">";
    Escaped(out, line);
    out += "</p>\n";
  });
}

// Prose: the lines of each paragraph joined, so that it wraps to the window;
// an empty line parts paragraphs.
void HtmlParagraph(std::string& out, std::string_view text) {
  std::string paragraph;
  auto flush = [&] {
    if (paragraph.empty()) return;
    out += "<p>";
    Escaped(out, paragraph);
    out += "</p>\n";
    paragraph.clear();
  };
  ForEachLine(text, [&](std::string_view line) {
    if (line.find_first_not_of(' ') == std::string_view::npos) {
      flush();
      return;
    }
    if (!paragraph.empty()) paragraph += ' ';
    paragraph += line;
  });
  flush();
}

void HtmlCell(std::string& out, const char* tag, const char* attributes, std::string_view text) {
  out.append("<").append(tag).append(attributes).append(">");
  Escaped(out, text);
  out.append("</").append(tag).append(">");
}

std::string_view Trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A matrix: the pivot row shaded blue and bold, the rows the step changed
// shaded yellow; a thin rule column before the right-hand side.
void HtmlMatrix(std::string& out, const ReportTable& t) {
  out += "<table cellspacing=\"0\" cellpadding=\"3\" style=\"margin-left:" + Margin(Width(t.indent) + 2) +
         "; margin-top:2px; margin-bottom:6px\">\n";
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const char mark = t.marks.empty() ? ' ' : t.marks[r];
    const bool pivot = mark == '>';
    out += mark == '>' ? "<tr bgcolor=\"#dbe7f7\">" : mark == '*' ? "<tr bgcolor=\"#fbf1c7\">" : "<tr>";
    if (!t.marks.empty()) HtmlCell(out, "td", " style=\"color:#666666\"", std::string(1, mark));
    HtmlCell(out, "td", pivot ? " style=\"font-weight:bold\"" : "", Trimmed(t.labels[r]));
    for (size_t c = 0; c < t.rows[r].size(); ++c) {
      if (c + 1 == t.rows[r].size()) out += "<td style=\"color:#999999\">|</td>";
      HtmlCell(out, "td", pivot ? " align=\"right\" style=\"font-weight:bold\"" : " align=\"right\"", t.rows[r][c]);
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
}

void HtmlColumns(std::string& out, const ReportTable& t) {
  out += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse:collapse; "
         "border-color:#bbbbbb; margin-left:" +
         Margin(Width(t.indent)) + "; margin-top:2px; margin-bottom:6px\">\n";
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const char* tag = r == 0 ? "th" : "td";
    out += "<tr>";
    HtmlCell(out, tag, " align=\"left\"", t.labels[r]);
    for (const std::string& cell : t.rows[r]) HtmlCell(out, tag, " align=\"left\"", cell);
    out += "</tr>\n";
  }
  out += "</table>\n";
}

// Lines laid out already, in a font of one width.
void HtmlFixedWidth(std::string& out, std::string_view text) {
  out += "<pre>";
  Escaped(out, text);
  out += "</pre>\n";
}

std::string PlainTable(const ReportTable& t) {
  return t.style == ReportTable::Style::kMatrix ? PlainMatrix(t) : PlainColumns(t);
}

// Text for LaTeX: its special characters escaped, the report's own signs as
// math symbols, control characters dropped, and any other character beyond
// the Latin letters that pdflatex's inputenc reads (U+0180 on) shown as "?".
void LatexEscaped(std::string& out, std::string_view s) {
  static constexpr std::pair<std::string_view, std::string_view> kSigns[] = {
      {"ℓ", "\\ensuremath{\\ell}"},      {"·", "\\ensuremath{\\cdot}"}, {"≈", "\\ensuremath{\\approx}"},
      {"…", "\\ldots{}"},                 {"κ", "\\ensuremath{\\kappa}"}, {"₁", "\\ensuremath{_1}"},
      {"‖", "\\ensuremath{\\|}"},        {"⁻", "\\ensuremath{^-}"},     {"¹", "\\ensuremath{^1}"},
      {"⁴", "\\ensuremath{^4}"},           {"|", "\\textbar{}"},          {"<", "\\textless{}"},
      {">", "\\textgreater{}"},            {"\\", "\\textbackslash{}"}, {"^", "\\textasciicircum{}"},
      {"~", "\\textasciitilde{}"},         {"{", "\\{"},                  {"}", "\\}"},
      {"$", "\\$"},                        {"&", "\\&"},                  {"#", "\\#"},
      {"_", "\\_"},                        {"%", "\\%"},                  {"-", "-{}"},
  };
  int digits = 0;  // in a row: a long integer may break after every tenth
  while (!s.empty()) {
    if (s[0] >= '0' && s[0] <= '9') {
      out += s[0];
      s.remove_prefix(1);
      if (++digits % 10 == 0 && !s.empty() && s[0] >= '0' && s[0] <= '9') out += "\\allowbreak{}";
      continue;
    }
    digits = 0;
    bool replaced = false;
    for (const auto& [sign, latex] : kSigns) {
      if (s.substr(0, sign.size()) != sign) continue;
      out += latex;
      s.remove_prefix(sign.size());
      replaced = true;
      break;
    }
    if (replaced) continue;
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) {
      if (lead >= 0x20 && lead != 0x7F) out += s[0];
      s.remove_prefix(1);
      continue;
    }
    size_t length = 1;  // the character's bytes
    while (length < s.size() && (static_cast<unsigned char>(s[length]) & 0xC0) == 0x80) ++length;
    // Two-byte characters up to U+017F lead with 0xC2..0xC5.
    if (length == 2 && lead >= 0xC2 && lead <= 0xC5)
      out += s.substr(0, 2);
    else
      out += '?';
    s.remove_prefix(length);
  }
}

std::string LatexText(std::string_view s) {
  std::string out;
  LatexEscaped(out, s);
  return out;
}

// A cell: a number in math, so that its minus is a minus; else text.
std::string LatexCell(std::string_view cell) {
  if (!cell.empty() && cell.find_first_not_of("0123456789+-.,/Ee") == std::string_view::npos) {
    std::string math;
    for (const char c : cell)
      math += c == ',' ? std::string("{,}") : c == 'E' || c == 'e' ? "\\mathrm{" + std::string(1, c) + "}" : std::string(1, c);
    return math;
  }
  return "\\text{" + LatexText(cell) + "}";
}

// Each line a paragraph of its own, its leading spaces its indent.
void LatexLines(std::string& out, std::string_view text) {
  ForEachLine(text, [&](std::string_view line) {
    const size_t spaces = std::min(line.find_first_not_of(' '), line.size());
    line.remove_prefix(spaces);
    if (line.empty()) return;
    out += "\\noindent\\hspace*{" + std::to_string(spaces / 2) + "em}";
    LatexEscaped(out, line);
    out += "\\par\n";
  });
}

void LatexParagraph(std::string& out, std::string_view text) {
  ForEachLine(text, [&](std::string_view line) {
    // An empty line ends the paragraph, as in the text.
    if (line.find_first_not_of(' ') != std::string_view::npos) LatexEscaped(out, line);
    out += "\n";
  });
  out += "\n";
}

// A matrix as an array: mark, label, the coefficients right-aligned, a rule,
// the right-hand side. A table of columns: left-aligned, its header ruled off.
// An array wider than the page is scaled down to its width; a long table goes
// in pieces of kLatexRows rows, which the pages may part.
constexpr size_t kLatexRows = 40;

void LatexTable(std::string& out, const ReportTable& t) {
  size_t columns = 0;
  for (const auto& row : t.rows) columns = std::max(columns, row.size());
  const bool matrix = t.style == ReportTable::Style::kMatrix;
  std::string columnTypes = t.marks.empty() ? "l" : "cl";
  for (size_t c = 0; c < columns; ++c) columnTypes += matrix ? (c + 1 == columns ? "|r" : "r") : "l";
  for (size_t r = 0; r < t.rows.size(); ++r) {
    if (r % kLatexRows == 0)
      out += "\\begin{center}\\resizebox{\\ifdim\\width>\\linewidth\\linewidth\\else\\width\\fi}{!}{$\\begin{array}{" +
             columnTypes + "}\n";
    if (!t.marks.empty()) {
      const char mark = t.marks[r];
      out += mark == '>' ? "\\triangleright & " : mark == '*' ? "* & " : " & ";
    }
    out += LatexCell(Trimmed(t.labels[r]));
    for (size_t c = 0; c < columns; ++c) out += " & " + (c < t.rows[r].size() ? LatexCell(t.rows[r][c]) : "");
    out += " \\\\\n";
    if (!matrix && r == 0) out += "\\hline\n";
    if (r + 1 == t.rows.size() || (r + 1) % kLatexRows == 0) out += "\\end{array}$}\\end{center}\n";
  }
}

}  // namespace

ReportBlocks& ReportBlocks::Heading(std::string_view title) {
  return Add({Block::Kind::kHeading, std::string(title), {}});
}

ReportBlocks& ReportBlocks::Subheading(std::string_view title) {
  return Add({Block::Kind::kSubheading, std::string(title), {}});
}

ReportBlocks& ReportBlocks::Lines(std::string_view text) {
  // Lines next to lines are one block.
  if (!blocks_.empty() && blocks_.back().kind == Block::Kind::kLines) {
    blocks_.back().text += text;
    return *this;
  }
  return Add({Block::Kind::kLines, std::string(text), {}});
}

ReportBlocks& ReportBlocks::Paragraph(std::string_view text) {
  return Add({Block::Kind::kParagraph, std::string(text), {}});
}

ReportBlocks& ReportBlocks::Table(ReportTable table) {
  return Add({Block::Kind::kTable, {}, std::move(table)});
}

ReportBlocks& ReportBlocks::Append(const ReportBlocks& more) {
  for (const Block& b : more.blocks_) b.kind == Block::Kind::kLines ? Lines(b.text) : Add(b);
  return *this;
}

ReportBlocks& ReportBlocks::Add(Block block) {
  blocks_.push_back(std::move(block));
  return *this;
}

namespace {

// One layout of the blocks: what each kind of block appends to the output.
struct Layout {
  void (*heading)(std::string& out, std::string_view title);
  void (*subheading)(std::string& out, std::string_view title);
  void (*lines)(std::string& out, std::string_view text);
  void (*paragraph)(std::string& out, std::string_view text);
  void (*table)(std::string& out, const ReportTable& table);
};

std::string LaidOut(const std::vector<ReportBlocks::Block>& blocks, const Layout& layout, std::string out = {}) {
  using Kind = ReportBlocks::Block::Kind;
  for (const ReportBlocks::Block& b : blocks) {
    switch (b.kind) {
      case Kind::kHeading: layout.heading(out, b.text); break;
      case Kind::kSubheading: layout.subheading(out, b.text); break;
      case Kind::kLines: layout.lines(out, b.text); break;
      case Kind::kParagraph: layout.paragraph(out, b.text); break;
      case Kind::kTable: layout.table(out, b.table); break;
    }
  }
  return out;
}

void Append(std::string& out, std::string_view text) { out += text; }

constexpr Layout kPlain{
    [](std::string& out, std::string_view title) {
      out.append(title).append("\n").append(Width(title), '=').append("\n");
    },
    [](std::string& out, std::string_view title) { out.append(title).append("\n"); },
    Append,
    Append,
    [](std::string& out, const ReportTable& t) { out += PlainTable(t); },
};

constexpr Layout kHtml{
    [](std::string& out, std::string_view title) {
      HtmlCell(out, "h2", "", title);
      out += "\n";
    },
    [](std::string& out, std::string_view title) {
      HtmlCell(out, "h3", "", title);
      out += "\n";
    },
    HtmlLines,
    HtmlParagraph,
    [](std::string& out, const ReportTable& t) {
      if (t.rows.size() == 1)
        HtmlLines(out, PlainTable(t));  // a row a step changed: its line costs a fraction of a table
      else if (t.rows.size() > kMostTableRows)
        HtmlFixedWidth(out, PlainTable(t));
      else if (t.style == ReportTable::Style::kMatrix)
        HtmlMatrix(out, t);
      else
        HtmlColumns(out, t);
    },
};

constexpr Layout kLatex{
    [](std::string& out, std::string_view title) { out += "\\section*{" + LatexText(title) + "}\n"; },
    [](std::string& out, std::string_view title) { out += "\\subsection*{" + LatexText(title) + "}\n"; },
    LatexLines,
    LatexParagraph,
    LatexTable,
};

}  // namespace

std::string ReportBlocks::Plain() const { return LaidOut(blocks_, kPlain); }

std::string ReportBlocks::Html() const { return LaidOut(blocks_, kHtml); }

std::string ReportBlocks::Latex(std::string_view title) const {
  std::string preamble =
      "\\documentclass[a4paper]{article}\n"
      "\\usepackage[utf8]{inputenc}\n"
      "\\usepackage[T1]{fontenc}\n"
      "\\usepackage[polish]{babel}\n"
      "\\usepackage{amsmath,amssymb,graphicx}\n"
      "\\usepackage[margin=2cm]{geometry}\n"
      "\\title{" + LatexText(title) + "}\n"
      "\\date{}\n"
      "\\begin{document}\n"
      "\\maketitle\n";
  return LaidOut(blocks_, kLatex, std::move(preamble)) + "\\end{document}\n";
}
