// CellEditor: the grid's in-place editor, one line of any length.
//
// A cell text never holds a line break (LF or CR): it would become several
// lines of a data file, which then loads as another system. Nor a byte 0,
// where a data file's data end. Whatever way a text comes in (Ctrl+V, the
// context menu, the middle button's selection paste, a drop, an input method),
// only the first line of what was inserted stays, as in a single-line edit
// box, and its byte 0s go.
//
// Ctrl+V (or Shift+Insert, or the context menu's Paste) while the text is still
// the one the editor opened with, with a block of several cells on the
// clipboard (a tab anywhere, or a line break before its last line end), inserts
// nothing and asks for the block to be pasted into the grid instead
// (BlockPasteRequested), as Ctrl+V does with the editor closed.
//
//   opened on "-1", clipboard "1\t2\r\n3\t4\r\n", Ctrl+V  ->  BlockPasteRequested
//   typed "5", clipboard "7\n8\n", Ctrl+V                 ->  text "57"
#pragma once

#include <QLineEdit>
#include <QString>

// The text up to its first line break (LF or CR); all of it when it has none.
QString FirstLine(const QString& text);
// What a cell keeps of a text: its first line, without byte 0s.
QString CellTextOf(const QString& text);

class CellEditor : public QLineEdit {
  Q_OBJECT
 public:
  explicit CellEditor(QWidget* parent);

  // The text has just been set from the cell: nothing typed into it yet.
  void MarkUnchanged() { changed_ = false; }

 signals:
  void BlockPasteRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Paste();

  bool changed_ = false;
};
