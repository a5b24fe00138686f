// The program's pictures as the windows load them: from the resources linked
// into the program through velmora_resources, with no Q_INIT_RESOURCE.
#include <QIcon>
#include <QImage>
#include <QTest>

#include "velmora_pictures.h"

class ResourcesTest : public QObject {
  Q_OBJECT

 private slots:
  void pictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::newRow("icon 16") << QStringLiteral(":/velmora/icons/velmora-16.png") << 16;
    QTest::newRow("icon 32") << QStringLiteral(":/velmora/icons/velmora-32.png") << 32;
    QTest::newRow("icon 48") << QStringLiteral(":/velmora/icons/velmora-48.png") << 48;
    QTest::newRow("icon 256") << QStringLiteral(":/velmora/icons/velmora-256.png") << 256;
    QTest::newRow("About glyph") << QStringLiteral(":/velmora/glyphs/info.png") << 32;
    QTest::newRow("Close glyph") << QStringLiteral(":/velmora/glyphs/close.png") << 32;
    QTest::newRow("load") << QStringLiteral(":/velmora/menu/load.png") << 16;
    QTest::newRow("save") << QStringLiteral(":/velmora/menu/save.png") << 16;
    QTest::newRow("clear") << QStringLiteral(":/velmora/menu/clear.png") << 16;
    QTest::newRow("copy") << QStringLiteral(":/velmora/menu/copy.png") << 16;
  }

  // Square, of its size, and see-through where nothing is drawn: the corners
  // show whatever the picture stands on.
  void pictures() {
    QFETCH(QString, path);
    QFETCH(int, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    // (A rounded corner may graze the corner pixel.)
    QVERIFY(image.pixelColor(0, size - 1).alpha() < 16);
    QVERIFY(image.pixelColor(size - 1, 0).alpha() < 16);
    int drawn = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) drawn += image.pixelColor(x, y).alpha() == 255;
    QVERIFY(drawn >= size * size / 8);
  }

  // The icon shows each picture at its own size, the 16 px one included.
  void applicationIcon() {
    const QIcon icon = ApplicationIcon();
    QVERIFY(!icon.isNull());
    for (int size : {16, 32, 48, 256}) {
      const QImage expected =
          QImage(QStringLiteral(":/velmora/icons/velmora-%1.png").arg(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
      const QImage shown = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1 px").arg(size)));
    }
    QCOMPARE(icon.pixmap(128).size(), QSize(128, 128));
  }

  // The scalable drawing renders at any size.
  void scalableIcon() {
    const QIcon icon(QStringLiteral(":/velmora/velmora.svg"));
    const QImage image = icon.pixmap(96).toImage();
    QCOMPARE(image.size(), QSize(96, 96));
    QCOMPARE(image.pixelColor(48, 48).alpha(), 255);
  }
};

QTEST_MAIN(ResourcesTest)
#include "resources_test.moc"
