#pragma once

#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace zk {

// Puts a piece of a logic state into a widget, touching it only when the
// value differs (so a user's cursor and selection survive a render).
void RenderText(QLabel* label, const std::string& text);
void RenderText(QLineEdit* edit, const std::string& text);
void RenderText(QAbstractButton* button, const std::string& text);
void RenderItems(QComboBox* list, const std::vector<std::string>& items);
// -1 selects no item.
void RenderIndex(QComboBox* list, int index);
void RenderVisible(QWidget* widget, bool visible);

}  // namespace zk
