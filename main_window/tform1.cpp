// The main window: its controls and their layout, the anchors, the keys of
// the commands and the controls' accessible names; and the adapters between
// the controls and the document for n, Wyczyść, leaving the grid, Delete,
// undo and redo, About and Close. The other commands have files of their own.
#include "tform1.h"

#include "application.h"
#include "grid_model.h"
#include "system_document.h"
#include "unknowns_scroll_bar.h"
#include "window_layout.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QUndoStack>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <functional>

#include "solver/number_text.h"
#include "string_grid.h"
#include "tform2.h"

TForm1* Form1 = nullptr;

using namespace window_layout;

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Velmora - metoda Gaussa v" VELMORA_VERSION));
  setFont(WindowFont(kWindowFontPixels, false));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  Document = new SystemDocument(this);
  BuildControls();
  BuildMenusAndKeys();
  ConnectHandlers();
  ConnectDocument();

  // Client area 536 x 322, centred on the screen; the grid takes the focus
  // when the window is first activated.
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(kDesignedWidth, kDesignedHeight),
                                  screen()->availableGeometry()));
  PlaceControls();
  StringGrid1->setFocus();

  FormCreate(this);
}

// The controls, in the order the form creates them (which is also the order
// they stack in), with their tab order and accessible names.
void TForm1::BuildControls() {
  Label1 = MakeLabel(this, QString::fromUtf8("Ilość niewiadomych :"), kLabel1);
  Label2 = MakeLabel(this, QString(), kLabel2);
  Label4 = MakeLabel(this, QString::fromUtf8("Wyniki Obliczen :"), kLabel4);
  Label4->setFont(WindowFont(kWindowFontPixels, true));
  Label4->adjustSize();

  // The heading keeps its designed box; its centre is what the anchors move.
  Label5 = new QLabel(QString::fromUtf8("Velmora "), this);
  Label5->setFont(WindowFont(kHeadingFontPixels, true));
  Label5->setGeometry(kLabel5.left, kLabel5.top, kLabel5.width, kLabel5.height);
  Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette navy = Label5->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  Label5->setPalette(navy);
  // On the window's button-face background a label would draw in the
  // ButtonText colour; the heading keeps to its own.
  Label5->setForegroundRole(QPalette::WindowText);

  SpeedButton1 = MakeSpeedButton(this, ":/velmora/glyphs/info.png", QString::fromUtf8("Informacje o programie"),
                                 kSpeedButton1);
  SpeedButton2 = MakeSpeedButton(this, ":/velmora/glyphs/close.png", QString::fromUtf8("Zamyka program"),
                                 kSpeedButton2);

  // The grid shows the document's cells, at the design size of 11 x 10 with
  // (1, 1) current until FormCreate sizes it for the scroll bar's position.
  StringGrid1 = new TStringGrid(this, Document->Model());
  StringGrid1->setGeometry(kGrid.left, kGrid.top, kGrid.width, kGrid.height);
  StringGrid1->SetColCount(11);
  StringGrid1->SetRowCount(10);
  StringGrid1->SetSelectedBlock(1, 1, 1, 1);

  Button1 = new QPushButton(QString::fromUtf8("Oblicz"), this);
  Button1->setGeometry(kButton1.left, kButton1.top, kButton1.width, kButton1.height);
  // Return or Enter presses the button while it has the focus (and only then:
  // it is not the window's default button).
  Button1->setAutoDefault(true);
  Button1->setDefault(false);

  // Position 2 is set before the change notification is connected, so the
  // sizing runs first from FormCreate.
  ScrollBar1 = new UnknownsScrollBar(Qt::Horizontal, this);
  ScrollBar1->setGeometry(kScrollBar1.left, kScrollBar1.top, kScrollBar1.width, kScrollBar1.height);
  ScrollBar1->setRange(SystemDocument::kMinUnknowns, SystemDocument::kMaxUnknowns);
  ScrollBar1->setValue(SystemDocument::kMinUnknowns);
  ScrollBar1->setSingleStep(1);
  ScrollBar1->setPageStep(1);
  ScrollBar1->setTracking(true);  // every position of a drag resizes the grid
  ScrollBar1->setFocusPolicy(Qt::StrongFocus);

  ZeroNote = new QLabel(this);
  ZeroNote->setAccessibleName(QString::fromUtf8("Komórki liczone jako 0"));

  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(kMemo1.left, kMemo1.top, kMemo1.width, kMemo1.height);
  Memo1->setReadOnly(true);
  Memo1->setUndoRedoEnabled(false);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setTabChangesFocus(true);

  setTabOrder(StringGrid1, Button1);
  setTabOrder(Button1, ScrollBar1);
  setTabOrder(ScrollBar1, Memo1);

  StringGrid1->setAccessibleName(QString::fromUtf8("Tablica współczynników"));
  Memo1->setAccessibleName(QString::fromUtf8("Wyniki"));
  ScrollBar1->setAccessibleName(QString::fromUtf8("Ilość niewiadomych"));
  SpeedButton1->setAccessibleName(QString::fromUtf8("Informacje o programie"));
  SpeedButton2->setAccessibleName(QString::fromUtf8("Zamknij program"));

  // Non-visual components.
  OpenDialog1 = MakeFileDialog(this, QFileDialog::AcceptOpen);
  SaveDialog1 = MakeFileDialog(this, QFileDialog::AcceptSave);
}

