// The program's pictures, compiled in as Qt resources, and its desktop id.
//
// Resource paths (all PNGs have an alpha channel; nothing is keyed on a
// colour):
//   :/velmora/velmora.svg             application icon, scalable
//   :/velmora/icons/velmora-N.png     application icon, N = 16, 32, 48, 256
//   :/velmora/glyphs/info.png         32 × 32, the About speed button
//   :/velmora/glyphs/close.png        32 × 32, the Close speed button
//   :/velmora/menu/load.png           16 × 16, load the system
//   :/velmora/menu/save.png           16 × 16, save the system or the result
//   :/velmora/menu/clear.png          16 × 16, clear the grid
//   :/velmora/menu/copy.png           16 × 16, copy the result
//
// Linking velmora_resources is enough to have them: the resource objects go
// straight into the program, so nothing needs Q_INIT_RESOURCE.
#pragma once

#include <QIcon>

// The id of the installed desktop entry (org.velmora.Velmora.desktop) and of
// the icon in the hicolor theme. Example: at start-up,
//   QGuiApplication::setDesktopFileName(QString::fromLatin1(VelmoraDesktopId));
inline constexpr char VelmoraDesktopId[] = "org.velmora.Velmora";

// The application icon: the 16, 32, 48 and 256 pixel pictures, each shown at
// its own size and scaled down for the sizes between. Example:
//   app.setWindowIcon(ApplicationIcon());
QIcon ApplicationIcon();
