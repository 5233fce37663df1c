// TRadioGroup: a framed group of radio buttons with one index for the
// selected item (-1: none, as at design time). Changed() is emitted whenever
// the index changes, whether the user clicked an item or the code set it.
// The items sit inside the frame as the style in use draws it, and the group
// is one tab stop, on its selected item; the arrow keys move within it.
//
//   TRadioGroup* group = new TRadioGroup("Maßeinheit-BMP", {"mm", "cm"}, form);
//   group->SetItemIndex(1);      // emits Changed()
//   group->ItemIndex();          // 1
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QRadioButton>
#include <QRect>
#include <QStringList>

class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

  int ItemIndex() const { return buttons_.checkedId(); }
  void SetItemIndex(int index);
  const QList<QRadioButton*>& Items() const { return items_; }

 signals:
  void Changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QRect ItemArea() const;
  void PlaceItems();
  void MoveTabStopToSelection();

  QButtonGroup buttons_;
  QList<QRadioButton*> items_;
};
