#include "radio_group.h"

#include <QEvent>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

namespace {
constexpr int kItemIndent = 8;  // the items' left edge in the design
}  // namespace

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
  for (int index = 0; index < items.size(); ++index) {
    auto* item = new QRadioButton(items[index], this);
    buttons_.addButton(item, index);
    items_.append(item);
  }
  connect(&buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    MoveTabStopToSelection();
    if (checked) emit Changed();
  });
  MoveTabStopToSelection();
}

void TRadioGroup::SetItemIndex(int index) {
  if (index == ItemIndex()) return;
  if (index >= 0 && index < items_.size()) {
    items_[index]->setChecked(true);
    return;
  }
  // No selection: an exclusive group cannot uncheck its last item by itself.
  buttons_.setExclusive(false);
  for (QRadioButton* item : items_) item->setChecked(false);
  buttons_.setExclusive(true);
  MoveTabStopToSelection();
  emit Changed();
}

// Tab enters the group on its selected item (on the first while none is
// selected), where Space changes nothing; the arrow keys move the selection
// within the group, as desktops have it.
void TRadioGroup::MoveTabStopToSelection() {
  const int stop = std::max(ItemIndex(), 0);
  for (int index = 0; index < items_.size(); ++index)
    items_[index]->setFocusPolicy(index == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// The style's room for contents lies inside the frame and below the caption,
// wherever the style draws them (Fusion puts the caption above the frame's
// line, others across it). A low group leaves less room there than its
// items need; they may then also use the padding above the frame's bottom
// line.
QRect TRadioGroup::ItemArea() const {
  QRect area = contentsRect();
  const int needed =
      static_cast<int>(items_.size()) * style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
  const int lowest = height() - 1 - style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  if (area.height() < needed) area.setBottom(std::max(area.bottom(), std::min(area.top() + needed - 1, lowest)));
  area.setLeft(std::max(area.left(), kItemIndent));
  return area;
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  PlaceItems();
}

void TRadioGroup::changeEvent(QEvent* event) {
  QGroupBox::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) PlaceItems();
}

// The items share the item area evenly, one per row.
void TRadioGroup::PlaceItems() {
  if (items_.isEmpty()) return;
  const QRect area = ItemArea();
  const int right = std::min(area.right(), width() - 1 - kItemIndent);
  const int rows = static_cast<int>(items_.size());
  for (int index = 0; index < rows; ++index) {
    const int top = area.top() + area.height() * index / rows;
    const int bottom = area.top() + area.height() * (index + 1) / rows;
    items_[index]->setGeometry(QRect(QPoint(area.left(), top), QPoint(right, bottom - 1)));
  }
}
