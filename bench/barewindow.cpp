// The reference for the first-window benchmark: the least a Qt 6 Widgets program does before its window is
// viewable, a main window holding a 30-row list, so that the program's start-up can be told apart from the
// toolkit's own.
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    auto *list = new QListWidget(&window);
    for (int i = 1; i <= 30; ++i)
        list->addItem(QStringLiteral("word %1").arg(i));
    window.setCentralWidget(list);
    window.resize(276, 584);
    window.show();
    return QApplication::exec();
}
