// GridModel: the grid's table model over its cell store.
//
// Model index (r, c) is cell (c + 1, r + 1): row 0 and column 0 of the store
// are the fixed cells, given to the view as header data. Counts include the
// fixed row and column. data() only looks and never creates a cell.
//
// Changes are announced to the view cell by cell, or, between BeginUpdate and
// EndUpdate (which nest), once for everything at the outermost EndUpdate.
// Texts outside the size are stored but announced to nobody, as nobody sees
// them.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string_view>
#include <vector>

#include "cell_store.h"

class GridModel : public QAbstractTableModel {
 public:
  // The role under which data() tells whether a data cell holds a text that
  // is not empty and no number, which Compute counts as 0 (a bool).
  static constexpr int kNotNumberRole = Qt::UserRole + 1;
  // The most of a cell's text that is shown (DisplayRole) or judged: a longer
  // text shows its first kShownBytes bytes and "…", so drawing and tooltips
  // cost what they show. The text itself stays whole (EditRole, the store).
  static constexpr size_t kShownBytes = 10000;
  // The role under which data() tells whether a data cell's text is longer
  // than that (a bool).
  static constexpr int kTooLongRole = Qt::UserRole + 2;

  explicit GridModel(QObject* parent) : QAbstractTableModel(parent) {}

  CellStore& Store() { return store_; }
  const CellStore& Store() const { return store_; }
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The editor's text; a line break and whatever follows it is left out.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  void SetText(int col, int row, std::string_view text);
  // SetText(first + k, row, texts[k]) for every k, in one pass over the row.
  void SetRowTexts(int row, int first, const std::vector<std::string_view>& texts);
  void ClearRow(int row);
  // Both counts stay at least 1.
  void SetCounts(int cols, int rows);

  void BeginUpdate() { ++updateDepth_; }
  void EndUpdate();

  // Called with a cell's text just before a write or a row clear replaces it
  // (for a clear, once for every text of the row); the history keeps these.
  using ChangeObserver = std::function<void(int col, int row, std::string_view before)>;
  void SetChangeObserver(ChangeObserver observer) { observer_ = std::move(observer); }
  // Where the editor's text goes (setData) instead of straight into the store:
  // the document, which makes it a step of its history.
  using EditHandler = std::function<void(int col, int row, std::string_view text)>;
  void SetEditHandler(EditHandler handler) { editHandler_ = std::move(handler); }

 private:
  void Changed(int first, int row, int last);

  CellStore store_;
  ChangeObserver observer_;
  EditHandler editHandler_;
  int cols_ = 1;
  int rows_ = 1;
  int updateDepth_ = 0;
  bool dataDirty_ = false;
  bool headerDirty_[2] = {false, false};
};