// The two pop-up menus with their pictures, each opening on a right click over
// its control, and the keys of the commands, shown in the menus.
void TForm1::BuildMenusAndKeys() {
  ImageList1 = {Picture(":/velmora/menu/load.png"), Picture(":/velmora/menu/save.png"),
                Picture(":/velmora/menu/clear.png"), Picture(":/velmora/menu/copy.png")};

  PopupMenu1 = new QMenu(this);
  Wczytajdanedoukadurwna1 = PopupMenu1->addAction(ImageList1[0], QString::fromUtf8("Wczytaj dane do układu równań"));
  Zapiszdaneukadurwna1 = PopupMenu1->addAction(ImageList1[1], QString::fromUtf8("Zapisz dane układu równań"));
  Wyczy1 = PopupMenu1->addAction(ImageList1[2], QString::fromUtf8("Wyczyść"));
  PopupMenu2 = new QMenu(this);
  Doschowka1 = PopupMenu2->addAction(ImageList1[3], QString::fromUtf8("Do schowka"));
  Zapiszwynik1 = PopupMenu2->addAction(ImageList1[1], QString::fromUtf8("Zapisz wynik"));
  PopupMenu1->addSeparator();
  CopyItem = PopupMenu1->addAction(ImageList1[3], QString::fromUtf8("Kopiuj"));
  PasteItem = PopupMenu1->addAction(QString::fromUtf8("Wklej"));
  UndoItem = PopupMenu1->addAction(QString::fromUtf8("Cofnij"));
  RedoItem = PopupMenu1->addAction(QString::fromUtf8("Ponów"));
  UndoItem->setEnabled(false);
  RedoItem->setEnabled(false);
  connect(Document->Stack(), &QUndoStack::canUndoChanged, UndoItem, &QAction::setEnabled);
  connect(Document->Stack(), &QUndoStack::canRedoChanged, RedoItem, &QAction::setEnabled);
  ComputeKey = new QAction(this);
  AboutKey = new QAction(this);

  // The keys: the grid's own commands while the focus is in the grid (an open
  // cell editor keeps Ctrl+C and Ctrl+V for its text), the result copy and
  // Oblicz anywhere in the window. The menus show them.
  auto keys = [](QAction* action, QWidget* scope, Qt::ShortcutContext context, const QList<QKeySequence>& sequences) {
    action->setShortcuts(sequences);
    action->setShortcutContext(context);
    action->setShortcutVisibleInContextMenu(true);
    scope->addAction(action);
  };
  // Load and save anywhere in the window, as undo.
  keys(Wczytajdanedoukadurwna1, this, Qt::WindowShortcut, QKeySequence::keyBindings(QKeySequence::Open));
  keys(Zapiszdaneukadurwna1, this, Qt::WindowShortcut, QKeySequence::keyBindings(QKeySequence::Save));
  keys(CopyItem, StringGrid1, Qt::WidgetWithChildrenShortcut, QKeySequence::keyBindings(QKeySequence::Copy));
  keys(PasteItem, StringGrid1, Qt::WidgetWithChildrenShortcut, QKeySequence::keyBindings(QKeySequence::Paste));
  keys(Doschowka1, this, Qt::WindowShortcut, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)});
  // Undo and redo anywhere in the window; an open cell editor keeps them for
  // its own text.
  keys(UndoItem, this, Qt::WindowShortcut, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
  keys(RedoItem, this, Qt::WindowShortcut,
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  keys(AboutKey, this, Qt::WindowShortcut, {QKeySequence(Qt::Key_F1)});
  // "Krok po kroku…" ends the result list's menu; it waits for a Compute.
  PopupMenu2->addSeparator();
  Krokpokroku1 = PopupMenu2->addAction(QString::fromUtf8("Krok po kroku…"));
  Krokpokroku1->setEnabled(false);
  keys(Krokpokroku1, this, Qt::WindowShortcut, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)});
  // Key_Enter is the keypad's key; the keypad modifier it comes with is no
  // part of the match.
  keys(ComputeKey, this, Qt::WindowShortcut,
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  Button1->setToolTip(QString::fromUtf8("Oblicz (Ctrl+Enter)"));

  // Each menu opens on a right click over its control (the grid's fixed row
  // and column included).
  auto popupOver = [this](QMenu* menu, QAbstractScrollArea* area) {
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    TApplication::ConnectGuarded(area, &QWidget::customContextMenuRequested, this, [menu, area](const QPoint& pos) {
      menu->popup(area->viewport()->mapToGlobal(pos));
    });
  };
  popupOver(PopupMenu1, StringGrid1);
  popupOver(PopupMenu1, StringGrid1->horizontalHeader());
  popupOver(PopupMenu1, StringGrid1->verticalHeader());
  popupOver(PopupMenu2, Memo1);
  // Shift+F10 opens them from the keyboard too (as the Menu key does, which
  // many laptops lack): the grid's at its current cell, the list's at its
  // cursor.
  auto menuKey = [this](QAbstractScrollArea* area, const std::function<QPoint()>& at) {
    auto* key = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), area, nullptr, nullptr,
                              Qt::WidgetWithChildrenShortcut);
    TApplication::ConnectGuarded(key, &QShortcut::activated, this, [area, at] {
      emit area->customContextMenuRequested(at());
    });
  };
  menuKey(StringGrid1, [this] {
    const QModelIndex current = StringGrid1->currentIndex();
    return current.isValid() ? StringGrid1->visualRect(current).center() : QPoint(0, 0);
  });
  menuKey(Memo1, [this] { return Memo1->cursorRect().center(); });

}

