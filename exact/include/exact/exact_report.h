// The front door of the exact answer: what the window and velmora-solve call.
// It names no FLINT type; FLINT stays inside exact/. Every part of the report
// is a ReportBlocks (exact/report_blocks.h): Plain() for plain text, Html()
// for rich text with real tables.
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
//
// BuildExactReport(texts, answer, control)
//   The exact answer and the accuracy report for a system and the answer the
//   program gave for it (solver/system_answer.h): reads the texts exactly,
//   solves in rational arithmetic, checks the answer and lays out the texts
//   with the texts' own separator (no process-wide state, so any thread may
//   call it). FLINT objects live and die inside it, and FLINT's caches of the
//   calling thread are released before it returns or throws.
//   Out:  `exact`, the exact answer (fractions, or the verdict with the ranks
//         and the general solution); `exactShortened`, the same with long
//         integers cut to their ends; `accuracy`, each unknown's correct
//         digits and the residual of the program's answer; `exactSteps`, for
//         up to kMaxRecordedUnknowns unknowns, the elimination in exact
//         fractions as a textbook writes it. When the integers
//         the texts make would be too long to solve with in reasonable time
//         (over 100,000 digits in one, or 20 million in all), both say so,
//         naming the cell with the longest, and nothing is solved.
//   Fails: EAbort when control says cancel (between stages); std::bad_alloc.
//
// Each part begins with its heading; in plain text it is underlined and the
// lines end in "\n".
//
// Example (the About window's system, x = -25/4, y = -55/8, z = 45/4):
//   Rozwiązanie dokładne
//   ====================
//   Układ ma dokładnie jedno rozwiązanie (rząd macierzy: 3).
//   x[3] = 45/4 = 11.25
//   x[2] = -55/8 = -6.875
//   x[1] = -25/4 = -6.25
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exact/report_blocks.h"
#include "solver/solve_steps.h"
#include "solver/system_answer.h"
#include "solver/system_texts.h"

ReportBlocks SystemText(const SystemTexts& texts);
ReportBlocks StepsText(const SolveRecord& record);
ReportBlocks StepsNotShownText(int n);

// How a caller follows and stops the work. Both may be left empty.
struct ExactControl {
  enum class Stage { Reading, Solving, Checking };
  std::function<void(Stage)> stage;     // called as each stage begins
  std::function<bool()> cancelled;      // asked between stages
  void Enter(Stage s) const;            // EAbort when cancelled, else reports s
};

struct ExactReportTexts {
  ReportBlocks exact;           // whole
  ReportBlocks exactShortened;  // long integers cut to their ends
  ReportBlocks accuracy;
  // The elimination's steps in exact fractions, as a textbook writes them
  // (ℓ = a/p multipliers), for systems of up to kMaxRecordedUnknowns.
  ReportBlocks exactSteps;
};
ExactReportTexts BuildExactReport(const SystemTexts& texts, const ProgramAnswer& answer,
                                  const ExactControl& control = {});

// The exact part in a process of its own (velmora-solve --exact-report), so
// that the window never waits for it and can end it at once. The window
// writes a request to the child's standard input; the child answers on its
// standard output with a message as each stage begins, then the report, or a
// failure. Every field is length-prefixed, so texts travel byte for byte, the
// report's blocks as they are, and the values of the program's answer bit for
// bit.
//
//   EncodeReportRequest(texts, answer)  ->  the request's bytes
//   DecodeReportRequest(bytes)          ->  the texts and the answer; nothing
//                                           for bytes that are no request
//   EncodeStage(stage), EncodeReport(texts), EncodeFailure(message)
//                                       ->  one message of the answer
//   ReportReader::Feed(bytes)           ->  the messages complete so far, in
//                                           order; bytes of a message still
//                                           to come are kept for the next call
std::string EncodeReportRequest(const SystemTexts& texts, const ProgramAnswer& answer);
struct ReportRequest {
  SystemTexts texts;
  ProgramAnswer answer;
};
std::optional<ReportRequest> DecodeReportRequest(std::string_view bytes);

std::string EncodeStage(ExactControl::Stage stage);
std::string EncodeReport(const ExactReportTexts& report);
std::string EncodeFailure(std::string_view message);

struct ReportMessage {
  enum class Kind { kStage, kReport, kFailure };
  Kind kind;
  ExactControl::Stage stage = ExactControl::Stage::Reading;
  ExactReportTexts report;  // kReport
  std::string failure;      // kFailure
};

class ReportReader {
 public:
  // Fails with std::runtime_error when the bytes are no answer at all.
  std::vector<ReportMessage> Feed(std::string_view bytes);

 private:
  std::string pending_;
};
