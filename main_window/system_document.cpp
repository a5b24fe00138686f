// The document's changes and its sizing; its history is in
// document_history.cpp.
#include "system_document.h"

#include <QUndoStack>
#include <algorithm>

#include "grid_model.h"
#include "solver/number_text.h"
#include "solver/system_answer.h"
#include "solver/system_texts.h"

namespace {

std::string HeaderText(int col) { return "x(" + FormatInteger(col) + ')'; }
std::string LabelText(int row) { return '(' + FormatInteger(row) + ')'; }

// Many writes to the model shown with one refresh at the end, however the
// scope is left.
class BulkUpdate {
 public:
  explicit BulkUpdate(GridModel* model) : model_(model) { model_->BeginUpdate(); }
  ~BulkUpdate() { model_->EndUpdate(); }
  BulkUpdate(const BulkUpdate&) = delete;
  BulkUpdate& operator=(const BulkUpdate&) = delete;

 private:
  GridModel* model_;
};

}  // namespace

SystemDocument::SystemDocument(QObject* parent)
    : QObject(parent), model_(new GridModel(this)), stack_(std::make_unique<QUndoStack>()) {
  stack_->setUndoLimit(kSteps);
  model_->SetChangeObserver([this](int col, int row, std::string_view before) { Keep(col, row, before); });
  // The cell editor's text going into its cell is a step of its own.
  model_->SetEditHandler([this](int col, int row, std::string_view text) {
    Change step(*this, QString::fromUtf8("Edycja komórki"));
    model_->SetText(col, row, text);
  });
}

SystemDocument::~SystemDocument() {
  // The steps go before the model whose texts they would swap.
  stack_.reset();
}

std::string_view SystemDocument::Text(int col, int row) const { return model_->Store().Text(col, row); }

void SystemDocument::SetUnknowns(int n, const void* control) {
  n = std::clamp(n, kMinUnknowns, kMaxUnknowns);
  // The grid's current cell moves inside first: an open editor writes its
  // text as a step of its own, not as part of this one.
  emit AboutToResize(n + 2, n + 1);
  // The window's first sizing is no change of the user's.
  if (unknowns_ == 0) {
    Size(n);
    return;
  }
  Change step(*this, QString::fromUtf8("Ilość niewiadomych"), control);
  Size(n);
}

// The sizing: the counts, then only the label cells, headers before "=", so an
// old "=" inside the new size gives way to its x(...) header. Data cells stay
// as they are.
void SystemDocument::Size(int n) {
  {
    BulkUpdate update(model_);
    model_->SetCounts(n + 2, n + 1);
    unknowns_ = n;
    for (int i = 1; i <= n; ++i) {
      model_->SetText(i, 0, HeaderText(i));
      model_->SetText(0, i, LabelText(i));
    }
    model_->SetText(n + 1, 0, "=");
  }
  emit UnknownsChanged(n);
}

void SystemDocument::SetText(int col, int row, std::string_view text) {
  Change step(*this, QString::fromUtf8("Edycja komórki"));
  model_->SetText(col, row, text);
}

void SystemDocument::ClearEquations() {
  Change step(*this, QString::fromUtf8("Wyczyść"));
  BulkUpdate update(model_);
  for (int r = 1; r <= unknowns_; ++r) {
    model_->ClearRow(r);
    model_->SetText(r, 0, HeaderText(r));
    model_->SetText(0, r, LabelText(r));
  }
}

void SystemDocument::EmptyBlock(int col1, int row1, int col2, int row2) {
  const int left = std::min(col1, col2), right = std::max(col1, col2);
  const int top = std::min(row1, row2), bottom = std::max(row1, row2);
  if (left < 1 || top < 1) return;
  Change step(*this, QString::fromUtf8("Usuń"));
  BulkUpdate update(model_);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) model_->SetText(c, r, {});
}

void SystemDocument::PasteBlock(int col, int row, const CellBlock& block) {
  Change step(*this, QString::fromUtf8("Wklej"));
  BulkUpdate update(model_);
  for (size_t i = 0; i < block.size() && row + static_cast<int>(i) <= unknowns_; ++i) {
    const std::vector<std::string_view>& fields = block[i];
    for (size_t j = 0; j < fields.size() && col + static_cast<int>(j) <= unknowns_ + 1; ++j)
      model_->SetText(col + static_cast<int>(j), row + static_cast<int>(i), fields[j]);
  }
}

void SystemDocument::WriteSystem(const SystemTexts& texts) {
  Change step(*this, QString::fromUtf8("Wczytaj dane"));
  BulkUpdate update(model_);
  const int n = std::min(texts.Unknowns(), unknowns_);
  std::vector<std::string_view> row(static_cast<size_t>(n) + 1);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n + 1; ++c) row[static_cast<size_t>(c - 1)] = texts.Text(r - 1, c - 1);
    model_->SetRowTexts(r, 1, row);
  }
}

void SystemDocument::KeepComputed(std::shared_ptr<const SystemAnswer> computed) {
  lastComputed_ = std::move(computed);
  computeFailure_.clear();
  emit ComputedChanged();
}

void SystemDocument::KeepComputeFailure(std::string why) {
  lastComputed_ = nullptr;
  computeFailure_ = std::move(why);
  emit ComputedChanged();
}
