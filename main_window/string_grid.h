// TStringGrid: the coefficient grid, a QTableView over a sparse store of cell
// texts addressed column first, (col, row), both from 0.
//
// Row 0 and column 0 are the fixed cells (headers and equation labels): shown
// as the view's header row and label column, never current, never edited by
// the user. The data cells are columns 1..ColCount()-1 of rows
// 1..RowCount()-1.
//
// Cell texts are byte strings (UTF-8 as typed; files are taken byte for byte).
// The store keeps texts apart from the size: changing ColCount/RowCount never
// adds, removes or alters a text; texts outside the size stay stored and show
// again unchanged when the size grows back. Reading or writing outside the size
// is allowed; an empty text removes the entry.
//
// Selection: a current cell and an anchor; (-1, -1) for both after the focus
// left the grid (OnExit). Tab / Shift+Tab wrap through the data cells and never
// leave the grid. The cell editor writes back to the cell it was opened on.
// With no current cell, the focus coming back picks none; the first key does:
// (1, 1), or the last cell for Shift+Tab, and a typed character or Enter then
// opens the editor. Shift with the arrow keys or a click spans the block from
// the anchor.
//
// Resizing: a count set to its present value does nothing. Otherwise a current
// cell beyond the new size moves onto the nearest cell inside and the block
// collapses onto the current cell (an open editor closes into its cell first).
//
// Example (n = 2, as the window sizes it):
//   grid.SetColCount(4); grid.SetRowCount(3);
//   grid.SetCell(1, 0, "x(1)"); grid.SetCell(3, 1, "7");
//   grid.SetColCount(3);   // column 3 hidden, "7" still stored
//   grid.Cell(3, 1);       // "7"
//
// Blocks of cells travel as text (solver/cell_block.h): PasteBlock writes a
// block into the cells, SelectedText gives the selected block back as text.
//
// The model over the cell store is GridModel (grid_model.h), the look of the
// cells CellDelegate and GridHeader (grid_painting.h), the editor CellEditor
// (cell_editor.h); this class holds the view's rules for keys, the mouse and
// the selection.
#pragma once

#include <QByteArray>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <string_view>


class GridModel;

class TStringGrid : public QTableView {
  Q_OBJECT
 public:
  // Shows `model` (the document's, in the window), or a store of its own.
  explicit TStringGrid(QWidget* parent = nullptr, GridModel* model = nullptr);
  ~TStringGrid() override;

  QByteArray Cell(int col, int row) const;
  // The same text without a copy, for reading many cells; valid until the next
  // change of that row.
  std::string_view CellText(int col, int row) const;
  // Calls visit(col, text) for every stored text of the row, by column, at
  // every column (inside the size or not). The grid must not change meanwhile.
  void ForEachCellInRow(int row, const std::function<void(int col, std::string_view text)>& visit) const;
  void SetCell(int col, int row, const QByteArray& text);
  // Empties every stored text of the row, at every column, inside the size or not.
  void ClearRow(int row);

  int ColCount() const;
  void SetColCount(int count);
  int RowCount() const;
  void SetRowCount(int count);
  // Before the counts become cols x rows: a current cell beyond them moves
  // onto the nearest cell inside, and the block collapses onto the current
  // cell (an open editor writes its text first). Nothing happens when the
  // counts stay as they are, or with no current cell.
  void FitSelection(int cols, int rows);

  // How many non-empty texts are stored, inside the size or not.
  size_t StoredTexts() const;

  // Many SetCell and ClearRow calls between these two are shown with one
  // refresh at the end. Pairs may nest; the outermost EndUpdate refreshes.
  void BeginUpdate();
  void EndUpdate();

  // The anchor becomes (left, top), the current cell (right, bottom); all -1
  // (or any corner off the data cells) leaves the grid with no current cell.
  void SetSelectedBlock(int left, int top, int right, int bottom);
  int CurrentCol() const;  // -1 when there is no current cell
  int CurrentRow() const;
  int AnchorCol() const;  // the corner of the selected block opposite the current cell
  int AnchorRow() const;

  // The selected block (the current cell alone when nothing more is spanned)
  // as text: fields joined by tabs, every row ending with CR LF. Empty when
  // there is no current cell.
  QByteArray SelectedText() const;

  // Closes an open cell editor, writing its text into the cell it was opened on.
  void CommitAndCloseEditor();
  // Closes `editor` without writing its text, then asks for the clipboard's
  // block to be pasted from the current cell (PasteRequested). The editor
  // calls it for Ctrl+V while its text is still the cell's.
  void PasteBlockFromEditor(QWidget* editor);

 signals:
  // The keyboard focus passed from the grid (or its editor) to a control outside it.
  void Exited();
  // Ctrl+V in a cell editor nobody has typed in, with a block of several
  // cells on the clipboard: the window pastes it as its own paste command does.
  void PasteRequested();
  // Delete or Backspace with no editor open: the window empties the current
  // cell or the selected block.
  void DeleteRequested();
  // Enter, F2 or a click would open the editor on a text longer than the
  // editor takes (GridModel::kShownBytes); no editor opened. Typing still
  // replaces the text.
  void TooLongToEdit();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void commitData(QWidget* editor) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  using QTableView::edit;

 private:
  void CloseOpenEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);

  void SetCurrent(const QModelIndex& index);
  void ExtendTo(const QModelIndex& index);
  void OnFocusChanged(QWidget* old, QWidget* now);

  GridModel* model_;  // owned by the view as its child
  // The selected block's fixed corner, in cell coordinates; (-1, -1) with no current cell.
  int anchorCol_ = -1;
  int anchorRow_ = -1;
  // The current cell when a plain left click pressed on it; the editor opens
  // on it when the button comes up.
  QPersistentModelIndex pressedCurrent_;
  // A left press beyond the cells, until its release: it and the moves after
  // it change nothing.
  bool pressedBeyond_ = false;
  // The one editor open, if any. The delegate commits and closes an editor
  // that lost the focus from the event loop, by which time a command may
  // have closed it already: such a late request names an editor that is no
  // longer this one and is dropped.
  QPointer<QWidget> openEditor_;
};

// Brackets a bulk change of the grid (BeginUpdate ... EndUpdate) for a scope,
// so the refresh comes however the scope is left, errors included.
class GridUpdate {
 public:
  explicit GridUpdate(TStringGrid* grid) : grid_(grid) { grid_->BeginUpdate(); }
  ~GridUpdate() { grid_->EndUpdate(); }
  GridUpdate(const GridUpdate&) = delete;
  GridUpdate& operator=(const GridUpdate&) = delete;

 private:
  TStringGrid* grid_;
};
