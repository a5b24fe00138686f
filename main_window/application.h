// TApplication: the application object. It carries the title "Velmora", the
// version and the icon, reads the decimal separator from the regional
// settings, and is the event loop's last line for errors: an exception that
// escapes the handling of an event is shown here and the program goes on.
//
//   EAbort                 dropped without a word
//   Exception              a modal box captioned "Velmora" with the message,
//                          full stop added by WithFullStop(), the error icon
//                          and one OK button; after EOverflow the x87 control
//                          word is put back to extended precision, nearest
//   std::bad_alloc         the program's own out-of-memory box: "Zbyt duży
//                          rozmiar tablicy", caption "Błąd", the error icon
//   other std::exception   shown the same way with its what() text
//   anything else          shown the same way with an empty text
// Nothing else is reset: the windows and their data stay as they were.
#pragma once

#include <QApplication>
#include <string>
#include <type_traits>

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The title: the caption of the error box, and the name the desktop shows.
  static QString Title();

  // The error box of the event loop, for `message` as it is (no full stop added).
  static void ShowException(const std::string& message);

  // Shows the exception being handled as the event loop shows one that
  // escapes a handler: EAbort silently dropped, any other in the error box.
  // Call only from inside a catch block.
  static void ShowCurrentException();

  // Wraps a handler for connect(): an exception it raises is shown at once by
  // ShowCurrentException instead of unwinding through Qt's own frames, which
  // are not built to release what they hold when an exception passes.
  template <typename Handler>
  static auto Guarded(Handler handler) {
    return [handler] {
      try {
        handler();
      } catch (...) {
        ShowCurrentException();
      }
    };
  }

  // connect() with the same boundary around `handler`, which takes the
  // signal's arguments or none.
  template <typename Sender, typename Signal, typename Handler>
  static QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, const QObject* context,
                                                Handler handler) {
    return QObject::connect(sender, signal, context, [handler](const auto&... args) {
      try {
        if constexpr (std::is_invocable_v<Handler, decltype(args)...>)
          handler(args...);
        else
          handler();
      } catch (...) {
        ShowCurrentException();
      }
    });
  }

 protected:
  bool event(QEvent* event) override;

 private:
  void LoadQtTranslations();
};

// Takes the decimal separator from the system's regional settings.
void ReadDecimalSeparator();
