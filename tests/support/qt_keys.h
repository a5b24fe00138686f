// Keyboard input for widget tests: keys go to whatever has the focus, as a
// user's keys do.
#pragma once

#include <QApplication>
#include <QTest>

inline QWidget* Focus() { return QApplication::focusWidget(); }

inline void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QVERIFY(Focus());
  QTest::keyClick(Focus(), static_cast<Qt::Key>(key), modifiers);
}

// Types each character into whatever has the focus by then: on a grid cell the
// first one opens the cell editor, which takes the rest.
inline void Type(const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(Focus(), *c);
}