// Events to handlers, each through On(), which passes the control as the
// sender and shows an error the handler raises with the event loop's display
// right there.
void TForm1::ConnectHandlers() {
  On(Button1, &QPushButton::clicked, &TForm1::Button1Click);
  On(ScrollBar1, &QScrollBar::valueChanged, &TForm1::ScrollBar1Change);
  On(SpeedButton1, &QToolButton::clicked, &TForm1::SpeedButton1Click);
  On(SpeedButton2, &QToolButton::clicked, &TForm1::SpeedButton2Click);
  On(StringGrid1, &TStringGrid::Exited, &TForm1::StringGrid1Exit);
  On(Wczytajdanedoukadurwna1, &QAction::triggered, &TForm1::Wczytajdanedoukadurwna1Click);
  On(Zapiszdaneukadurwna1, &QAction::triggered, &TForm1::Zapiszdaneukadurwna1Click);
  On(Wyczy1, &QAction::triggered, &TForm1::Wyczy1Click);
  On(Doschowka1, &QAction::triggered, &TForm1::Doschowka1Click);
  On(Zapiszwynik1, &QAction::triggered, &TForm1::Zapiszwynik1Click);
  On(CopyItem, &QAction::triggered, &TForm1::CopyItemClick);
  On(PasteItem, &QAction::triggered, &TForm1::PasteItemClick);
  // Ctrl+V in a cell editor nobody has typed in pastes a block as "Wklej" does.
  On(StringGrid1, &TStringGrid::PasteRequested, &TForm1::PasteItemClick);
  On(ComputeKey, &QAction::triggered, &TForm1::ComputeKeyPress);
  On(UndoItem, &QAction::triggered, &TForm1::UndoItemClick);
  On(RedoItem, &QAction::triggered, &TForm1::RedoItemClick);
  On(StringGrid1, &TStringGrid::DeleteRequested, &TForm1::StringGrid1DeletePress);
  On(StringGrid1, &TStringGrid::TooLongToEdit, &TForm1::StringGrid1TooLongToEdit);
  On(AboutKey, &QAction::triggered, &TForm1::SpeedButton1Click);
  On(Krokpokroku1, &QAction::triggered, &TForm1::Krokpokroku1Click);
  setAcceptDrops(true);
}

