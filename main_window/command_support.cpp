#include "command_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "errors.h"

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

[[noreturn]] void ThrowOpenError(const QString& path, int error) {
  throw EFOpenError("Cannot open file " + Quoted(path) + ". " + Describe(QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace

std::optional<QString> RunFileDialog(QFileDialog* dialog) {
  const QStringList files = dialog->selectedFiles();
  const QString filter = dialog->selectedNameFilter();
  const QDir folder = dialog->directory();
  if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
    return dialog->selectedFiles().constFirst();
  dialog->setDirectory(folder);
  dialog->selectNameFilter(filter);
  if (!files.isEmpty()) dialog->selectFile(QFileInfo(files.constFirst()).fileName());
  return std::nullopt;
}

QByteArray ReadWholeFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowOpenError(path, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    ThrowOpenError(path, error);
  }
  QByteArray bytes;
  if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<qsizetype>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      ThrowOpenError(path, error);
    }
    bytes.append(buffer, static_cast<qsizetype>(got));
  }
  ::close(fd);
  return bytes;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw EFCreateError("Cannot create file " + Quoted(path) + ". " + Describe(file.errorString()));
  // Without commit() the temporary file is removed and the old file stays.
  if (file.write(bytes) != bytes.size() || !file.commit()) throw EWriteError();
}
