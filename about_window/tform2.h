// TForm2: the About window, built anew for every display and shown modally.
#pragma once

#include <QDialog>

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* owner = nullptr);
};

extern TForm2* Form2;
