#include "command_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include "solver/errors.h"

namespace {

// A system error description as the messages show it: trailing spaces, line
// ends and full stops removed.
std::string Describe(QString description) {
  while (!description.isEmpty() &&
         (description.back() == ' ' || description.back() == '\n' || description.back() == '\r' ||
          description.back() == '.'))
    description.chop(1);
  return description.toStdString();
}

std::string Quoted(const QString& path) {
  return "\"" + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdString() + "\"";
}

}  // namespace

// What a dialog's last confirmed use chose, kept on the dialog itself: the
// dialog's own state also changes while the user browses and then cancels.
constexpr const char* kConfirmedPath = "velmoraConfirmedPath";
constexpr const char* kConfirmedFilter = "velmoraConfirmedFilter";

std::optional<QString> RunFileDialog(QFileDialog* dialog, const QString& folder) {
  const QString confirmed = dialog->property(kConfirmedPath).toString();
  const QString filter = dialog->property(kConfirmedFilter).toString();
  if (!filter.isEmpty()) dialog->selectNameFilter(filter);
  if (!folder.isEmpty())
    dialog->setDirectory(folder);
  else if (!confirmed.isEmpty())
    dialog->setDirectory(QFileInfo(confirmed).absolutePath());
  dialog->selectFile(confirmed.isEmpty() ? QString() : QFileInfo(confirmed).fileName());
  const int result = dialog->exec();
  // Return while the name field's completion list is open accepts the dialog
  // but leaves that list on the screen, over the main window.
  for (QCompleter* completer : dialog->findChildren<QCompleter*>())
    if (completer->popup()) completer->popup()->hide();
  if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog->selectedFiles().constFirst();
  dialog->setProperty(kConfirmedPath, chosen);
  dialog->setProperty(kConfirmedFilter, dialog->selectedNameFilter());
  return chosen;
}

namespace {

// Replaces the contents of the existing file `fd` with `bytes` in place, for a
// folder where no new file can be made. The room for the new contents is
// taken first, so a full disk fails before the old contents change; then the
// bytes, the new length and the flush to the disk. The file keeps its inode
// (and so its hard links), its owner, group and mode.
void WriteInPlace(int fd, const QByteArray& bytes) {
  const auto size = static_cast<off_t>(bytes.size());
  if (size > 0 && ::posix_fallocate(fd, 0, size) != 0) throw EWriteError();
  for (off_t done = 0; done < size;) {
    const ssize_t written = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(size - done), done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw EWriteError();
    done += written;
  }
  if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0) throw EWriteError();
}

}  // namespace

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // Unbuffered, so every byte reaches the temporary file inside write(),
  // where a failure shows. A buffered tail (under 16 KB: the whole of a small
  // file) would only be written by commit(), which does not notice that this
  // last write failed and renames the short file over the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    const std::string why = Describe(file.errorString());
    // No new file beside it (a folder the user may not write), but the file
    // itself may be written: in place, its room secured first.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    if (fd < 0) throw EFCreateError("Cannot create file " + Quoted(path) + ". " + why);
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
      throw EFCreateError("Cannot create file " + Quoted(path) + ". " + why);
    WriteInPlace(fd, bytes);
    return;
  }
  // Step 1: every byte written; a full disk can take part of a write.
  for (qsizetype done = 0; done < bytes.size();) {
    const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
    if (written <= 0) throw EWriteError();  // the temporary file goes with `file`
    done += static_cast<qsizetype>(written);
  }
  // Step 2: on the disk before the rename makes it the file; a delayed
  // allocation can still fail here.
  if (::fsync(file.handle()) != 0) throw EWriteError();
  // Step 3: the rename. Until it succeeds the old file stays as it was.
  if (!file.commit()) throw EWriteError();
}
