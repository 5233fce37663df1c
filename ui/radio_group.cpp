#include "radio_group.h"

#include <QResizeEvent>

namespace {
constexpr int kCaptionHeight = 14;  // room for the caption in the frame's top edge
constexpr int kItemIndent = 8;
}  // namespace

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
  for (int index = 0; index < items.size(); ++index) {
    auto* item = new QRadioButton(items[index], this);
    buttons_.addButton(item, index);
    items_.append(item);
  }
  connect(&buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) emit Changed();
  });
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
  emit Changed();
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  PlaceItems();
}

// The items share the height below the caption evenly, one per row.
void TRadioGroup::PlaceItems() {
  if (items_.isEmpty()) return;
  const int rowHeight = (height() - kCaptionHeight - 4) / static_cast<int>(items_.size());
  for (int index = 0; index < items_.size(); ++index) {
    items_[index]->setGeometry(kItemIndent, kCaptionHeight + index * rowHeight, width() - 2 * kItemIndent,
                               rowHeight);
  }
}