// What the document tells the window: the grid fits its selection before a
// resize, the scroll bar and Label2 follow n, and "Krok po kroku…" follows
// the last computation.
void TForm1::ConnectDocument() {
  connect(Document, &SystemDocument::AboutToResize, StringGrid1, &TStringGrid::FitSelection);
  connect(Document, &SystemDocument::UnknownsChanged, this, &TForm1::ShowUnknowns);
  connect(Document, &SystemDocument::ComputedChanged, this, &TForm1::ShowComputed);
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate(QObject* Sender) {
  ScrollBar1Change(Sender);
  DiagonalProduct = 1.0L;
}

// The sizing, by the document; the scroll bar is the control the user moved.
void TForm1::ScrollBar1Change(QObject* Sender) { Document->SetUnknowns(ScrollBar1->value(), Sender); }

void TForm1::ShowUnknowns(int n) {
  if (ScrollBar1->value() != n) {
    // Undo and redo set n in the document first; the scroll bar only follows.
    const QSignalBlocker quiet(ScrollBar1);
    ScrollBar1->setValue(n);
  }
  Label2->setText(QString::fromStdString(FormatInteger(n)));
  Label2->adjustSize();
}

int32_t TForm1::UnknownCount() const { return Document->Unknowns(); }

void TForm1::Wyczy1Click(QObject*) { Document->ClearEquations(); }

void TForm1::StringGrid1Exit(QObject*) { StringGrid1->SetSelectedBlock(-1, -1, -1, -1); }

void TForm1::SpeedButton1Click(QObject*) {
  // A fresh About window for every display, destroyed when it closes.
  struct Destroy {
    ~Destroy() {
      delete Form2;
      Form2 = nullptr;
    }
  } destroy;
  Form2 = new TForm2(this);
  Form2->exec();
}

void TForm1::SpeedButton2Click(QObject*) { close(); }

// An open cell editor writes its text first, as its own step: undo then takes
// back the text just typed, as the user expects.
void TForm1::UndoItemClick(QObject*) {
  StringGrid1->CommitAndCloseEditor();
  Document->Undo();
}

void TForm1::RedoItemClick(QObject*) {
  StringGrid1->CommitAndCloseEditor();
  Document->Redo();
}

void TForm1::StringGrid1TooLongToEdit(QObject*) {
  ShowMessage(QString::fromUtf8("Tekst tej komórki ma ponad %1 znaków: jest za długi, by go tu edytować. "
                                "Zostaje w komórce w całości i w całości jest zapisywany; wpisanie znaku go zastąpi.")
                  .arg(GridModel::kShownBytes),
              QStringLiteral("Informacja"), Icon::Warning);
}

void TForm1::StringGrid1DeletePress(QObject*) {
  Document->EmptyBlock(StringGrid1->AnchorCol(), StringGrid1->AnchorRow(), StringGrid1->CurrentCol(),
                       StringGrid1->CurrentRow());
}
