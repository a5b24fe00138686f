#include "grid_model.h"

#include <algorithm>

#include "cell_editor.h"
#include "solver/number_text.h"
#include "solver/system_texts.h"

namespace {

QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_ - 1; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_ - 1; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
  // Views ask about no cell at all too (Ctrl+C with no current cell): that is
  // no text, not a fault. Any other index must be one of ours.
  if (!index.isValid()) return {};
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const std::string_view text = store_.Text(index.column() + 1, index.row() + 1);
  // Asked only for the cells in view: the cost does not grow with n, nor with
  // a text longer than what is shown.
  if (role == kNotNumberRole)
    return !text.empty() && text.size() <= kShownBytes &&
           ClassifyCell(text, DecimalSeparator()) == CellKind::kNotNumber;
  if (role == kTooLongRole) return text.size() > kShownBytes;
  if (role == Qt::DisplayRole && text.size() > kShownBytes) {
    // Cut at a character's first byte, never inside one.
    size_t end = kShownBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return ToQString(text.substr(0, end)) + QString::fromUtf8("…");
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return ToQString(text);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Horizontal) return section < cols_ - 1 ? ToQString(store_.Text(section + 1, 0)) : QVariant();
  return section < rows_ - 1 ? ToQString(store_.Text(0, section + 1)) : QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
  // A cell text never holds a line break (it would split the cell into several
  // lines of a data file) nor a byte 0 (where a data file's data end). The
  // editor already keeps them out.
  const QByteArray text = CellTextOf(value.toString()).toUtf8();
  const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
  if (editHandler_)
    editHandler_(index.column() + 1, index.row() + 1, view);
  else
    SetText(index.column() + 1, index.row() + 1, view);
  return true;
}

void GridModel::SetText(int col, int row, std::string_view text) {
  if (observer_) {
    const std::string_view before = store_.Text(col, row);
    if (before == text) return;  // nothing changes, nothing to announce or keep
    observer_(col, row, before);
  }
  store_.Set(col, row, text);
  Changed(col, row, col);
}

void GridModel::SetRowTexts(int row, int first, const std::vector<std::string_view>& texts) {
  int changedFirst = -1, changedLast = -1;
  store_.SetRow(row, first, texts, [&](int col, std::string_view before) {
    if (observer_) observer_(col, row, before);
    if (changedFirst < 0) changedFirst = col;
    changedLast = col;
  });
  if (changedFirst >= 0) Changed(changedFirst, row, changedLast);
}

void GridModel::ClearRow(int row) {
  int last = -1;
  store_.ForEachInRow(row, [this, row, &last](int col, std::string_view text) {
    if (observer_) observer_(col, row, text);
    last = col;
  });
  store_.ClearRow(row);
  if (last >= 0) Changed(0, row, last);
}

void GridModel::SetCounts(int cols, int rows) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  if (cols > cols_) {
    beginInsertColumns(QModelIndex(), cols_ - 1, cols - 2);
    cols_ = cols;
    endInsertColumns();
  } else if (cols < cols_) {
    beginRemoveColumns(QModelIndex(), cols - 1, cols_ - 2);
    cols_ = cols;
    endRemoveColumns();
  }
  if (rows > rows_) {
    beginInsertRows(QModelIndex(), rows_ - 1, rows - 2);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows(QModelIndex(), rows - 1, rows_ - 2);
    rows_ = rows;
    endRemoveRows();
  }
}

void GridModel::EndUpdate() {
  if (updateDepth_ == 0 || --updateDepth_ > 0) return;
  if (dataDirty_ && rows_ > 1 && cols_ > 1) emit dataChanged(index(0, 0), index(rows_ - 2, cols_ - 2));
  if (headerDirty_[0] && cols_ > 1) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 2);
  if (headerDirty_[1] && rows_ > 1) emit headerDataChanged(Qt::Vertical, 0, rows_ - 2);
  dataDirty_ = headerDirty_[0] = headerDirty_[1] = false;
}

// Tells the views that cells first..last of `row` changed, or, inside
// BeginUpdate/EndUpdate, notes it for the one refresh at the end.
void GridModel::Changed(int first, int row, int last) {
  if (row >= rows_) return;
  last = std::min(last, cols_ - 1);
  if (first > last) return;
  if (row == 0) {
    if (last < 1) return;  // the corner is never shown
    if (updateDepth_ > 0)
      headerDirty_[0] = true;
    else
      emit headerDataChanged(Qt::Horizontal, std::max(first, 1) - 1, last - 1);
    return;
  }
  if (first == 0) {
    if (updateDepth_ > 0)
      headerDirty_[1] = true;
    else
      emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    first = 1;
  }
  if (first > last) return;
  if (updateDepth_ > 0)
    dataDirty_ = true;
  else
    emit dataChanged(index(row - 1, first - 1), index(row - 1, last - 1));
}
