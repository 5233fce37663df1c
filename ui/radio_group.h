// TRadioGroup: a framed group of radio buttons with one index for the
// selected item (-1: none, as at design time). Changed() is emitted whenever
// the index changes, whether the user clicked an item or the code set it.
//
//   TRadioGroup* group = new TRadioGroup("Maßeinheit-BMP", {"mm", "cm"}, form);
//   group->SetItemIndex(1);      // emits Changed()
//   group->ItemIndex();          // 1
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QRadioButton>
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

 private:
  void PlaceItems();

  QButtonGroup buttons_;
  QList<QRadioButton*> items_;
};
