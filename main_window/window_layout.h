// The main window's designed layout: the client area, the fonts, each
// control's box at 96 dots per inch, and the makers of the controls that are
// built the same way several times. TForm1 builds its controls from these and
// keeps them on their anchors (PlaceControls, in window_layout.cpp).
#pragma once

#include <QFileDialog>
#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace window_layout {

// The client area as designed; the anchors measure from it.
inline constexpr int kDesignedWidth = 536;
inline constexpr int kDesignedHeight = 322;

inline constexpr int kWindowFontPixels = 11;
inline constexpr int kHeadingFontPixels = 19;

struct Box {
  int left, top, width, height;
};
inline constexpr Box kGrid{8, 40, 345, 265};
inline constexpr Box kLabel1{384, 40, 98, 13};
inline constexpr Box kLabel2{488, 40, 3, 13};
inline constexpr Box kLabel4{392, 144, 100, 13};
inline constexpr Box kLabel5{80, 8, 381, 22};
inline constexpr Box kSpeedButton1{432, 96, 41, 41};
inline constexpr Box kSpeedButton2{480, 96, 42, 42};
inline constexpr Box kButton1{360, 96, 65, 41};
inline constexpr Box kScrollBar1{384, 64, 121, 16};
inline constexpr Box kMemo1{359, 163, 163, 142};
// Our note below the grid: its top this far above the client area's bottom.
inline constexpr int kZeroNoteBottom = 15;
inline constexpr int kZeroNoteHeight = 13;

// A picture from the program's resources; a null icon while it is missing.
QIcon Picture(const char* path);
// The window's font ("MS Sans Serif" and "Arial" in the design; Liberation
// Sans has Arial's metrics) at `pixels`.
QFont WindowFont(int pixels, bool bold);
// A label at its designed place, sized to its text.
QLabel* MakeLabel(QWidget* parent, const QString& text, const Box& box);
// A tool button drawn like a push button, with a 32 x 32 glyph and a hint,
// taking no focus.
QToolButton* MakeSpeedButton(QWidget* parent, const char* glyph, const QString& hint, const Box& box);
// The open or save dialog: Qt's own, text files first, then all files.
QFileDialog* MakeFileDialog(QWidget* parent, QFileDialog::AcceptMode mode);

}  // namespace window_layout
