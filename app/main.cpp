#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("The Kinetarium");
    QMainWindow window;
    window.setWindowTitle("The Kinetarium");
    window.show();
    return QApplication::exec();
}
