// Our own ways of moving cells in and out beyond the files: copying and
// pasting blocks of cells through the clipboard, and a data file dropped on
// the window.
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>

#include "application.h"
#include "grid_model.h"
#include "solver/cell_block.h"
#include "string_grid.h"
#include "system_document.h"
#include "tform1.h"

namespace {

// The file a drag carries when it carries exactly one and that one is local;
// empty otherwise.
QString DraggedFile(const QMimeData* data) {
  const QList<QUrl> urls = data->urls();
  return urls.size() == 1 && urls.front().isLocalFile() ? urls.front().toLocalFile() : QString();
}

// Takes a drag of one local file as a copy, so the program it comes from
// never removes its file; any other drag is refused.
void AcceptFileDrag(QDragMoveEvent* event) {
  if (DraggedFile(event->mimeData()).isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// The widest row of a block.
size_t BlockWidth(const CellBlock& block) {
  size_t width = 0;
  for (const auto& fields : block) width = std::max(width, fields.size());
  return width;
}

}  // namespace

void TForm1::CopyItemClick(QObject*) {
  // A text longer than a cell shows is not copied: the clipboard would hold
  // hundreds of megabytes, and the other program lay them all out.
  for (int r = std::min(StringGrid1->AnchorRow(), StringGrid1->CurrentRow());
       r >= 1 && r <= std::max(StringGrid1->AnchorRow(), StringGrid1->CurrentRow()); ++r)
    for (int c = std::min(StringGrid1->AnchorCol(), StringGrid1->CurrentCol());
         c >= 1 && c <= std::max(StringGrid1->AnchorCol(), StringGrid1->CurrentCol()); ++c)
      if (Document->Text(c, r).size() > GridModel::kShownBytes) {
        ShowMessage(QString::fromUtf8("Tekst komórki w kolumnie %1, w równaniu (%2) ma ponad %3 znaków: jest za "
                                      "długi, by go skopiować.")
                        .arg(c <= UnknownCount() ? QStringLiteral("x(%1)").arg(c) : QStringLiteral("="))
                        .arg(r)
                        .arg(GridModel::kShownBytes),
                    QStringLiteral("Informacja"), Icon::Warning);
        return;
      }
  const QByteArray text = StringGrid1->SelectedText();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
}

void TForm1::PasteItemClick(QObject* Sender) {
  // A byte 0 never enters a cell: a saved file's data would end there.
  const QByteArray text = QGuiApplication::clipboard()->text().remove(QChar(0)).toUtf8();
  const CellBlock block = SplitCellBlock(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  if (block.empty()) return;

  SystemDocument::Change step(*Document, QString::fromUtf8("Wklej"));
  // Step 1: with no current cell, (1, 1) becomes current, as it does for the
  // first key pressed in the grid.
  if (StringGrid1->CurrentCol() < 0) StringGrid1->SetSelectedBlock(1, 1, 1, 1);
  const int col = StringGrid1->CurrentCol();
  const int row = StringGrid1->CurrentRow();

  // Step 2: a whole system (m rows of m + 1 fields) pasted at (1, 1) sets n
  // to m first, through the scroll bar as the load command does.
  const size_t m = block.size();
  if (col == 1 && row == 1 && m >= size_t{SystemDocument::kMinUnknowns} && m <= size_t{SystemDocument::kMaxUnknowns} &&
      BlockWidth(block) == m + 1) {
    ScrollBar1->setValue(static_cast<int>(m));
    ScrollBar1Change(Sender);
  }

  // Step 3: the fields go in as they stand; whatever falls outside the live
  // area is left out.
  Document->PasteBlock(col, row, block);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrag(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrag(event); }

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = DraggedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // An open cell editor writes its text now, as it does when the load
  // command's dialog takes the focus, so it cannot overwrite a loaded cell
  // later. The load itself runs once the drop has been answered, so the
  // program the file came from is not kept waiting while a message is open;
  // its errors reach the event loop's display as the load command's do.
  StringGrid1->CommitAndCloseEditor();
  QMetaObject::invokeMethod(this, TApplication::Guarded([this, path] { LoadDataFile(this, path); }),
                            Qt::QueuedConnection);
}
