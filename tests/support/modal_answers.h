// Answers to modal windows for widget tests. A modal window runs its own event
// loop, so a test arms an answer before the command that opens the window; the
// answer runs from that loop once the window shows, as a user's click would.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <type_traits>

// Runs `answer` once on the first visible modal window of type W. The watch
// ends by itself after it has answered; delete it (or its `owner`) to end it
// earlier, so no answer outlives the test that armed it.
template <typename W = QWidget>
QPointer<QTimer> WhenModalOpens(std::type_identity_t<std::function<void(W*)>> answer, QObject* owner = nullptr) {
  auto* timer = new QTimer(owner);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* modal = qobject_cast<W*>(QApplication::activeModalWidget()); modal && modal->isVisible()) {
      timer->stop();
      timer->deleteLater();
      answer(modal);
    }
  });
  timer->start();
  return timer;
}

// What a modal window showed before it was answered.
struct SeenModal {
  int windows = 0;  // how many were answered (0 or 1)
  QString kind;     // "message" or "file dialog"
  QString text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;  // a message box's buttons
  QWidget* window = nullptr;
};

// Records a modal window in `seen` and closes it: a message box accepted, a
// file dialog cancelled.
inline void RecordAndClose(QWidget* modal, SeenModal& seen) {
  ++seen.windows;
  seen.window = modal;
  seen.caption = modal->windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    seen.kind = "message";
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = static_cast<int>(box->buttons().size());
    box->accept();
  } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
    seen.kind = "file dialog";
    dialog->reject();
  }
}

// The next modal window of any kind, recorded and closed.
inline QPointer<QTimer> AnswerNextModal(SeenModal& seen, QObject* owner = nullptr) {
  return WhenModalOpens<QWidget>([&seen](QWidget* modal) { RecordAndClose(modal, seen); }, owner);
}

// The next message box, recorded and accepted; other modal windows are left
// to their own answers.
inline QPointer<QTimer> AcceptNextMessage(SeenModal& seen, QObject* owner) {
  return WhenModalOpens<QMessageBox>([&seen](QMessageBox* box) { RecordAndClose(box, seen); }, owner);
}

// Types `path` into a file dialog's name field and accepts it, as its own
// button does.
inline void AcceptWithName(QFileDialog* dialog, const QString& path) {
  // A file the dialog selected in its list (the name it offered, once its
  // folder has loaded) would win over the typed name; typing into the focused
  // field deselects it, but the field may not have the focus yet when the
  // machine is slow.
  if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"))) list->clearSelection();
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(name);
  name->setText(path);
  static_cast<QDialog*>(dialog)->accept();
}

// Answers the next file dialog with `path` typed into its name field, as a
// user would (selectFile() leaves a focused field alone); with an empty path it
// types `typed` (if any) and cancels. `offered` receives the file the dialog
// offered when it opened: its folder and name field, empty for no name.
inline QPointer<QTimer> AnswerFileDialog(const QString& path, QObject* owner, QString* offered = nullptr,
                                         const QString& typed = QString()) {
  return WhenModalOpens<QFileDialog>(
      [path, offered, typed](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        if (offered) *offered = name->text().isEmpty() ? QString() : dialog->directory().filePath(name->text());
        if (path.isEmpty()) {
          if (!typed.isEmpty()) name->setText(typed);
          dialog->reject();
          return;
        }
        AcceptWithName(dialog, path);
      },
      owner);
}
