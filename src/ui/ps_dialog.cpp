/*
 * Builds the dialog that shows the viewer address twice, as a QR code to scan and as text to
 * select. The constructor has the address encoded by psmode::qr_matrix, passes the modules to
 * qr_image for drawing and stacks the result between the explanations. The dialog keeps no state
 * of its own after that.
 */
#include "ui/ps_dialog.h"

#include "psmode/remote_play.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tirven::ui {

QImage qr_image(const std::vector<std::vector<bool>>& modules) {
    const int n = static_cast<int>(modules.size());
    // The quiet zone counts on both sides: 21 modules give (21 + 2 * 4) * 7 = 203 pixels. An empty
    // matrix would still give a white square of 56.
    const int side = (n + 2 * QR_QUIET) * QR_CELL;
    QImage image(side, side, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so the white has to be painted, the
    // border included.
    image.fill(Qt::white);
    QPainter p(&image);
    // An outline would add to each rectangle's size; without a pen a module covers exactly its
    // QR_CELL square and light neighbours keep theirs.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(QStringLiteral("#0A1630")));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < static_cast<int>(modules[y].size()); ++x)
            if (modules[y][x]) p.drawRect((x + QR_QUIET) * QR_CELL, (y + QR_QUIET) * QR_CELL, QR_CELL, QR_CELL);
    p.end();
    return image;
}

PsDialog::PsDialog(const QString& url, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("PlayStation modu"));
    setObjectName(names::ROOT);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(28, 24, 28, 22);
    lay->setSpacing(12);
    lay->addWidget(label(QStringLiteral("PlayStation modu açık"), names::TITLE));
    lay->addWidget(label(QStringLiteral("Bu bilgisayarda Remote Play penceresinde oynuyorsan başka bir şey yapma: Türkçe "
                                        "altyazı oyunun altyazısının üstünde çıkar. Pencereyi taşırsan ya da büyütürsen "
                                        "Tirven onu takip eder."),
                         names::SUBTITLE, true));
    lay->addWidget(label(QStringLiteral("Oyunu TV'de oynuyorsan çeviriyi TV'de ya da telefonda da görebilirsin: "
                                        "tarayıcıda aşağıdaki adresi aç ya da kodu okut."),
                         names::MUTED, true));
    // An empty matrix leaves the code out and the dialog still offers the address as text. If the
    // encoding throws, the widgets added so far already belong to the dialog and are deleted with
    // its base.
    if (const auto modules = psmode::qr_matrix(url); !modules.empty()) {
        auto* qr = new QLabel;
        qr->setObjectName(QStringLiteral("qr"));
        qr->setPixmap(QPixmap::fromImage(qr_image(modules)));
        qr->setAlignment(Qt::AlignCenter);
        lay->addWidget(qr);
    }
    QLabel* address = label(url, names::BIG, false, Qt::PlainText);
    address->setAlignment(Qt::AlignCenter);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(address);
    lay->addWidget(label(QStringLiteral("Telefon ve bilgisayar aynı Wi-Fi ağında olmalı. Ekran kapanmasın diye sayfaya bir "
                                        "kez dokunup tam ekrana al."),
                         names::MUTED, true));
    auto* ok = new QPushButton(QStringLiteral("Tamam"));
    ok->setObjectName(names::PRIMARY);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace tirven::ui
