// The step-by-step report as plain text, in Polish: the system as read, the
// steps of the elimination, the exact answer and the accuracy of the
// program's answer. Lines end in "\n" and columns are aligned with spaces, so
// the text reads well in any plain-text editor; the window shows it and copies
// it, velmora-solve prints the exact answer and the accuracy report.
//
// SystemText(texts)        the cell texts as a table, one row per equation
//                          (for up to kMaxRecordedUnknowns unknowns; beyond
//                          that one line saying how large the system is)
// StepsText(record)        every pivot choice (the candidates' magnitudes),
//                          exchange, row operation with the row after it,
//                          skipped row, overflow, and the back substitution,
//                          the values written as the result list writes them
//                          (FormatNumber: the process-wide separator, so the
//                          interface thread calls it)
// StepsNotShownText(n)     the steps part for a larger system
// ExactText(solution, separator, length)
//                          each unknown as a fraction in lowest terms and a
//                          decimal of kExactDigits digits ("=" when that is
//                          the whole value, "≈" when not), or the verdict with
//                          the ranks and, for infinitely many solutions, the
//                          free unknowns and the general solution. With
//                          Length::Shortened an integer of more than
//                          kShownDigits digits is cut to its ends around "…"
//                          and its digit count follows the line.
// AccuracyText(report)     a table of the program's answer, the exact one and
//                          the correct digits, the largest residual, and one
//                          sentence telling the user what that means
// Each begins with its heading, underlined.
//
// BuildExactReport(texts, answer, control)
//   The whole exact part in one call, for a worker thread: reads the texts
//   exactly, solves, checks the answer and lays out the texts with the texts'
//   own separator (no process-wide state). FLINT objects live and die inside
//   it, and FLINT's caches of the calling thread are released before it
//   returns or throws. Fails with EAbort when control says cancel (between
//   stages) and with std::bad_alloc.
//
// Example (the About window's system, x = -25/4, y = -55/8, z = 45/4):
//   Rozwiązanie dokładne
//   ====================
//   Układ ma dokładnie jedno rozwiązanie (rząd macierzy: 3).
//   x[3] = 45/4 = 11.25
//   x[2] = -55/8 = -6.875
//   x[1] = -25/4 = -6.25
#pragma once

#include <string>

#include "exact/accuracy.h"
#include "exact/exact_solve.h"
#include "exact/system_texts.h"
#include "solver/solve_steps.h"

std::string SystemText(const SystemTexts& texts);
std::string StepsText(const SolveRecord& record);
std::string StepsNotShownText(int n);

enum class Length { Whole, Shortened };
std::string ExactText(const ExactSolution& solution, char separator, Length length);
std::string AccuracyText(const AccuracyReport& report);

struct ExactReportTexts {
  std::string exact;           // Length::Whole
  std::string exactShortened;  // Length::Shortened
  std::string accuracy;
};
ExactReportTexts BuildExactReport(const SystemTexts& texts, const ProgramAnswer& answer,
                                  const ExactControl& control = {});
