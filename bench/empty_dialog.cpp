// The least a Qt Widgets program does to show one dialog: the floor for the request
// tool's start-up time.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Talvenor Empty Dialog"));
  return dialog.exec();
}
