// The messages between the window and the exact part's own process
// (exact/exact_report.h). A field is its length in decimal, a colon, then its
// bytes; a message is a tag field followed by its fields. A part of the report
// is one field holding its blocks' fields.
#include <cstring>
#include <stdexcept>

#include "exact/exact_report.h"

namespace {

// A request is decoded only if its first field equals this tag.
constexpr std::string_view kRequestTag = "velmora-exact-report-1";

// Writes one field: the byte count in decimal, then ':', then the bytes. For example, "abc"
// becomes "3:abc" and an empty field becomes "0:".
void Put(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

// Reads fields off the front of a text; a field not (yet) whole is no field.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : rest_(bytes) {}
  // Returns the next field and advances past it. A field that could still grow into a whole one,
  // because its length or its body is incomplete, gives nullopt and consumes nothing; other
  // malformed input throws. "5:hel" gives nullopt, while "5:hello3:abc" gives "hello" and leaves
  // "3:abc".
  std::optional<std::string_view> Next() {
    size_t length = 0, i = 0;
    for (; i < rest_.size() && rest_[i] >= '0' && rest_[i] <= '9'; ++i) {
      // Throws before length·10 + 9 could wrap around size_t.
      if (length > (SIZE_MAX - 9) / 10) throw std::runtime_error("field too long");
      length = length * 10 + static_cast<size_t>(rest_[i] - '0');
    }
    if (i == rest_.size()) return std::nullopt;  // the length goes on
    // A field must start with a digit, and its length must end with ':'.
    if (i == 0 || rest_[i] != ':') throw std::runtime_error("not a field");
    if (rest_.size() - i - 1 < length) return std::nullopt;
    const std::string_view field = rest_.substr(i + 1, length);
    rest_.remove_prefix(i + 1 + length);
    return field;
  }
  long Number() {
    const std::optional<std::string_view> field = Next();
    // Allows at most nine digits, so the value fits in a long even where long has 32 bits. Since
    // only digits pass, the result is never negative.
    if (!field || field->empty() || field->size() > 9) throw std::runtime_error("not a number");
    long value = 0;
    for (const char c : *field) {
      if (c < '0' || c > '9') throw std::runtime_error("not a number");
      value = value * 10 + (c - '0');
    }
    return value;
  }
  // Used while decoding a complete message, where a missing field means the message was cut short.
  std::string_view Required() {
    const std::optional<std::string_view> field = Next();
    if (!field) throw std::runtime_error("cut short");
    return *field;
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// A count of things, each at least one byte long, that the rest must hold.
size_t Count(Fields& fields) {
  // Every counted item takes at least one byte, so a count larger than the bytes left is rejected
  // before any loop runs on it.
  const long count = fields.Number();
  if (static_cast<size_t>(count) > fields.Rest().size()) throw std::runtime_error("count beyond the message");
  return static_cast<size_t>(count);
}

// Field order: the block count, then for each block its kind, followed by its text or, for a
// table, its style, indent, marks and row count. Each row then gives its label, its cell count and
// its cells. DecodeBlocks reads them back in the same order.
std::string EncodeBlocks(const ReportBlocks& report) {
  std::string out;
  Put(out, std::to_string(report.Blocks().size()));
  for (const ReportBlocks::Block& b : report.Blocks()) {
    Put(out, std::to_string(static_cast<int>(b.kind)));
    if (b.kind != ReportBlocks::Block::Kind::kTable) {
      Put(out, b.text);
      continue;
    }
    const ReportTable& t = b.table;
    Put(out, std::to_string(static_cast<int>(t.style)));
    Put(out, t.indent);
    Put(out, t.marks);
    Put(out, std::to_string(t.rows.size()));
    for (size_t r = 0; r < t.rows.size(); ++r) {
      Put(out, t.labels[r]);
      Put(out, std::to_string(t.rows[r].size()));
      for (const std::string& cell : t.rows[r]) Put(out, cell);
    }
  }
  return out;
}

// Fails with std::runtime_error on bytes that are no blocks.
ReportBlocks DecodeBlocks(std::string_view bytes) {
  using Kind = ReportBlocks::Block::Kind;
  Fields fields(bytes);
  ReportBlocks report;
  for (size_t count = Count(fields); count > 0; --count) {
    const long kind = fields.Number();
    // Number never returns a negative value, so only the upper bound of the kind needs checking.
    if (kind > static_cast<long>(Kind::kTable)) throw std::runtime_error("no block");
    ReportBlocks::Block block{static_cast<Kind>(kind), {}, {}};
    if (block.kind != Kind::kTable) {
      block.text = fields.Required();
      report.Add(std::move(block));
      continue;
    }
    ReportTable& t = block.table;
    const long style = fields.Number();
    if (style > static_cast<long>(ReportTable::Style::kColumns)) throw std::runtime_error("no table");
    t.style = static_cast<ReportTable::Style>(style);
    t.indent = fields.Required();
    t.marks = fields.Required();
    const size_t rows = Count(fields);
    // Marks are either absent or exactly one character per row.
    if (!t.marks.empty() && t.marks.size() != rows) throw std::runtime_error("marks and rows differ");
    for (size_t r = 0; r < rows; ++r) {
      t.labels.emplace_back(fields.Required());
      const size_t columns = Count(fields);
      std::vector<std::string>& row = t.rows.emplace_back();
      for (size_t c = 0; c < columns; ++c) row.emplace_back(fields.Required());
    }
    report.Add(std::move(block));
  }
  // Bytes left over mean the part held more than its counted blocks.
  if (!fields.Rest().empty()) throw std::runtime_error("more than the blocks");
  return report;
}

}  // namespace

std::string EncodeReportRequest(const SystemTexts& texts, const ProgramAnswer& answer) {
  std::string out;
  // Reserves room for the typed texts plus an estimate of four bytes of length prefix per cell.
  out.reserve(texts.Bytes() + 4 * static_cast<size_t>(texts.Unknowns()) * static_cast<size_t>(texts.Unknowns() + 1));
  Put(out, kRequestTag);
  Put(out, std::to_string(texts.Unknowns()));
  Put(out, std::string(1, texts.Separator()));
  for (int r = 0; r < texts.Unknowns(); ++r)
    for (int c = 0; c <= texts.Unknowns(); ++c) Put(out, texts.Text(r, c));
  Put(out, std::to_string(static_cast<int>(answer.outcome)));
  Put(out, std::to_string(answer.values.size()));
  for (size_t i = 0; i < answer.values.size(); ++i) {
    // Each value travels as its 10 raw bytes, so the other process receives it bit for bit.
    char bits[10];
    std::memcpy(bits, &answer.values[i], sizeof bits);
    Put(out, std::string_view(bits, sizeof bits));
    // Each value is followed by its shown text, so the two are read back in pairs.
    Put(out, answer.shown[i]);
  }
  return out;
}

// Any malformed or truncated request ends as nullopt, whether it is rejected by a check here or
// throws inside Fields.
std::optional<ReportRequest> DecodeReportRequest(std::string_view bytes) try {
  Fields fields(bytes);
  if (fields.Required() != kRequestTag) return std::nullopt;
  const long n = fields.Number();
  const std::string_view separator = fields.Required();
  // n must lie between 1 and 100000, and the separator must be one byte. Then n rows of n + 1
  // texts follow, each row closed with EndRow.
  if (n < 1 || n > 100000 || separator.size() != 1) return std::nullopt;
  ReportRequest request{SystemTexts(static_cast<int>(n), separator[0]), {}};
  for (long r = 0; r < n; ++r) {
    for (long c = 0; c <= n; ++c) request.texts.Put(static_cast<int>(c), fields.Required());
    request.texts.EndRow();
  }
  const long outcome = fields.Number();
  if (outcome > static_cast<long>(ProgramAnswer::Outcome::kNotSolved)) return std::nullopt;
  request.answer.outcome = static_cast<ProgramAnswer::Outcome>(outcome);
  const long count = fields.Number();
  // There can be no more values than unknowns.
  if (count > n) return std::nullopt;
  for (long i = 0; i < count; ++i) {
    const std::string_view bits = fields.Required();
    if (bits.size() != 10) return std::nullopt;
    Extended value = 0;
    std::memcpy(&value, bits.data(), bits.size());
    request.answer.values.push_back(value);
    request.answer.shown.emplace_back(fields.Required());
  }
  // Trailing bytes reject the whole request.
  if (!fields.Rest().empty()) return std::nullopt;
  return request;
} catch (const std::runtime_error&) {
  return std::nullopt;
}

std::string EncodeStage(ExactControl::Stage stage) {
  std::string out;
  Put(out, "stage");
  Put(out, std::to_string(static_cast<int>(stage)));
  return out;
}

std::string EncodeReport(const ExactReportTexts& report) {
  std::string out;
  Put(out, "report");
  Put(out, EncodeBlocks(report.exact));
  Put(out, EncodeBlocks(report.exactShortened));
  Put(out, EncodeBlocks(report.accuracy));
  Put(out, EncodeBlocks(report.exactSteps));
  return out;
}

std::string EncodeFailure(std::string_view message) {
  std::string out;
  Put(out, "failure");
  Put(out, message);
  return out;
}

// Appends the new bytes to what was left over and decodes every complete message at the front. A
// message split across calls stays in pending_ until its last field arrives. An unknown tag, a bad
// stage or malformed blocks throw.
std::vector<ReportMessage> ReportReader::Feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<ReportMessage> messages;
  std::string_view rest(pending_);
  for (;;) {
    // A message is taken whole or not at all.
    Fields fields(rest);
    const std::optional<std::string_view> tag = fields.Next();
    if (!tag) break;
    ReportMessage message{};
    // Fields per tag: a stage and a failure carry one field each, and a report carries its four
    // parts.
    const size_t count = *tag == "stage" ? 1 : *tag == "report" ? 4 : *tag == "failure" ? 1 : 0;
    if (count == 0) throw std::runtime_error("no message");
    std::vector<std::string_view> parts;
    for (size_t k = 0; k < count; ++k) {
      const std::optional<std::string_view> part = fields.Next();
      if (!part) break;
      parts.push_back(*part);
    }
    // The message is incomplete, so decoding stops and its bytes are kept for the next call.
    if (parts.size() < count) break;
    if (*tag == "stage") {
      message.kind = ReportMessage::Kind::kStage;
      const std::string_view s = parts[0];
      if (s != "0" && s != "1" && s != "2") throw std::runtime_error("no stage");
      // Only "0", "1" or "2" get past the check above, so the digit maps straight to a stage.
      message.stage = static_cast<ExactControl::Stage>(s[0] - '0');
    } else if (*tag == "report") {
      message.kind = ReportMessage::Kind::kReport;
      message.report = {DecodeBlocks(parts[0]), DecodeBlocks(parts[1]), DecodeBlocks(parts[2]),
                        DecodeBlocks(parts[3])};
    } else {
      message.kind = ReportMessage::Kind::kFailure;
      message.failure = std::string(parts[0]);
    }
    messages.push_back(std::move(message));
    rest = fields.Rest();
  }
  // Drops only the bytes of decoded messages. rest is a view into pending_, so pending_ is changed
  // only after the loop.
  pending_.erase(0, pending_.size() - rest.size());
  return messages;
}
