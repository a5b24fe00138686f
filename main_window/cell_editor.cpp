#include "cell_editor.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>
#include <algorithm>
#include <limits>

#include "solver/cell_block.h"

namespace {

// What a cell cannot keep: a line break, or a byte 0 (where a data file ends).
bool HasLineBreakOrZero(const QString& text) {
  return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

// The line edit asks its validator after every change, with the whole new
// text. The inserted part is what lies between the stretches that the text
// before the change shares with the new one at both ends; of it only the first
// line stays, without byte 0s. The shared stretches hold neither, since the
// text before held none.
class SingleLineValidator : public QValidator {
 public:
  explicit SingleLineValidator(QLineEdit* editor) : QValidator(editor), before_(editor->text()) {
    connect(editor, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
  }

  State validate(QString& input, int& pos) const override {
    if (!HasLineBreakOrZero(input)) return Acceptable;
    const qsizetype most = std::min(input.size(), before_.size());
    qsizetype head = 0;
    while (head < most && input[head] == before_[head]) ++head;
    qsizetype tail = 0;
    while (tail < most - head && input[input.size() - 1 - tail] == before_[before_.size() - 1 - tail]) ++tail;
    const QString inserted = CellTextOf(input.mid(head, input.size() - head - tail));
    input = input.left(head) + inserted + input.right(tail);
    pos = static_cast<int>(head + inserted.size());
    return Acceptable;
  }

 private:
  QString before_;
};

}  // namespace

QString FirstLine(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == u'\n' || text[i] == u'\r') return text.left(i);
  return text;
}

QString CellTextOf(const QString& text) { return FirstLine(text).remove(QChar(0)); }

CellEditor::CellEditor(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setMaxLength(std::numeric_limits<int>::max());
  setValidator(new SingleLineValidator(this));
  connect(this, &QLineEdit::textEdited, this, [this] { changed_ = true; });
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    Paste();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CellEditor::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's Paste does what Ctrl+V does, once the menu is gone: a block
  // paste closes this editor.
  QMenu* menu = createStandardContextMenu();
  if (auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
    disconnect(paste, &QAction::triggered, nullptr, nullptr);
    connect(paste, &QAction::triggered, this, &CellEditor::Paste, Qt::QueuedConnection);
  }
  menu->exec(event->globalPos());
  delete menu;
}

void CellEditor::Paste() {
  if (isReadOnly()) return;
  const QString text = QGuiApplication::clipboard()->text();
  if (!changed_ && HoldsSeveralCells(text.toStdString())) {
    emit BlockPasteRequested();
    return;
  }
  // insert() goes through the validator, which keeps the first line.
  if (!text.isEmpty() || hasSelectedText()) insert(text);
}
