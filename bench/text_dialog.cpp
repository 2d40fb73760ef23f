// The empty dialog with one line of text: what the first text costs any Qt Widgets
// dialog (fontconfig's configuration, Qt's font database, one font engine, shaping
// and drawing), set beside the empty dialog by bench/startup.sh.
#include <QApplication>
#include <QDialog>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Talvenor Text Dialog"));
  QLabel label(QStringLiteral("Name"), &dialog);
  label.move(10, 10);
  return dialog.exec();
}
