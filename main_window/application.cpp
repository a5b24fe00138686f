#include "application.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <new>

#include "solver/errors.h"
#include "solver/float_env.h"
#include "solver/messages.h"
#include "solver/number_text.h"
#include "velmora_pictures.h"

void ReadDecimalSeparator() {
  SetDecimalSeparator(SeparatorFromSetting(QLocale::system().decimalPoint().toStdString()));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The application name, not the display name: Qt would append a display
  // name to every window caption.
  setApplicationName(Title());
  setApplicationVersion(QStringLiteral(VELMORA_VERSION));
  setDesktopFileName(QString::fromLatin1(VelmoraDesktopId));
  setWindowIcon(ApplicationIcon());
  ReadDecimalSeparator();
  UseExtendedPrecision();
  LoadQtTranslations();
}

void TApplication::LoadQtTranslations() {
  // The program speaks Polish whatever the locale, so Qt's own texts (the
  // file dialogs, message-box buttons, the editors' context menus) do too.
  // Without the file Qt's texts stay English and the program runs as before.
  auto* translator = new QTranslator(this);
  if (translator->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(translator);
  else
    delete translator;
}

QString TApplication::Title() { return QStringLiteral("Velmora"); }

void TApplication::ShowException(const std::string& message) {
  QWidget* owner = activeModalWidget() ? activeModalWidget() : activeWindow();
  QMessageBox box(QMessageBox::Critical, Title(), QString::fromStdString(message), QMessageBox::Ok, owner);
  box.exec();
}

void TApplication::ShowCurrentException() {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const EOverflow& e) {
    RestoreAfterFloatError();
    ShowException(WithFullStop(e.Message()));
  } catch (const Exception& e) {
    ShowException(WithFullStop(e.Message()));
  } catch (const std::bad_alloc&) {
    // Out of memory is the program's own error, the one the arrays give. If
    // even the box does not fit, the message goes to the standard error.
    try {
      QWidget* owner = activeModalWidget() ? activeModalWidget() : activeWindow();
      QMessageBox box(QMessageBox::Critical, QString::fromUtf8("Błąd"), QString::fromUtf8(kNoMemoryMessage),
                      QMessageBox::Ok, owner);
      box.exec();
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "%s\n", kNoMemoryMessage);
    }
  } catch (const std::exception& e) {
    ShowException(WithFullStop(e.what()));
  } catch (...) {
    ShowException(std::string());
  }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
  }
  return false;
}

bool TApplication::event(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
  return QApplication::event(event);
}
