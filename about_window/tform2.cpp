#include "tform2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Informacje o Programie");
  resize(370, 310);
}
