// TForm2: the About window, built anew for every display and shown modally.
//
// A frameless, semi-transparent (opacity 180 of 255) dark blue window of
// 370 × 310 pixels, centred on the screen when shown. It explains how a system
// is typed into the grid by a worked example, and shows the maker's name, a
// contact address and the program's web page; the last two are links.
//
// The maker's name, contact address, web page and notice line are build
// settings (VELMORA_MAKER, VELMORA_CONTACT, VELMORA_WEB, VELMORA_NOTICE).
//
// Closing: a left click on the window, the panel or any label but the two
// links closes the window (for exec(), the result is QDialog::Rejected). A
// click on a separator does nothing. Escape closes it too (also Rejected), so
// a keyboard user can leave it; no other key does, Return included.
//
// Links: a click on the contact address opens
//   "mailto:" + VELMORA_CONTACT + "?subject=Temacik"
// and a click on the web address opens VELMORA_WEB, both through
// QDesktopServices::openUrl; the window stays open, and when no program takes
// the address a message says so and gives it, and the address goes to the
// clipboard. The pointer over a link is the
// hand; entering a link turns it white and underlined, leaving it turns it
// silver and plain again.
//
// Example, as the About command uses it:
//   Form2 = new TForm2(this);
//   Form2->exec();
//   delete Form2;
//   Form2 = nullptr;
#pragma once

#include <QDialog>
#include <QUrl>

class BevelPanel;
class ClickLabel;
class QKeyEvent;
class QMouseEvent;
class TopLineBevel;

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* owner = nullptr);

  // Controls, in the order they are declared by the form. Each carries its
  // name as its objectName.
  ClickLabel* Label1;
  ClickLabel* Label2;
  ClickLabel* Label3;
  ClickLabel* Label6;
  ClickLabel* Label7;
  ClickLabel* Label8;
  ClickLabel* Label9;
  ClickLabel* Label10;
  ClickLabel* Label11;
  ClickLabel* Label12;
  ClickLabel* Label13;
  ClickLabel* Label14;
  ClickLabel* Label4;
  ClickLabel* Label15;
  TopLineBevel* Bevel1;
  TopLineBevel* Bevel2;
  ClickLabel* Label5;
  BevelPanel* Panel1;
  ClickLabel* Label16;

  // Event handlers. Each ignores its sender; the hover handlers work on their
  // own label, fixed by name.
  void Label4Click(QObject* Sender);
  void Label15Click(QObject* Sender);
  void Label4MouseEnter(QObject* Sender);
  void Label4MouseLeave(QObject* Sender);
  void Label15MouseLeave(QObject* Sender);
  void Label15MouseEnter(QObject* Sender);
  void Label1Click(QObject* Sender);

  // Centres the window on the screen (the owner's screen, else the primary
  // one) each time it is shown.
  void setVisible(bool visible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Opens `url`, or shows `address` and puts it on the clipboard.
  void OpenLink(const QUrl& url, const QString& address);

  bool pressed_ = false;
};

extern TForm2* Form2;
