// The Compute command ("Oblicz").
#include <QMessageBox>

#include "number_text.h"
#include "tform1.h"

void TForm1::Button1Click(QObject*) {}

bool TForm1::IsNumber(const QByteArray& text) { return ::IsNumber(std::string_view(text.constData(), static_cast<size_t>(text.size()))); }

void TForm1::ShowMessage(const QString& text, const QString& caption, Icon icon) {
  QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Warning, caption, text,
                  QMessageBox::Ok, this);
  box.exec();
}
