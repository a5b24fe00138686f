// The data-file, result-file and clipboard commands.
#include "tform1.h"

void TForm1::Wczytajdanedoukadurwna1Click(QObject*) {}
void TForm1::Zapiszdaneukadurwna1Click(QObject*) {}
void TForm1::Doschowka1Click(QObject*) {}
void TForm1::Zapiszwynik1Click(QObject*) {}
