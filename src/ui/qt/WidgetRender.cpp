/*
 * Writes pieces of a logic state into Qt widgets. Each function converts the text through
 * DisplayText and changes the widget only when the result differs from what it shows, so repeated
 * render passes leave unchanged widgets untouched.
 */
#include "ui/qt/WidgetRender.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "ui/qt/QtPlatform.h"

namespace zk {

void RenderText(QLabel* label, const std::string& text) {
    const QString value = DisplayText(text);
    if (label->text() != value) label->setText(value);
}

void RenderText(QLineEdit* edit, const std::string& text) {
    const QString value = DisplayText(text);
    if (edit->text() != value) edit->setText(value);
}

void RenderText(QAbstractButton* button, const std::string& text) {
    const QString value = DisplayText(text);
    if (button->text() != value) button->setText(value);
}

// The whole converted list is compared with the current item texts. Any difference, even in one
// item, clears and refills the list, which drops the current selection; an index rendered before
// this call would be lost.
void RenderItems(QComboBox* list, const std::vector<std::string>& items) {
    QStringList values;
    for (const auto& item : items) values << DisplayText(item);
    QStringList current;
    for (int i = 0; i < list->count(); ++i) current << list->itemText(i);
    if (current == values) return;
    list->clear();
    list->addItems(values);
}

void RenderIndex(QComboBox* list, int index) {
    // Any index out of range, including values below −1, becomes −1 (no item); 5 on a three-item
    // list selects nothing.
    if (index < -1 || index >= list->count()) index = -1;
    if (list->currentIndex() != index) list->setCurrentIndex(index);
}

void RenderVisible(QWidget* widget, bool visible) {
    // isHidden() equals visible exactly when the widget's own state must flip. isHidden reflects
    // the widget's own flag, so a child of a hidden parent is not toggled on every render.
    if (widget->isHidden() == visible) widget->setVisible(visible);
}

}  // namespace zk
