// TForm1: the main window. Its members are the controls and the handlers
// (named component plus event, each taking the sender). The system being
// edited, with n, the history and the last computation, is the document's
// (system_document.h): the handlers are short adapters between the controls
// and it.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "application.h"
#include "solver/extended.h"

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QToolButton;
class SystemDocument;
class SolutionWindow;
class TStringGrid;

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // `velmora FILE`: loads the data file at `path` as the load command loads
  // the file chosen in its dialog, once the event loop runs, so its checks and
  // messages come with the window shown. Errors reach the event loop's display.
  void OpenDataFileAtStart(const QString& path);

  // The system being edited; a child of the window.
  SystemDocument* Document;

  // Controls and components, in the order they are declared by the form.
  TStringGrid* StringGrid1;
  QPushButton* Button1;
  QScrollBar* ScrollBar1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label4;
  QLabel* Label5;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;
  QMenu* PopupMenu1;
  QMenu* PopupMenu2;
  QAction* Wczytajdanedoukadurwna1;
  QAction* Zapiszdaneukadurwna1;
  QAction* Doschowka1;
  QAction* Zapiszwynik1;
  QAction* Wyczy1;
  // The menus' pictures, 16 x 16: 0 load, 1 save, 2 clear, 3 copy to clipboard.
  QList<QIcon> ImageList1;
  QPlainTextEdit* Memo1;

  // Our own commands and keys beyond the form: "Kopiuj" and "Wklej" copy and
  // paste blocks of cells (Ctrl+C and Ctrl+V on the grid); Ctrl+Return, or
  // Ctrl+Enter on the keypad, runs "Oblicz" anywhere in the window.
  QAction* CopyItem;
  QAction* PasteItem;
  QAction* ComputeKey;
  // "Cofnij" and "Ponów" in the grid's menu take back and redo the changes to
  // the grid's texts and n (Ctrl+Z; Ctrl+Shift+Z or Ctrl+Y); Delete or
  // Backspace empties the current cell or the selected block; F1 opens the
  // About window.
  QAction* UndoItem;
  QAction* RedoItem;
  QAction* AboutKey;
  // "Krok po kroku…" at the end of the result list's menu (Ctrl+Shift+K)
  // opens the step-by-step window for the system the last Compute read;
  // disabled until the first Compute.
  QAction* Krokpokroku1;
  // Below the grid: after Compute, how many cells counted as 0 and where the
  // first of them is; empty when none did.
  QLabel* ZeroNote;

  // Event handlers.
  void ScrollBar1Change(QObject* Sender);
  void FormCreate(QObject* Sender);
  void Button1Click(QObject* Sender);
  void SpeedButton1Click(QObject* Sender);
  void SpeedButton2Click(QObject* Sender);
  void Wczytajdanedoukadurwna1Click(QObject* Sender);
  void Zapiszdaneukadurwna1Click(QObject* Sender);
  void Doschowka1Click(QObject* Sender);
  void Zapiszwynik1Click(QObject* Sender);
  void Wyczy1Click(QObject* Sender);
  void StringGrid1Exit(QObject* Sender);
  void CopyItemClick(QObject* Sender);
  void PasteItemClick(QObject* Sender);
  void ComputeKeyPress(QObject* Sender);
  void UndoItemClick(QObject* Sender);
  void RedoItemClick(QObject* Sender);
  void StringGrid1DeletePress(QObject* Sender);
  void StringGrid1TooLongToEdit(QObject* Sender);
  void Krokpokroku1Click(QObject* Sender);

  // Read access for tests and benchmarks.
  int32_t Unknowns() const { return UnknownCount(); }
  Extended PivotProduct() const { return DiagonalProduct; }

 protected:
  // Keeps every control on its anchors when the client area changes size.
  void resizeEvent(QResizeEvent* event) override;
  // A single local file dropped anywhere on the window is loaded as the load
  // command loads the file chosen in its dialog.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void BuildMenusAndKeys();
  void ConnectHandlers();
  void ConnectDocument();
  // Connects `signal` of `sender` to `handler`, which gets `sender` as its
  // Sender. An error it raises is shown by the event loop's display right
  // there. Every handler is connected through here.
  template <typename Sender, typename Signal>
  void On(Sender* sender, Signal signal, void (TForm1::*handler)(QObject*)) {
    TApplication::ConnectGuarded(sender, signal, this, [this, sender, handler] { (this->*handler)(sender); });
  }

  void PlaceControls();
  // The load command after its dialog: reads `path`, checks the line count,
  // sets n and fills the grid. Fails as the load command does.
  void LoadDataFile(QObject* Sender, const QString& path);
  // Whether the user lets "Zapisz wynik" replace the file at `path`.
  bool AskToReplace(const QString& path);
  // The folder of the file last loaded or saved, where the dialogs open.
  QString FileFolder;
  // n as the document has it, on the scroll bar and in Label2.
  void ShowUnknowns(int n);
  // The last Compute's system in an open step-by-step window.
  void ShowComputed();
  void ShowLastComputation();

  SolutionWindow* StepWindow = nullptr;

  Extended DiagonalProduct = 1.0L;
  // n, the number of unknowns: the document's.
  int32_t UnknownCount() const;
  bool IsNumber(const QByteArray& text);

  // A modal message box owned by the window: one OK button, the given icon.
  enum class Icon { Error, Warning };
  void ShowMessage(const QString& text, const QString& caption, Icon icon);
};

extern TForm1* Form1;
