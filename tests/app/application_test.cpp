// Qt's own texts in Turkish: the buttons of the boxes and dialogs that Qt draws.
#include "app/application.h"

#include <gtest/gtest.h>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

TEST(QtTranslations, TheBoxesButtonsReadTurkish) {
    ASSERT_TRUE(tirven::app::load_qt_translations(*qApp));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tirven"), QStringLiteral("x"), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("Tamam"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("İptal"));
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Kaydet"));
}
