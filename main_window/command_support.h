// Small helpers the window's commands share: a busy cursor for the length of a
// command, file dialogs that keep their state when cancelled, and the atomic
// whole-file write. (Files are read by the core's ReadWholeFile.)
#pragma once

#include <QByteArray>
#include <QCursor>
#include <QGuiApplication>
#include <QString>
#include <optional>

class QFileDialog;

// Shows the busy cursor while a long command runs.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Runs a file dialog modally, in `folder` (when not empty: the folder of the
// file last loaded or saved) or else in the folder of its own last confirmed
// file, with that file's name and the filter then chosen. Returns the chosen
// file on confirmation; on cancel returns nothing and leaves the dialog's
// remembered file name and filter as they were before it opened.
std::optional<QString> RunFileDialog(QFileDialog* dialog, const QString& folder);

// Replaces `path` with `bytes` through a temporary file in the same folder, so
// a failed write leaves the old file as it was and no temporary behind. When
// no file can be made in the folder but the file itself may be written, its
// contents are replaced in place, the room for them secured before anything
// changes (a full disk still leaves the old contents), and it keeps its hard
// links, group and mode. Fails with EFCreateError when the file cannot be
// created (or written in place) and EWriteError when the bytes cannot all be
// written.
void WriteWholeFile(const QString& path, const QByteArray& bytes);
