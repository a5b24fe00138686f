#include "velmora_pictures.h"

QIcon ApplicationIcon() {
  // Pictures only, no SVG: an icon built on the SVG drawing keeps a single
  // added picture and would render the 16 px size from the drawing instead of
  // using the one drawn for that grid.
  QIcon icon;
  for (int size : {16, 32, 48, 256})
    icon.addFile(QStringLiteral(":/velmora/icons/velmora-%1.png").arg(size), QSize(size, size));
  return icon;
}
